/*
 * Turns a song into the text and links its details page shows. songDetailsSections builds the rows
 * with the small formatting functions here, and each row carries a key. SongDetailsModel::tapRow
 * acts on the keys title, album, albumArtist and lyrics, so those strings must agree in both
 * places. Other functions build the location of an album's songs page and the address of an
 * outside site for a song path. A shared object that finds nothing stands for the sources until
 * real ones are given.
 */
#include "browse/SongDetails.h"

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/PageInfo.h"
#include "core/Texts.h"
#include "servers/ServerKinds.h"
#include "shell/Formatting.h"
#include "shell/RouteTable.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <charconv>

using namespace Qt::StringLiterals;

namespace {

// Its coroutines finish without waiting for anything, so a caller can await or call each source
// without a null check.
class NoSources final : public SongDetailsSources
{
public:
    QCoro::Task<std::optional<LibrarySong>> fetchSongDetail(QString, bool) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> findLyrics(LibrarySong) override { co_return std::nullopt; }
    QCoro::Task<void> saveLocalSongInfo(LocalSongInfo) override { co_return; }
    void refreshCover(const LibrarySong&) override { }
    void openArtistOfSong(const QString&) override { }
    bool openDetailSite(const QUrl&) override { return false; }
};

} // namespace

SongDetailsSources& SongDetailsSources::none()
{
    // Built on the first call and shared by all callers, which is fine because it holds no data.
    static NoSources nothing;
    return nothing;
}

std::pair<QString, QString> splitEscapedPair(const QString& text)
{
    // For the text "a\,b,c" the comma at index 2 follows a backslash and is passed over; the one
    // at index 4 splits it into "a,b" and "c".
    qsizetype at = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u',' && (i == 0 || text.at(i - 1) != u'\\')) {
            at = i;
            break;
        }
    }
    auto unescape = [](QString part) { return part.replace(u"\\,"_s, u","_s); };
    // Unescaping has to come after the search: done earlier, an escaped comma would look like the
    // separator.
    if (at < 0)
        return { unescape(text), QString() };
    return { unescape(text.left(at)), unescape(text.mid(at + 1)) };
}

std::optional<QUrl> songDetailSiteUrl(const QString& siteUrl, const QString& pathRule, const QString& songPath)
{
    // Strict parsing refuses a malformed address instead of repairing it, so blanks around a
    // pasted address are trimmed first.
    QUrl url(siteUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        return std::nullopt;
    QString path = songPath;
    if (!pathRule.isEmpty()) {
        // The rule "/music,/mnt" turns "/music/a/music.mp3" into "/mnt/a/music.mp3". An empty
        // pattern would be found at position 0 and put the replacement in front of the path, so it
        // counts as no match.
        const auto [pattern, replacement] = splitEscapedPair(pathRule);
        // Plain text, first occurrence only: the rule is not a regular expression.
        const qsizetype at = pattern.isEmpty() ? -1 : path.indexOf(pattern);
        if (at >= 0)
            path.replace(at, pattern.size(), replacement);
    }
    // Starting from the URL's own query keeps the items the site address already has; the two new
    // ones are added after them.
    QUrlQuery query(url);
    query.addQueryItem(u"target"_s, u"detail"_s);
    // Encoded here so that "&", "+", "#" and "%" in a path stay part of it.
    query.addQueryItem(u"path"_s, QString::fromUtf8(QUrl::toPercentEncoding(path)));
    url.setQuery(query);
    return url;
}

QString formatSongDuration(int seconds)
{
    // A negative length is shown as "00:00".
    seconds = std::max(seconds, 0);
    // 3725 seconds give 62 whole minutes and 5 left over, so "62:05".
    return u"%1:%2"_s.arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString formatShortestDecimal(double value)
{
    char buffer[64];
    // to_chars without a precision gives the shortest text that reads back as the same number. It
    // writes no terminating zero, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // 3 becomes "3.0", while "1e+30", "inf" and "nan" stay as they are, since a ".0" behind them
    // would not be a number.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s) && !text.contains(u"nan"_s))
        text += u".0"_s;
    return text;
}

QString shownLyricText(const LibrarySong& song)
{
    if (song.localSongInfo && song.localSongInfo->savedLyrics)
        return *song.localSongInfo->savedLyrics;
    return song.lyric.value_or(QString());
}

namespace {

QString albumArtistOrArtists(const LibrarySong& song)
{
    // Songs without album artists fall back to their own artists, so the row is blank only when
    // both lists are empty.
    return song.albumArtists.isEmpty() ? song.artists.join(u'/') : song.albumArtists.join(u'/');
}

QString detailTimeText(const std::optional<QDateTime>& time)
{
    // A missing time and an invalid one both read as unknown; a valid one is converted to local
    // time before it is formatted.
    return time && time->isValid() ? formatDateTime(time->toLocalTime())
                                   : QCoreApplication::translate("SongDetails", "Unknown");
}

SongDetailsRow detailRow(QString key, QString label, QString value, QString icon = {}, bool tappable = false)
{
    return { std::move(key), std::move(label), std::move(value), std::move(icon), tappable };
}

} // namespace

QString songAlbumLocation(const LibrarySong& song)
{
    PageInfo info;
    info.type = u"album"_s;
    info.pageTitle = song.album;
    info.pageSubTitle
        = QCoreApplication::translate("SongDetails", "year: ") + QString::number(song.year.value_or(1970));
    info.id = song.albumId;
    const QMap<QString, QString> query = info.toQuery();
    // toQuery returns a map sorted by key, so the list of keys here is what fixes the order of the
    // items in the location. A key the map lacks still appears, with an empty value.
    QList<std::pair<QString, QString>> pairs;
    for (const QString& key : { u"type"_s, u"pageTitle"_s, u"pageSubTitle"_s, u"id"_s, u"isSmartPlaylist"_s })
        pairs.append({ key, query.value(key) });
    return buildLocation(u"/songs"_s, pairs);
}

QList<SongDetailsSection> songDetailsSections(const std::optional<LibrarySong>& song, MusicServerType serverType)
{
    // Without a song the rows are built from this blank one, so the page keeps its layout while
    // loading. It must live as long as s, which may refer to it.
    const LibrarySong empty;
    const LibrarySong& s = song ? *song : empty;
    const QString noData = QCoreApplication::translate("SongDetails", "No Data");
    const QString unknown = QCoreApplication::translate("SongDetails", "Unknown");
    // Decides both the text and whether the lyrics row can be tapped, so "No Data" never opens the
    // lyrics page.
    const bool hasLyrics = song && !shownLyricText(s).isEmpty();

    SongDetailsSection basic { QCoreApplication::translate("SongDetails", "Basic"), {} };
    basic.rows = {
        detailRow(u"title"_s, QCoreApplication::translate("SongDetails", "Title"), s.title, u"✎"_s, song.has_value()),
        detailRow(u"album"_s, QCoreApplication::translate("SongDetails", "Album"), s.album, u"◉"_s, song.has_value()),
        detailRow(u"albumArtist"_s, QCoreApplication::translate("SongDetails", "Album Artist"), albumArtistOrArtists(s),
            u"♪"_s, song.has_value()),
        detailRow(
            u"artist"_s, QCoreApplication::translate("SongDetails", "Artist"), s.artists.join(u'/'), u"☺"_s, false),
        detailRow(u"lyrics"_s, QCoreApplication::translate("SongDetails", "Lyrics"),
            hasLyrics ? QCoreApplication::translate("SongDetails", "View Lyrics") : noData, u"♫"_s, hasLyrics),
        detailRow(u"year"_s, QCoreApplication::translate("SongDetails", "Year"),
            s.year ? QString::number(*s.year) : unknown, {}, false),
        detailRow(u"disc"_s, QCoreApplication::translate("SongDetails", "Disc Number"),
            s.discNumber ? QString::number(*s.discNumber) : noData, {}, false),
        detailRow(u"track"_s, QCoreApplication::translate("SongDetails", "Track Number"),
            s.track ? QString::number(*s.track) : noData, {}, false),
    };

    SongDetailsSection extended { QCoreApplication::translate("SongDetails", "Extended"), {} };
    // value_or covers a missing path as well as an empty one, so the optional is dereferenced only
    // when it holds text.
    extended.rows.append(detailRow(u"path"_s, QCoreApplication::translate("SongDetails", "File Path"),
        s.path.value_or(QString()).isEmpty() ? unknown : *s.path));
    // This row exists only for a song with a cached file, so the rows after it have no fixed
    // position; find them by key.
    if (s.localSongInfo && s.localSongInfo->cachedFilePath)
        extended.rows.append(detailRow(u"download"_s, QCoreApplication::translate("SongDetails", "Download Location"),
            *s.localSongInfo->cachedFilePath));
    extended.rows.append(
        detailRow(u"size"_s, QCoreApplication::translate("SongDetails", "File Size"), formatByteSize(s.size, 2)));
    extended.rows.append(detailRow(u"format"_s, QCoreApplication::translate("SongDetails", "File Format"),
        s.suffix.value_or(QString()).isEmpty() ? unknown : *s.suffix));
    extended.rows.append(detailRow(
        u"duration"_s, QCoreApplication::translate("SongDetails", "Duration"), formatSongDuration(s.duration)));
    extended.rows.append(detailRow(
        u"bitRate"_s, QCoreApplication::translate("SongDetails", "Bit Rate"), QString::number(s.bitRate) + u" kbps"_s));
    extended.rows.append(detailRow(
        u"playCount"_s, QCoreApplication::translate("SongDetails", "Play Count"), QString::number(s.playCount)));
    extended.rows.append(detailRow(u"lastPlayed"_s, QCoreApplication::translate("SongDetails", "Last Played Time"),
        detailTimeText(s.lastPlayTime)));
    extended.rows.append(detailRow(
        u"created"_s, QCoreApplication::translate("SongDetails", "Creation Time"), detailTimeText(s.createTime)));

    QList<SongDetailsSection> sections { basic, extended };
    // The section is left out for server kinds without replay gain, so the page has two or three
    // sections.
    if (serverKind(serverType).abilities.replayGain) {
        SongDetailsSection gain { QCoreApplication::translate("SongDetails", "Replay Gain"), {} };
        gain.rows = {
            detailRow(u"albumGain"_s, QCoreApplication::translate("SongDetails", "Album Replay Gain"),
                formatShortestDecimal(s.albumGain) + u" db"_s),
            detailRow(u"albumPeak"_s, QCoreApplication::translate("SongDetails", "Album Peak Amplitude"),
                formatShortestDecimal(s.albumPeak)),
            detailRow(u"trackGain"_s, QCoreApplication::translate("SongDetails", "Track Replay Gain"),
                formatShortestDecimal(s.trackGain) + u" db"_s),
            detailRow(u"trackPeak"_s, QCoreApplication::translate("SongDetails", "Track Peak Amplitude"),
                formatShortestDecimal(s.trackPeak)),
        };
        sections.append(gain);
    }
    return sections;
}
