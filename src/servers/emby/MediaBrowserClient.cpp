/*
 * Talks to Emby and Jellyfin style servers over HTTP and turns their JSON answers into the
 * program's songs, albums, artists, playlists and genres. A call builds its request with
 * newRequest or userRequest, sends it through send, parses the body with objectOf or a page
 * reader, and hands items to the read helpers, which stamp them with server and section ids.
 * Differences between the server kinds come from isEmby, namesUserInQuery and the dialect's field
 * lists. Login stores the token and user id in the active credential, and later paths and queries
 * read the user id from there. The main list calls await listLibraryViews first, because it
 * settles the selected section that limits their results.
 */
#include "servers/emby/MediaBrowserClient.h"

#include "core/Log.h"
#include "core/Redact.h"
#include "model/Album.h"
#include "model/AlbumReaders.h"
#include "model/Artist.h"
#include "model/ArtistReaders.h"
#include "model/EntityReaders.h"
#include "model/Genre.h"
#include "model/MusicServerSettings.h"
#include "model/Playlist.h"
#include "model/PlaylistReaders.h"
#include "model/SectionReaders.h"
#include "model/ServerSearchResult.h"
#include "model/Song.h"
#include "model/SongReaders.h"
#include "servers/MusicService.h"
#include "servers/emby/MediaBrowserProtocol.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrl>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

QString boolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// Joins without spaces, so years 1999 and 2001 become "1999,2001"; an empty list gives an empty
// string.
QString joined(const QList<int>& values)
{
    QStringList texts;
    for (int value : values)
        texts.append(QString::number(value));
    return texts.join(u',');
}

// An empty list counts as no choice, just like a missing one, so the result always holds at least
// one option. Callers rely on that when they take sorts.first() for the direction.
QList<SortOption> sortsOrDefault(const std::optional<QList<SortOption>>& sorts)
{
    if (sorts && !sorts->isEmpty())
        return *sorts;
    return { SortOption { Sort::recentAdd, true } };
}

// Keeps the order of the options, since the first key is the main sort and later ones break ties.
// Directions are not part of the text; callers send one SortOrder, taken from the first option.
QString sortKeys(const QList<SortOption>& sorts)
{
    QStringList keys;
    for (const SortOption& option : sorts)
        keys.append(mediabrowser::sortKey(option.sort));
    return keys.join(u',');
}

// A call that runs beside others; its failure is kept for the caller to raise.
template<typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

// Writes through a reference into the caller's Outcome, so that object must stay alive until this
// task has finished. The inner task is taken by value and lives in this coroutine's frame. No
// failure of the inner task leaves here, which lets a caller wait for several of these before
// raising one.
template<typename T> QCoro::Task<void> capture(QCoro::Task<T> task, Outcome<T>& outcome)
{
    try {
        T value = co_await std::move(task);
        outcome.value.emplace(std::move(value));
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

// Call it once, and only after the matching capture task was awaited: before that neither field is
// set and there is no value to dereference. The value is moved out, so a second call would get a
// moved-from object.
template<typename T> T take(Outcome<T>& outcome)
{
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

} // namespace

MediaBrowserClient::MediaBrowserClient(
    ServerConfig& server, HttpClient* httpClient, const ServerKind& kind, const MediaBrowserDialect& dialect)
    : MusicServerClient(server, httpClient, kind)
    , m_dialect(dialect)
{
}

// Gives an empty string when no section is selected, which suits the ids stamped on read items.
// Queries use selectedSection instead, because there a missing section has to leave out ParentId
// altogether.
QString MediaBrowserClient::sectionId() const
{
    return server().selectedSectionKey.value_or(QString());
}

// Needs a credential, a token in it and an expiry set by storeLogin. The expiry is only tested for
// presence here; its time is not compared with the clock.
bool MediaBrowserClient::hasSession() const
{
    const ServerCredential* credential = activeCredential();
    return credential && credential->token && sessionExpiry;
}

// Empty when there is no active credential or no login has stored an id yet, so paths and queries
// that name the user make sense only after storeLogin.
QString MediaBrowserClient::userId() const
{
    const ServerCredential* credential = activeCredential();
    return credential ? credential->userId.value_or(QString()) : QString();
}

QString MediaBrowserClient::userPath(const QString& rest) const
{
    return u"Users/"_s + encodeUrlPart(userId()) + u'/' + rest;
}

// Builds one of two address forms. For favorite item 42 of user 7 it is "Users/7/FavoriteItems/42"
// when the path names the user, and "UserFavoriteItems/42" with userId=7 in the query otherwise.
// The items route keeps the name "Items" in both forms. Without an item id the path addresses the
// whole collection.
HttpRequest MediaBrowserClient::userRequest(
    QByteArray method, UserRoute route, std::optional<QString> itemId, HttpQuery query)
{
    const bool inQuery = namesUserInQuery();
    QString path;
    switch (route) {
    case UserRoute::items:
        path = u"Items"_s;
        break;
    case UserRoute::favoriteItems:
        path = inQuery ? u"UserFavoriteItems"_s : u"FavoriteItems"_s;
        break;
    case UserRoute::playedItems:
        path = inQuery ? u"UserPlayedItems"_s : u"PlayedItems"_s;
        break;
    }
    // The id is encoded before it joins the path, so a slash or question mark inside it cannot
    // change the route.
    if (itemId)
        path += u'/' + encodeUrlPart(*itemId);
    if (!inQuery)
        return newRequest(std::move(method), userPath(path), std::move(query));
    query.append({ u"userId"_s, userId() });
    return newRequest(std::move(method), path, std::move(query));
}

std::optional<QString> MediaBrowserClient::selectedSection() const
{
    return server().selectedSectionKey;
}

QString MediaBrowserClient::serverIdText() const
{
    return server().id;
}

// Prefers the name of the account in use and falls back to the one kept on the server entry when
// no credential is active.
QString MediaBrowserClient::ownerName() const
{
    const ServerCredential* credential = activeCredential();
    return credential ? credential->username : server().username;
}

QCoro::Task<HttpResponse> MediaBrowserClient::send(HttpRequest request)
{
    co_return co_await httpClient()->send(std::move(request));
}

// Ends in a throw on every path, and objectOf relies on that to stop before it uses a document
// that holds no object. The address is redacted before it reaches the log.
void MediaBrowserClient::failUnreadable(const HttpResponse& response, const QString& detail) const
{
    logDebug(
        u"%1: unreadable answer of %2: %3"_s.arg(enumName(musicServerType()), redactUrl(response.request.url), detail));
    throw HttpError(MSErrorInfo(MSExceptionType::responseParseError), response.request,
        MSErrorInfo::defaultMessage(MSExceptionType::responseParseError), response);
}

QJsonObject MediaBrowserClient::objectOf(const HttpResponse& response) const
{
    // An empty body is a valid answer without content and gives an empty object, so callers see no
    // items and no total instead of an error.
    if (response.body.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    // Covers two cases: broken JSON, where the parser's own text is logged, and sound JSON of
    // another shape such as an array, where the parser has no error to report.
    if (!document.isObject())
        failUnreadable(response, error.error == QJsonParseError::NoError ? u"not an object"_s : error.errorString());
    return document.object();
}

// A missing total stays nullopt and is not turned into 0. searchEveryPage depends on the
// difference: 0 ends the search at once, while nullopt makes it go on until an empty page.
std::optional<int> MediaBrowserClient::totalOf(const QJsonObject& answer) const
{
    const QJsonValue total = answer.value(u"TotalRecordCount");
    if (!total.isDouble())
        return std::nullopt;
    return total.toInt();
}

Song MediaBrowserClient::readSong(const QJsonObject& item) const
{
    return songFromEmbyItem(item, sectionId(), serverIdText(), isEmby());
}

Album MediaBrowserClient::readAlbum(const QJsonObject& item) const
{
    return isEmby() ? albumFromEmby(item, sectionId(), serverIdText())
                    : albumFromJellyfin(item, sectionId(), serverIdText());
}

Artist MediaBrowserClient::readArtist(const QJsonObject& item) const
{
    return artistFromEmby(item, sectionId(), serverIdText(), isEmby());
}

Playlist MediaBrowserClient::readPlaylist(const QJsonObject& item) const
{
    return playlistFromEmby(item, serverIdText(), ownerName(), sectionId(), isEmby());
}

QList<Song> MediaBrowserClient::readSongs(const HttpResponse& response, const QJsonArray& items) const
{
    Q_UNUSED(response);
    return readEach(items, [this](const QJsonObject& item) { return readSong(item); });
}

// The result is always marked as page 1, and pageSize is just recorded; nothing is cut to that
// length here.
PagedList<Playlist> MediaBrowserClient::readPlaylists(const HttpResponse& response, int pageSize) const
{
    const QJsonObject answer = objectOf(response);
    PagedList<Playlist> page;
    page.total = totalOf(answer);
    page.page = 1;
    page.pageSize = pageSize;
    page.items
        = readEach(answer.value(u"Items").toArray(), [this](const QJsonObject& item) { return readPlaylist(item); });
    return page;
}

// The request is created before the credential check because the error thrown for a missing
// account has to carry a request.
HttpRequest MediaBrowserClient::loginRequest()
{
    HttpRequest request = newRequest("POST", u"Users/AuthenticateByName"_s);
    const ServerCredential* credential = activeCredential();
    if (!credential)
        throw HttpError(MSErrorInfo(MSExceptionType::missingParameter), request, u"No account for this server"_s);
    OrderedJson body = OrderedJson::object();
    for (const auto& [key, value] : loginBody(*credential, kind()))
        body.insert(key, value.toString());
    request.body = body.toText();
    request.setHeader("content-type", "application/json");
    return request;
}

// Both fields are replaced on each login: one that is absent or not a string clears the old value,
// so a token from an earlier session is not kept beside a new user id. Without an active
// credential nothing changes.
void MediaBrowserClient::storeLogin(const QJsonObject& answer)
{
    ServerCredential* credential = activeCredential();
    if (!credential)
        return;
    const QJsonValue token = answer.value(u"AccessToken");
    const QJsonValue user = answer.value(u"User").toObject().value(u"Id");
    credential->token = token.isString() ? std::optional<QString>(token.toString()) : std::nullopt;
    credential->userId = user.isString() ? std::optional<QString>(user.toString()) : std::nullopt;
    connected = true;
    server().notifyChanged();
    sessionExpiry = QDateTime::currentDateTime().addSecs(sessionSeconds);
}

// Gives false for a status other than 200 and leaves the stored login untouched. afterLogin runs
// once the token and user id are in place, so it can already use them.
QCoro::Task<bool> MediaBrowserClient::sendLogin()
{
    HttpRequest request = loginRequest();
    // The login itself never runs the re-login of a 401: a wrong password
    // reaches the caller as it is.
    RequestExtras extras;
    extras.type = enumName(musicServerType());
    request.extras = extras;
    const HttpResponse response = co_await send(std::move(request));
    if (response.statusCode != 200)
        co_return false;
    storeLogin(objectOf(response));
    co_await afterLogin();
    co_return true;
}

// Passes the attempt on as a function and not as a task, since a QCoro task starts running as soon
// as it is created. The function holds this, so the client must outlive the login.
QCoro::Task<bool> MediaBrowserClient::login()
{
    std::function<QCoro::Task<bool>()> attempt = [this] { return sendLogin(); };
    co_return co_await loginWithHostSearch(std::move(attempt));
}

// Checks in with a local HttpClient instead of the shared one, and runs neither the host search
// nor afterLogin. The local client lives in the coroutine frame, so it outlasts the awaited send.
QCoro::Task<bool> MediaBrowserClient::authenticate()
{
    if (!activeCredential())
        co_return false;
    HttpRequest request = loginRequest();
    request.extras = RequestExtras {};
    HttpClient plain;
    const HttpResponse response = co_await plain.send(std::move(request));
    storeLogin(objectOf(response));
    co_return true;
}

// A missing account is handled in two ways: a caller that names a host gets false, while one that
// names none gets an exception. With an account, both go on to sharedEnsureConnected.
QCoro::Task<bool> MediaBrowserClient::ensureConnected(std::optional<QString> host)
{
    if (host && !activeCredential())
        co_return false;
    if (!host && !activeCredential())
        throw HttpError(MSErrorInfo(MSExceptionType::missingParameter), HttpRequest("GET", QUrl(currentBaseUrl())),
            u"No account for this server"_s);
    co_return co_await sharedEnsureConnected(std::move(host));
}

// Answers from the stored sections unless a refresh is asked for or none are stored, so most list
// calls cost no extra request. A fetch also repairs the selected section, which is why list calls
// await this before they read selectedSection.
QCoro::Task<QList<MSSection>> MediaBrowserClient::listLibraryViews(bool refresh)
{
    if (!refresh && server().sections && !server().sections->isEmpty()) {
        // A copy: co_return of a non-const lvalue would move the stored list away.
        const QList<MSSection> stored = *server().sections;
        co_return stored;
    }

    const HttpResponse response = co_await send(libraryViewsRequest());
    const QJsonArray items = itemsOf(response);
    const std::optional<QString> selected = server().selectedSectionKey;
    QList<MSSection> taken;
    bool selectionFound = false;
    for (MSSection& section : readEach(items, [](const QJsonObject& item) { return sectionFromEmby(item); })) {
        // Views of other types are dropped before the selection is checked, so a selected section
        // whose type is not in the dialect's list counts as not found.
        if (!m_dialect.sectionTypes.contains(section.type))
            continue;
        if (selected && section.key == *selected)
            selectionFound = true;
        taken.append(std::move(section));
    }
    // An empty result leaves the stored sections and the selection as they were. Otherwise a
    // selection that is still present is kept, and a missing or vanished one moves to the first
    // section: with "b" selected and "a" and "c" returned, "a" becomes selected.
    if (!taken.isEmpty()) {
        server().sections = taken;
        if (!selected || !selectionFound)
            server().selectedSectionKey = taken.first().key;
        server().notifyChanged();
    }
    co_return taken;
}

// Scan status is a side detail, so failures derived from std::exception are logged and a default
// status is returned, which lets getServerInfo carry on.
QCoro::Task<ScanStatus> MediaBrowserClient::readScanStatus()
{
    ScanStatus status;
    try {
        const HttpResponse response = co_await send(newRequest("GET", u"ScheduledTasks"_s));
        if (response.statusCode == 200) {
            // The task list is a bare JSON array, which objectOf would reject, so it is parsed
            // directly. A body that does not parse gives an empty array and leaves the status at
            // its defaults.
            const QJsonArray tasks = QJsonDocument::fromJson(response.body).array();
            for (const QJsonValue& value : tasks) {
                const QJsonObject task = value.toObject();
                if (task.value(u"Key").toString() != u"RefreshLibrary")
                    continue;
                // Any state but "Idle" counts as scanning, and so does a missing one.
                status.scanning = task.value(u"State").toString() != u"Idle";
                const QString start = task.value(u"LastExecutionResult").toObject().value(u"StartTimeUtc").toString();
                const QDateTime when = QDateTime::fromString(start, Qt::ISODateWithMs);
                // A task without a last result has an empty start text, which parses to an invalid
                // date and so leaves lastScan unset.
                status.lastScan = when.isValid() ? std::optional<QDateTime>(when.toUTC()) : std::nullopt;
            }
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << m_dialect.scanFailureText + errorText(error);
    }
    co_return status;
}

// Refreshes the sections first so that the song count is taken for a current section. The stored
// info is replaced only at the end, so an exception from either request leaves the previous info
// in place.
QCoro::Task<MusicServerInfo> MediaBrowserClient::getServerInfo()
{
    co_await listLibraryViews(true);

    MusicServerInfo info;
    info.type = m_dialect.productName;
    ScanStatus scan = co_await readScanStatus();

    // Wanted for its TotalRecordCount alone; the limit of 1 keeps the answer small while the total
    // still covers the whole section.
    HttpQuery countQuery {
        { u"SortBy"_s, u"Random"_s },
        { u"SortOrder"_s, u"Ascending"_s },
        { u"IncludeItemTypes"_s, u"Audio"_s },
        { u"Recursive"_s, u"true"_s },
        { u"Fields"_s, m_dialect.songFields },
        { u"StartIndex"_s, u"0"_s },
        { u"Limit"_s, u"1"_s },
        { u"ImageTypeLimit"_s, u"1"_s },
        { u"EnableImageTypes"_s, u"Primary"_s },
    };
    if (const auto section = selectedSection())
        countQuery.append({ u"ParentId"_s, *section });

    Outcome<HttpResponse> systemInfo;
    Outcome<HttpResponse> songCount;
    // QCoro tasks start on creation, so both requests are under way before the first co_await.
    // Both must be awaited before take can throw: leaving early would destroy an Outcome that the
    // other task still writes to.
    auto first = capture(send(newRequest("GET", u"System/Info"_s)), systemInfo);
    auto second = capture(send(userRequest("GET", UserRoute::items, std::nullopt, countQuery)), songCount);
    co_await first;
    co_await second;
    const HttpResponse infoAnswer = take(systemInfo);
    const HttpResponse countAnswer = take(songCount);
    if (infoAnswer.statusCode == 200) {
        const QJsonValue version = objectOf(infoAnswer).value(u"Version");
        if (version.isString())
            info.serverVersion = version.toString();
    }
    if (countAnswer.statusCode == 200)
        scan.count = totalOf(objectOf(countAnswer));
    info.scanStatus = scan;

    server().info = info;
    server().notifyChanged();
    co_return info;
}

// Pages count from 1, so page 3 with 50 songs a page starts at index 100. A genre filter on a
// server that is not Emby gives an empty page without sending a request.
QCoro::Task<PagedList<Song>> MediaBrowserClient::listSongs(SongListQuery query)
{
    if (!isEmby() && query.genreId)
        co_return PagedList<Song> { {}, std::nullopt, 1, query.pageSize };
    co_await listLibraryViews(false);

    HttpQuery params {
        { u"IncludeItemTypes"_s, u"Audio"_s },
        { u"Recursive"_s, u"true"_s },
        { u"Fields"_s, m_dialect.songFields },
        { u"StartIndex"_s, QString::number(query.pageSize * (query.page - 1)) },
        { u"Limit"_s, QString::number(query.pageSize) },
        { u"ImageTypeLimit"_s, u"1"_s },
        { u"EnableImageTypes"_s, u"Primary"_s },
    };
    const QList<SortOption> sorts = sortsOrDefault(query.sorts);
    // Album order ascending is the server's own order of an album's tracks.
    if (!sorts.contains(SortOption { Sort::album, false })) {
        params.append({ u"SortBy"_s, sortKeys(sorts) });
        // One direction goes out for all keys, that of the first option; the directions of later
        // options have no effect.
        params.append({ u"SortOrder"_s, mediabrowser::sortOrder(sorts.first().descending) });
    }
    if (query.starred)
        params.append({ u"isFavorite"_s, boolText(*query.starred) });
    if (query.keyword)
        params.append({ u"SearchTerm"_s, *query.keyword });
    if (query.years)
        params.append({ u"Years"_s, joined(*query.years) });
    // The album takes the place of the section as ParentId. The two are never sent together, so a
    // search inside an album does not depend on the selected section.
    if (query.albumId)
        params.append({ u"ParentId"_s, *query.albumId });
    else if (const auto section = selectedSection())
        params.append({ u"ParentId"_s, *section });
    if (query.artistId)
        params.append({ u"ArtistIds"_s, *query.artistId });
    if (isEmby() && query.genreId)
        params.append({ u"GenreIds"_s, *query.genreId });

    const HttpResponse response = co_await send(userRequest("GET", UserRoute::items, std::nullopt, params));
    PagedList<Song> page { {}, std::nullopt, query.page, query.pageSize };
    if (response.body.trimmed().isEmpty())
        co_return page;
    // Song pages are what a sync reads most: the page reader parses them without copying.
    std::optional<EmbySongPage> read = songsFromEmbyPage(response.body, sectionId(), serverIdText(), isEmby());
    // The page reader only says that it failed, so the body is parsed again through objectOf to
    // raise the usual error with its details. The return below is reached if that second parse
    // finds a proper object.
    if (!read) {
        objectOf(response); // throws the unreadable-answer error
        co_return page;
    }
    page.total = read->total;
    if (response.statusCode == 200)
        page.items = std::move(read->items);
    co_return page;
}

// Works like listSongs, with two differences: SortName is added as the last key to give albums
// with equal values a steady order between pages, and a page size of 0 is allowed.
QCoro::Task<PagedList<Album>> MediaBrowserClient::listAlbums(AlbumListQuery query)
{
    co_await listLibraryViews(false);

    const QList<SortOption> sorts = sortsOrDefault(query.sorts);
    HttpQuery params {
        { u"SortBy"_s, sortKeys(sorts) + u",SortName"_s },
        { u"SortOrder"_s, mediabrowser::sortOrder(sorts.first().descending) },
        { u"IncludeItemTypes"_s, u"MusicAlbum"_s },
        { u"Recursive"_s, u"true"_s },
        { u"Fields"_s, m_dialect.albumFields },
        { u"ImageTypeLimit"_s, u"1"_s },
        { u"EnableImageTypes"_s, m_dialect.albumImageTypes },
        { u"StartIndex"_s, QString::number(query.pageSize * (query.page - 1)) },
    };
    // A page size of 0 sends no Limit, and the start index is then 0 as well, so the request
    // covers the whole list.
    if (query.pageSize > 0)
        params.append({ u"Limit"_s, QString::number(query.pageSize) });
    if (const auto section = selectedSection())
        params.append({ u"ParentId"_s, *section });
    if (query.artistId)
        params.append({ u"artistIds"_s, *query.artistId });
    if (query.keyword)
        params.append({ u"SearchTerm"_s, *query.keyword });
    if (query.years)
        params.append({ u"Years"_s, joined(*query.years) });
    if (query.starred)
        params.append({ u"isFavorite"_s, boolText(*query.starred) });
    if (query.genreId)
        params.append({ u"GenreIds"_s, *query.genreId });

    const HttpResponse response = co_await send(userRequest("GET", UserRoute::items, std::nullopt, params));
    const QJsonObject answer = objectOf(response);
    PagedList<Album> page { {}, totalOf(answer), query.page, query.pageSize };
    page.items
        = readEach(answer.value(u"Items").toArray(), [this](const QJsonObject& item) { return readAlbum(item); });
    co_return page;
}

// Uses the "Artists" route, which is not under the user's path, so the user id goes into the query
// for both server kinds. As in listAlbums, a page size of 0 leaves out the limit.
QCoro::Task<PagedList<Artist>> MediaBrowserClient::listArtists(ArtistListQuery query)
{
    if (!isEmby() && query.genreId)
        co_return PagedList<Artist> { {}, std::nullopt, 1, query.pageSize };
    co_await listLibraryViews(false);

    HttpQuery params { { u"SortBy"_s, u"SortName"_s }, { u"SortOrder"_s, u"Ascending"_s } };
    // Jellyfin's artist and genre lists take no "Recursive": they always look
    // through the whole of the parent.
    if (isEmby())
        params.append({ u"Recursive"_s, u"true"_s });
    params += HttpQuery {
        { u"Fields"_s, m_dialect.artistFields },
        { u"ImageTypeLimit"_s, u"1"_s },
        { u"StartIndex"_s, QString::number(query.pageSize * (query.page - 1)) },
        { u"EnableImageTypes"_s, u"Primary,Backdrop,Banner,Thumb"_s },
        { u"userId"_s, userId() },
    };
    if (query.pageSize > 0)
        params.append({ u"Limit"_s, QString::number(query.pageSize) });
    if (const auto section = selectedSection())
        params.append({ u"ParentId"_s, *section });
    if (query.keyword)
        params.append({ u"SearchTerm"_s, *query.keyword });
    if (query.starred)
        params.append({ u"isFavorite"_s, boolText(*query.starred) });
    if (isEmby() && query.genreId)
        params.append({ u"GenreIds"_s, *query.genreId });

    const HttpResponse response = co_await send(newRequest("GET", u"Artists"_s, params));
    const QJsonObject answer = objectOf(response);
    PagedList<Artist> page { {}, totalOf(answer), query.page, query.pageSize };
    page.items
        = readEach(answer.value(u"Items").toArray(), [this](const QJsonObject& item) { return readArtist(item); });
    co_return page;
}

// Fetches the album in one request without a limit, whatever page is asked for, and reports page 1
// with size 0. The sort keys put tracks in disc order, then track order, then by name.
QCoro::Task<PagedList<Song>> MediaBrowserClient::listAlbumSongs(QString albumId, int pageSize, int page)
{
    Q_UNUSED(pageSize);
    Q_UNUSED(page);
    const HttpQuery params {
        { u"ParentId"_s, albumId },
        { u"Fields"_s, m_dialect.albumSongFields },
        { u"SortBy"_s, u"ParentIndexNumber,IndexNumber,SortName"_s },
    };
    const HttpResponse response = co_await send(userRequest("GET", UserRoute::items, std::nullopt, params));
    const QJsonObject answer = objectOf(response);
    PagedList<Song> result { {}, totalOf(answer), 1, 0 };
    if (response.statusCode == 200)
        result.items = readSongs(response, answer.value(u"Items").toArray());
    co_return result;
}

QCoro::Task<std::optional<Playlist>> MediaBrowserClient::getPlaylist(QString playlistId)
{
    const HttpResponse response = co_await send(userRequest("GET", UserRoute::items, playlistId));
    const QJsonObject answer = objectOf(response);
    // An empty body or an empty object means there is no playlist to read, so the caller gets
    // nullopt.
    if (answer.isEmpty())
        co_return std::nullopt;
    co_return readOrFail(response, [&] { return readPlaylist(answer); });
}

// The sorts are not sent, so songs come in the order in which the server lists the playlist. The
// start index follows the same rule as in listSongs: page 2 of 100 starts at 100.
QCoro::Task<PagedList<Song>> MediaBrowserClient::listPlaylistSongs(
    QString playlistId, int page, int pageSize, std::optional<QList<SortOption>> sorts)
{
    Q_UNUSED(sorts);
    const HttpQuery params {
        { u"fields"_s, m_dialect.playlistSongFields },
        { u"userId"_s, userId() },
        { u"startIndex"_s, QString::number(pageSize * (page - 1)) },
        { u"limit"_s, QString::number(pageSize) },
    };
    const HttpResponse response
        = co_await send(newRequest("GET", u"Playlists/"_s + encodeUrlPart(playlistId) + u"/Items"_s, params));
    const QJsonObject answer = objectOf(response);
    PagedList<Song> result { {}, totalOf(answer), page, pageSize };
    result.items = readSongs(response, answer.value(u"Items").toArray());
    co_return result;
}

// Sends exactly one request per call. Songs to add come first, then entries to remove, and the
// rename is sent when both lists are empty; a call with both lists filled sends the additions
// alone.
QCoro::Task<bool> MediaBrowserClient::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    const QString id = encodeUrlPart(playlistId);
    HttpRequest request;
    if (!update.addSongIds.isEmpty()) {
        request = newRequest("POST", u"Playlists/"_s + id + u"/Items"_s,
            { { u"Ids"_s, update.addSongIds.join(u',') }, { u"UserId"_s, userId() } });
    } else if (update.removeIndexes.isEmpty()) {
        request = newRequest("POST", u"Items/"_s + id);
        request.body = mediabrowser::playlistRenameBody(update.name.value_or(QString()), playlistId).toText();
        request.setHeader("content-type", "application/json");
    } else {
        request = newRequest(
            "DELETE", u"Playlists/"_s + id + u"/Items"_s, { { u"entryIds"_s, update.removeIndexes.join(u',') } });
    }
    const HttpResponse response = co_await send(std::move(request));
    // Emby's answer is accepted at whatever status send returns, while other servers must answer
    // 204 for the change to count.
    co_return isEmby() || response.statusCode == 204;
}

QCoro::Task<bool> MediaBrowserClient::deletePlaylist(QString playlistId)
{
    const HttpResponse response = co_await send(newRequest("DELETE", u"Items/"_s + encodeUrlPart(playlistId)));
    co_return response.statusCode == 204;
}

QCoro::Task<bool> MediaBrowserClient::deleteItems(QStringList ids)
{
    HttpRequest request = newRequest("DELETE", u"Items"_s, { { u"Ids"_s, ids.join(u',') } });
    co_await send(std::move(request));
    co_return true;
}

QCoro::Task<std::optional<Song>> MediaBrowserClient::getSong(QString songId)
{
    const HttpResponse response = co_await send(userRequest("GET", UserRoute::items, songId));
    if (response.statusCode != 200)
        co_return std::nullopt;
    const QJsonObject answer = objectOf(response);
    co_return readOrFail(response, [&] { return std::optional<Song>(readSong(answer)); });
}

QCoro::Task<std::optional<Album>> MediaBrowserClient::getAlbum(QString albumId)
{
    const HttpResponse response = co_await send(userRequest("GET", UserRoute::items, albumId));
    if (response.statusCode != 200)
        co_return std::nullopt;
    const QJsonObject answer = objectOf(response);
    co_return readOrFail(response, [&] { return std::optional<Album>(readAlbum(answer)); });
}

// The two requests weigh differently. If the artist lookup is not a 200, a bare artist with just
// its ids goes on; if the similar list is not a 200, the whole result is nullopt.
QCoro::Task<std::optional<Artist>> MediaBrowserClient::getArtistDetail(QString artistId)
{
    Artist artist(enumName(musicServerType()), serverIdText(), sectionId());
    artist.itemId = artistId;
    const HttpResponse found = co_await send(userRequest("GET", UserRoute::items, artistId));
    if (found.statusCode == 200) {
        const QJsonObject answer = objectOf(found);
        artist = readOrFail(found, [&] { return readArtist(answer); });
    }
    HttpRequest similarRequest = newRequest("GET", u"Artists/"_s + encodeUrlPart(artistId) + u"/Similar"_s,
        { { u"limit"_s, u"20"_s }, { u"Fields"_s, m_dialect.similarArtistFields } });
    const HttpResponse similar = co_await send(std::move(similarRequest));
    if (similar.statusCode != 200)
        co_return std::nullopt;
    const QJsonArray items = itemsOf(similar);
    // Has to come after the lookup, because reading the artist replaces the whole object and would
    // wipe a list set earlier.
    artist.similarArtists = readEach(items, [this](const QJsonObject& item) { return readArtist(item); });
    co_return std::optional<Artist>(std::move(artist));
}

QCoro::Task<QList<Genre>> MediaBrowserClient::listGenres()
{
    const QList<MSSection> views = co_await listLibraryViews(false);
    // Without a library view there is no section to look in, so no request is sent.
    if (views.isEmpty())
        co_return QList<Genre>();
    HttpQuery params { { u"SortBy"_s, u"SortName"_s }, { u"SortOrder"_s, u"Ascending"_s } };
    if (isEmby())
        params.append({ u"Recursive"_s, u"true"_s });
    params += HttpQuery {
        { u"StartIndex"_s, u"0"_s },
        { u"userId"_s, userId() },
        { u"ParentId"_s, selectedSection().value_or(QString()) },
    };
    // Emby is asked for the genres of albums; other servers get the dialect's field list, if it
    // has one.
    if (isEmby())
        params.append({ u"IncludeItemTypes"_s, u"MusicAlbum"_s });
    else if (m_dialect.genreFields)
        params.append({ u"Fields"_s, *m_dialect.genreFields });
    const HttpResponse response = co_await send(newRequest("GET", u"Genres"_s, params));
    QList<Genre> genres;
    for (const QJsonValue& value : itemsOf(response)) {
        const QJsonObject item = value.toObject();
        Genre genre(enumName(musicServerType()), serverIdText(), sectionId());
        genre.id = item.value(u"Id").toString();
        genre.name = item.value(u"Name").toString();
        genres.append(genreSortKeys(genre));
    }
    co_return genres;
}

// Searches ask page after page of 500 until the server's total is reached, a
// short page arrives or, without a total, an empty one.
template<typename T, typename Query>
QCoro::Task<QList<T>> MediaBrowserClient::searchEveryPage(
    QString keyword, QCoro::Task<PagedList<T>> (MediaBrowserClient::*list)(Query))
{
    QList<T> items;
    for (int page = 1;; ++page) {
        Query query;
        query.pageSize = searchPageSize;
        query.page = page;
        query.keyword = keyword;
        PagedList<T> result = co_await (this->*list)(query);
        const qsizetype received = result.items.size();
        items.append(std::move(result.items));
        if (result.pageSize == 0)
            break;
        // The product is computed in 64 bits so that it cannot overflow int. With a total of 1200,
        // pages 1 and 2 reach 500 and 1000, and the search stops after page 3 because 1500 covers
        // the total. The short-page test ends it sooner when the server sends fewer items than its
        // total promised.
        if (result.total && (qint64(result.pageSize) * page >= *result.total || received < searchPageSize))
            break;
        if (!result.total && received == 0)
            break;
    }
    co_return items;
}

QCoro::Task<QList<Song>> MediaBrowserClient::searchSongs(QString keyword)
{
    co_return co_await searchEveryPage<Song, SongListQuery>(std::move(keyword), &MediaBrowserClient::listSongs);
}

QCoro::Task<QList<Album>> MediaBrowserClient::searchAlbums(QString keyword)
{
    co_return co_await searchEveryPage<Album, AlbumListQuery>(std::move(keyword), &MediaBrowserClient::listAlbums);
}

QCoro::Task<ServerSearchResult> MediaBrowserClient::searchAll(QString keyword, SearchOptions options)
{
    Q_UNUSED(options);
    ArtistListQuery artistQuery;
    artistQuery.keyword = keyword;
    // Size 0 drops the limit in listArtists, so one answer holds every matching artist and no
    // paging is needed, unlike for songs and albums.
    artistQuery.pageSize = 0;

    Outcome<QList<Song>> songs;
    Outcome<QList<Album>> albums;
    Outcome<PagedList<Artist>> artists;
    // The three searches run side by side, and all are awaited before the first take, since each
    // writes to a local Outcome. If several fail, the song error is raised first, then the album
    // error, then the artist error.
    auto songSearch = capture(searchSongs(keyword), songs);
    auto albumSearch = capture(searchAlbums(keyword), albums);
    auto artistSearch = capture(listArtists(artistQuery), artists);
    co_await songSearch;
    co_await albumSearch;
    co_await artistSearch;

    ServerSearchResult result;
    result.songs = take(songs);
    result.albums = take(albums);
    result.artists = take(artists).items;
    co_return result;
}

// The HTTP method decides the action: POST marks and DELETE unmarks. The most specific id wins, so
// a target with both a song id and an album id changes the song alone.
QCoro::Task<bool> MediaBrowserClient::setFavorite(QByteArray method, ItemTarget target)
{
    const std::optional<QString> item = target.id ? target.id : target.albumId ? target.albumId : target.artistId;
    // Without an id userRequest would build the address of the whole favorites collection, so the
    // call ends here and reports false.
    if (!item)
        co_return false;
    const HttpResponse response = co_await send(userRequest(std::move(method), UserRoute::favoriteItems, item));
    co_return response.statusCode == 200;
}

QCoro::Task<bool> MediaBrowserClient::addFavorite(ItemTarget target)
{
    co_return co_await setFavorite("POST", std::move(target));
}

QCoro::Task<bool> MediaBrowserClient::removeFavorite(ItemTarget target)
{
    co_return co_await setFavorite("DELETE", std::move(target));
}

// The time text comes from datePlayedText, a virtual method that EmbyClient overrides, so the date
// format can differ by server kind.
QCoro::Task<void> MediaBrowserClient::scrobble(QString songId, bool submission, qint64 timeMs)
{
    Q_UNUSED(submission);
    HttpRequest request
        = userRequest("POST", UserRoute::playedItems, songId, { { u"datePlayed"_s, datePlayedText(timeMs) } });
    co_await send(std::move(request));
}

// Asks for 20 songs whatever count says. A status other than 200 gives an empty list and not an
// error.
QCoro::Task<QList<Song>> MediaBrowserClient::listSimilarSongs(QString songId, int count)
{
    Q_UNUSED(count);
    HttpRequest request = newRequest("GET", u"Items/"_s + encodeUrlPart(songId) + u"/Similar"_s,
        { { u"Limit"_s, u"20"_s }, { u"Fields"_s, m_dialect.songFields }, { u"userId"_s, userId() } });
    const HttpResponse response = co_await send(std::move(request));
    if (response.statusCode != 200)
        co_return QList<Song>();
    co_return readSongs(response, itemsOf(response));
}

// Only builds the address and sends nothing. With a bit rate for the quality, the codec and rate
// ask the server to convert the audio; without one, "static=true" asks for the file as stored, and
// format plays no part. The base address must end in a slash, as "Audio/" is joined straight to
// it.
QString MediaBrowserClient::streamUrl(
    QString songId, AudioFormat format, std::optional<QString> path, AudioQuality quality)
{
    Q_UNUSED(path);
    QString url = currentBaseUrl() + u"Audio/"_s + encodeUrlPart(songId) + u"/stream?"_s;
    if (const std::optional<int> bitRate = mediabrowser::streamBitRate(quality))
        url += u"audioCodec="_s + streamFormatParam(format, kind()) + u"&audioBitRate="_s + QString::number(*bitRate);
    else
        url += u"static=true"_s;
    return QUrl(url, QUrl::TolerantMode).toString(QUrl::FullyEncoded);
}
