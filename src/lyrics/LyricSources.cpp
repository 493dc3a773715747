/*
 * Finds lyrics for a song on the music server or at a configured HTTP address and puts them into
 * the playing entry. findLyrics chooses which source to ask first and turns to the other when the
 * first has no usable text. A failed request is logged and becomes an empty list, which keeps that
 * fallback going, whereas a library that is not open throws out of the lookup.
 * ServerLyricsLoader::load stores the first candidate in the library and then splits the lyric for
 * display.
 */
#include "lyrics/LyricSources.h"

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "library/db/SqlTypes.h"
#include "library/repository/LibraryRepository.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/http/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QString customPlugin = u"Custom API"_s;

// Judges only the first candidate, the one load() takes: a list whose first entry has no text
// counts as no lyric, even if later entries have some.
bool firstHasLyric(const QList<LyricsInfo>& lyrics)
{
    return !lyrics.isEmpty() && !isNullOrEmpty(lyrics.first().lyric);
}

// An id the interface may give as a number or a text.
std::optional<QString> idText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // With 17 digits a whole-number id such as 1234567 stays "1234567"; the default of six would
    // give "1.23457e+06".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return std::nullopt;
}

QList<LyricsInfo> lyricsFromJson(const QByteArray& body, const CustomLyricsQuery& query)
{
    // A body that does not parse gives a null document, which is not an array and so ends as an
    // empty list.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isArray())
        return {};
    QList<LyricsInfo> found;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue title = entry.value(u"title"_s);
        const QJsonValue artist = entry.value(u"artist"_s);
        const QJsonValue lyric = entry.value(u"lyrics"_s);
        // One malformed entry makes the whole answer unusable.
        if (!value.isObject() || !title.isString() || !artist.isString() || !lyric.isString())
            return {};
        // Without a usable id of its own an entry gets the song's path, and an empty text if there
        // is no path either.
        const QString id = idText(entry.value(u"id"_s)).value_or(query.path.value_or(QString()));
        found.append(LyricsInfo { title.toString(), artist.toString(), id, customPlugin, lyric.toString() });
    }
    return found;
}

// The client is taken by reference, so the caller has to keep it alive until the task ends;
// findLyrics does so with its shared pointer. The query is taken by value and lives in the
// coroutine itself.
QCoro::Task<QList<LyricsInfo>> serverLyrics(MusicServerClient& client, LyricQuery query)
{
    try {
        QList<LyricsInfo> found = co_await client.listLyricCandidates(std::move(query));
        co_return found;
    } catch (const std::exception& error) {
        logError(u"获取歌词失败："_s + redact(errorText(error)));
    }
    co_return QList<LyricsInfo>();
}

QCoro::Task<QList<LyricsInfo>> customLyrics(HttpClient* http, CustomLyricsQuery query)
{
    // Without an HTTP client this source just has no candidates, so the lookup can still go on to
    // the server.
    if (!http)
        co_return QList<LyricsInfo>();
    QList<LyricsInfo> found = co_await fetchCustomLyrics(*http, std::move(query));
    co_return found;
}

} // namespace

QString lyricsInfoDebugText(const LyricsInfo& info)
{
    return u"LyricsInfo{title: %1, artist: %2, id: %3, plugin: %4, lyric: %5}"_s.arg(
        info.title, info.artist, info.id, info.plugin, info.lyric);
}

QCoro::Task<QList<LyricsInfo>> fetchCustomLyrics(HttpClient& http, CustomLyricsQuery query)
{
    HttpQuery params {
        { u"title"_s, query.title },
        { u"artist"_s, query.artist },
        { u"album"_s, query.album },
        { u"offset"_s, u"0"_s },
        { u"limit"_s, QString::number(query.limit) },
    };
    if (query.path)
        params.append({ u"path"_s, *query.path });
    params.append({ u"duration"_s, QString::number(query.durationSeconds) });
    HttpRequest request("GET", QUrl(query.url), std::move(params));
    if (query.authentication)
        request.setHeader("Authorization", query.authentication->toUtf8());
    // A handful of candidate lyrics, each some kilobytes of text.
    request.maxBodySize = 4 * 1024 * 1024;
    request.deadline = std::chrono::seconds(30);
    try {
        const HttpResponse response = co_await http.send(std::move(request));
        // Only a JSON answer is read as a list of candidates. Any other type is taken whole as one
        // lyric under the title and artist asked for, so an interface may answer with plain LRC
        // text.
        if (response.contentType().contains("application/json"))
            co_return lyricsFromJson(response.body, query);
        co_return QList<LyricsInfo> { LyricsInfo {
            query.title, query.artist, query.path.value_or(QString()), customPlugin, response.text() } };
    } catch (const std::exception& error) {
        logError(u"获取歌词失败："_s + redact(errorText(error)));
    }
    co_return QList<LyricsInfo>();
}

QCoro::Task<bool> confirmLyrics(HttpClient& http, LyricsConfirmation confirmation)
{
    QJsonObject body {
        { u"title"_s, confirmation.title },
        { u"artist"_s, confirmation.artist },
        { u"album"_s, confirmation.album },
        { u"lyrics"_s, confirmation.lyrics },
        { u"path"_s, confirmation.path.value_or(QString()) },
    };
    // An absent id leaves its key out of the body, while an absent path is sent as an empty text.
    if (confirmation.lyricsId)
        body.insert(u"lyricsId"_s, *confirmation.lyricsId);
    HttpRequest request("POST", QUrl(confirmation.url));
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.setHeader("Content-Type", "application/json");
    if (confirmation.authentication)
        request.setHeader("Authorization", confirmation.authentication->toUtf8());
    // Only the status of the answer counts.
    request.maxBodySize = 1024 * 1024;
    request.deadline = std::chrono::seconds(30);
    try {
        // The response is dropped: send() finishing without an exception is what makes the result
        // true.
        co_await http.send(std::move(request));
        logInfo(u"歌词确认成功"_s);
        co_return true;
    } catch (const std::exception& error) {
        logError(u"歌词确认失败："_s + redact(errorText(error)));
    }
    co_return false;
}

namespace {

// The library the lyrics are read from and kept in; a database that did not
// open fails the lookup as any database error would.
LibraryRepository& openRepository(const LyricServices& services)
{
    LibraryRepository* repository = services.repository();
    if (!repository)
        throw DatabaseError(u"the library database is not open"_s);
    return *repository;
}

} // namespace

CustomApiSettings LyricServices::customApiSettings() const
{
    return settings ? settings->customApiSettings : CustomApiSettings::groupAbsent();
}

bool LyricServices::ignoresEmptyLines() const
{
    return !settings || settings->themeSettings.ignoreEmptyLine;
}

QCoro::Task<FoundLyrics> findLyrics(LyricServices services, LibrarySong song, FindLyricsOptions options)
{
    // Held for the whole lookup: the server may change while it runs.
    const std::shared_ptr<MusicServerClient> client = services.client();
    // This comes before the choice of source, so without a server client or a usable network the
    // custom address is not asked either.
    if (!client || !services.networkIsUsable())
        co_return FoundLyrics {};

    const CustomApiSettings custom = services.customApiSettings();
    const bool hasCustom = !isNullOrEmpty(custom.lyricUrl);
    DataSourceType source = DataSourceType::server;
    // Without a custom address the server is used whatever the options ask for. With one, an
    // explicit source wins, and an absent source or "none" leaves the choice to preferServerApi.
    if (hasCustom) {
        if (options.source && *options.source != DataSourceType::none)
            source = *options.source;
        else
            source = custom.preferServerApi ? DataSourceType::server : DataSourceType::custom;
    }

    LibraryRepository& repository = openRepository(services);
    // The queries take id, path, album and duration from the refreshed song, not from the one
    // passed in. A title or artist in the options replaces the song's own; otherwise several
    // artists are joined, as in "A/B".
    const LibrarySong fresh = co_await repository.refreshSongDetail(std::move(song));
    const QString title = options.title.value_or(fresh.title);
    const QString artist = options.artist.value_or(fresh.artists.join(u'/'));
    const LyricQuery serverQuery { artist, options.limit, fresh.mediaSourceId, fresh.id, title };
    const CustomLyricsQuery customQuery { custom.lyricUrl.value_or(QString()), title, artist, fresh.album,
        fresh.duration, options.limit, fresh.path, custom.authentication };

    if (source == DataSourceType::server) {
        QList<LyricsInfo> fromServer = co_await serverLyrics(*client, serverQuery);
        // The fallback's list is returned even when it is empty, so the source in the result names
        // the one asked last and does not prove that a lyric was found.
        if (!firstHasLyric(fromServer) && hasCustom) {
            QList<LyricsInfo> fromCustom = co_await customLyrics(services.http, customQuery);
            co_return FoundLyrics { DataSourceType::custom, std::move(fromCustom) };
        }
        co_return FoundLyrics { DataSourceType::server, std::move(fromServer) };
    }
    // The same in the other order: the custom address first, then the server, whose answer is
    // final.
    QList<LyricsInfo> fromCustom = co_await customLyrics(services.http, customQuery);
    if (firstHasLyric(fromCustom))
        co_return FoundLyrics { DataSourceType::custom, std::move(fromCustom) };
    QList<LyricsInfo> fromServer = co_await serverLyrics(*client, serverQuery);
    co_return FoundLyrics { DataSourceType::server, std::move(fromServer) };
}

QCoro::Task<void> ServerLyricsLoader::load(LibrarySong song, QString songId)
{
    // Copied: the loader may go while the lookup runs.
    const LyricServices services = m_services;
    // Only an entry without a lyric starts a lookup; one that already has its text goes straight
    // to the split below.
    if (isNullOrEmpty(m_entry.currentLyric()) && services.networkIsUsable()) {
        try {
            LibrarySong asked = song;
            FindLyricsOptions defaults;
            const FoundLyrics found = co_await findLyrics(services, std::move(asked), std::move(defaults));
            // The user may have skipped, or another source filled the lyric, while
            // the answer was on its way.
            const bool stillWanted = m_entry.currentSongId() == songId && isNullOrEmpty(m_entry.currentLyric());
            if (firstHasLyric(found.lyrics) && stillWanted) {
                const QString lyric = found.lyrics.first().lyric;
                LibraryRepository& repository = openRepository(services);
                co_await repository.attachLocalSongInfo(song);
                LocalSongInfo info;
                // Starting from the info the song already has keeps its other fields when the
                // lyric is saved; a song without any gets a new one under its row id.
                if (song.localSongInfo)
                    info = *song.localSongInfo;
                else
                    info.id = song.rowId;
                info.savedLyrics = lyric;
                co_await repository.saveLocalSongInfo(std::move(info));
                // Checked once more because the song may have changed during the two database
                // steps. The lyric is then still saved for its own song but not put into the entry
                // of another.
                if (m_entry.currentSongId() == songId)
                    m_entry.setCurrentLyric(lyric);
            }
        } catch (const std::exception& error) {
            logError(u"获取歌词失败："_s + redact(errorText(error)));
        }
    }
    // Reached after a failed lookup too. The split must not be written into an entry that has
    // moved on to another song.
    if (m_entry.currentSongId() != songId)
        co_return;
    const std::optional<QString> lyric = m_entry.currentLyric();
    // The text is read from the entry again, so a lyric that another source filled in meanwhile is
    // split as well. With no lyric the split one is cleared, or an earlier one would stay.
    if (!isNullOrEmpty(lyric))
        m_entry.setCurrentSplitLyric(splitLrcTranslation(*lyric, services.ignoresEmptyLines()));
    else
        m_entry.setCurrentSplitLyric(std::nullopt);
}
