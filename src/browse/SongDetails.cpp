#include "browse/SongDetails.h"

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/PageInfo.h"
#include "core/Texts.h"
#include "shell/Formatting.h"
#include "shell/RouteTable.h"

#include <QUrlQuery>

#include <charconv>

using namespace Qt::StringLiterals;

std::pair<QString, QString> splitEscapedPair(const QString& text)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u',' && (i == 0 || text.at(i - 1) != u'\\')) {
            at = i;
            break;
        }
    }
    auto unescape = [](QString part) { return part.replace(u"\\,"_s, u","_s); };
    if (at < 0)
        return { unescape(text), QString() };
    return { unescape(text.left(at)), unescape(text.mid(at + 1)) };
}

std::optional<QUrl> songDetailSiteUrl(const QString& siteUrl, const QString& pathRule, const QString& songPath)
{
    QUrl url(siteUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        return std::nullopt;
    QString path = songPath;
    if (!pathRule.isEmpty()) {
        const auto [pattern, replacement] = splitEscapedPair(pathRule);
        // Plain text, first occurrence only: the rule is not a regular expression.
        const qsizetype at = pattern.isEmpty() ? -1 : path.indexOf(pattern);
        if (at >= 0)
            path.replace(at, pattern.size(), replacement);
    }
    QUrlQuery query(url);
    query.addQueryItem(u"target"_s, u"detail"_s);
    // Encoded here so that "&", "+", "#" and "%" in a path stay part of it.
    query.addQueryItem(u"path"_s, QString::fromUtf8(QUrl::toPercentEncoding(path)));
    url.setQuery(query);
    return url;
}

QString formatSongDuration(int seconds)
{
    seconds = std::max(seconds, 0);
    return u"%1:%2"_s.arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString formatShortestDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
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
    return song.albumArtists.isEmpty() ? song.artists.join(u'/') : song.albumArtists.join(u'/');
}

QString detailTimeText(const std::optional<QDateTime>& time)
{
    return time && time->isValid() ? formatDateTime(time->toLocalTime()) : pickText(u"Unknown"_s, u"未知"_s);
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
    info.pageSubTitle = pickText(u"year: "_s, u"年代: "_s) + QString::number(song.year.value_or(1970));
    info.id = song.albumId;
    const QMap<QString, QString> query = info.toQuery();
    QList<std::pair<QString, QString>> pairs;
    for (const QString& key : { u"type"_s, u"pageTitle"_s, u"pageSubTitle"_s, u"id"_s, u"isSmartPlaylist"_s })
        pairs.append({ key, query.value(key) });
    return buildLocation(u"/songs"_s, pairs);
}

QList<SongDetailsSection> songDetailsSections(const std::optional<LibrarySong>& song, MusicServerType serverType)
{
    const LibrarySong empty;
    const LibrarySong& s = song ? *song : empty;
    const QString noData = pickText(u"No Data"_s, u"无数据"_s);
    const QString unknown = pickText(u"Unknown"_s, u"未知"_s);
    const bool hasLyrics = song && !shownLyricText(s).isEmpty();

    SongDetailsSection basic { pickText(u"Basic"_s, u"基础"_s), {} };
    basic.rows = {
        detailRow(u"title"_s, pickText(u"Title"_s, u"标题"_s), s.title, u"✎"_s, song.has_value()),
        detailRow(u"album"_s, pickText(u"Album"_s, u"专辑"_s), s.album, u"◉"_s, song.has_value()),
        detailRow(u"albumArtist"_s, pickText(u"Album Artist"_s, u"专辑艺术家"_s), albumArtistOrArtists(s), u"♪"_s,
            song.has_value()),
        detailRow(u"artist"_s, pickText(u"Artist"_s, u"歌手"_s), s.artists.join(u'/'), u"☺"_s, false),
        detailRow(u"lyrics"_s, pickText(u"Lyrics"_s, u"歌词"_s),
            hasLyrics ? pickText(u"View Lyrics"_s, u"查看歌词"_s) : noData, u"♫"_s, hasLyrics),
        detailRow(u"year"_s, pickText(u"Year"_s, u"年代"_s), s.year ? QString::number(*s.year) : unknown, {}, false),
        detailRow(u"disc"_s, pickText(u"Disc Number"_s, u"碟号"_s),
            s.discNumber ? QString::number(*s.discNumber) : noData, {}, false),
        detailRow(u"track"_s, pickText(u"Track Number"_s, u"音轨号"_s), s.track ? QString::number(*s.track) : noData,
            {}, false),
    };

    SongDetailsSection extended { pickText(u"Extended"_s, u"扩展"_s), {} };
    extended.rows.append(detailRow(
        u"path"_s, pickText(u"File Path"_s, u"文件路径"_s), s.path.value_or(QString()).isEmpty() ? unknown : *s.path));
    if (s.localSongInfo && s.localSongInfo->cachedFilePath)
        extended.rows.append(detailRow(
            u"download"_s, pickText(u"Download Location"_s, u"下载位置"_s), *s.localSongInfo->cachedFilePath));
    extended.rows.append(detailRow(u"size"_s, pickText(u"File Size"_s, u"文件大小"_s), formatByteSize(s.size, 2)));
    extended.rows.append(detailRow(u"format"_s, pickText(u"File Format"_s, u"文件格式"_s),
        s.suffix.value_or(QString()).isEmpty() ? unknown : *s.suffix));
    extended.rows.append(detailRow(u"duration"_s, pickText(u"Duration"_s, u"时长"_s), formatSongDuration(s.duration)));
    extended.rows.append(
        detailRow(u"bitRate"_s, pickText(u"Bit Rate"_s, u"比特率"_s), QString::number(s.bitRate) + u" kbps"_s));
    extended.rows.append(
        detailRow(u"playCount"_s, pickText(u"Play Count"_s, u"播放次数"_s), QString::number(s.playCount)));
    extended.rows.append(
        detailRow(u"lastPlayed"_s, pickText(u"Last Played Time"_s, u"上次播放时间"_s), detailTimeText(s.lastPlayTime)));
    extended.rows.append(
        detailRow(u"created"_s, pickText(u"Creation Time"_s, u"创建时间"_s), detailTimeText(s.createTime)));

    QList<SongDetailsSection> sections { basic, extended };
    if (serverType == MusicServerType::navidrome || serverType == MusicServerType::audioStation
        || serverType == MusicServerType::plex) {
        SongDetailsSection gain { pickText(u"Replay Gain"_s, u"回放增益"_s), {} };
        gain.rows = {
            detailRow(u"albumGain"_s, pickText(u"Album Replay Gain"_s, u"专辑回放增益"_s),
                formatShortestDecimal(s.albumGain) + u" db"_s),
            detailRow(u"albumPeak"_s, pickText(u"Album Peak Amplitude"_s, u"专辑峰值振幅"_s),
                formatShortestDecimal(s.albumPeak)),
            detailRow(u"trackGain"_s, pickText(u"Track Replay Gain"_s, u"音轨回放增益"_s),
                formatShortestDecimal(s.trackGain) + u" db"_s),
            detailRow(u"trackPeak"_s, pickText(u"Track Peak Amplitude"_s, u"音轨峰值振幅"_s),
                formatShortestDecimal(s.trackPeak)),
        };
        sections.append(gain);
    }
    return sections;
}
