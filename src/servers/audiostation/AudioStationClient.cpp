/*
 * Talks to an Audio Station server through its web API and turns the JSON answers into the
 * program's songs, albums, artists, playlists and folders. The list and edit methods build their
 * parameters and hand them to call(), which needs a credential, finds the CGI path in an API map
 * loaded on first use, sends the request and checks the answer. The login methods write the
 * session id, device id and cookies into the credential, where the header, login, stream and cover
 * builders read them. An API without a usable path gives an absent result, which callers turn into
 * an empty, partial or false answer, while a failed request throws.
 */
#include "servers/audiostation/AudioStationClient.h"

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/OrderedJson.h"
#include "model/AlbumReaders.h"
#include "model/ArtistReaders.h"
#include "model/EntityReaders.h"
#include "model/MusicServerSettings.h"
#include "model/PlaylistReaders.h"
#include "model/ServerCredential.h"
#include "model/SongReaders.h"
#include "servers/MusicService.h"
#include "servers/ServerKinds.h"
#include "servers/audiostation/AudioStationInterceptor.h"

#include <QDebug>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Stamped on the genres and folders built here, and set as the type of a login request that goes
// through the interceptor chain.
const QString kindName = u"audioStation"_s;
const QString songApi = u"SYNO.AudioStation.Song"_s;
const QString albumApi = u"SYNO.AudioStation.Album"_s;
const QString artistApi = u"SYNO.AudioStation.Artist"_s;
const QString searchApi = u"SYNO.AudioStation.Search"_s;
const QString genreApi = u"SYNO.AudioStation.Genre"_s;
const QString folderApi = u"SYNO.AudioStation.Folder"_s;
const QString playlistApi = u"SYNO.AudioStation.Playlist"_s;
const QString lyricsApi = u"SYNO.AudioStation.Lyrics"_s;
const QString lyricsSearchApi = u"SYNO.AudioStation.LyricsSearch"_s;
const QString infoApi = u"SYNO.AudioStation.Info"_s;
const QString streamApi = u"SYNO.AudioStation.Stream"_s;
const QString coverApi = u"SYNO.AudioStation.Cover"_s;
const QString authApi = u"SYNO.API.Auth"_s;

// The song sub-objects the Song reader reads.
const QString songAdditional = u"song_tag,song_audio,song_rating"_s;
// The same three sub-objects for the songs inside a playlist; the playlist interface wants each
// name with a "songs_" prefix.
const QString playlistAdditional = u"songs_song_tag,songs_song_audio,songs_song_rating"_s;

QString number(qint64 value)
{
    return QString::number(value);
}

// The server takes one sort_by per request, so criteria after the first are dropped. A list that
// is present but empty counts as no list.
SortOption firstSort(const std::optional<QList<SortOption>>& sorts, SortOption fallback)
{
    return sorts && !sorts->isEmpty() ? sorts->first() : fallback;
}

// Gives the sort_by word. The orders without a word of their own are listed instead of being
// caught by a default, so that a compiler's switch warning can point at a new enumerator; they
// fall through to "name".
QString sortWordOf(Sort sort)
{
    switch (sort) {
    case Sort::random:
        return u"random"_s;
    case Sort::recentAdd:
        return u"time"_s;
    case Sort::productionYear:
        return u"year"_s;
    case Sort::title:
        return u"title"_s;
    case Sort::artist:
        return u"display_artist"_s;
    case Sort::rating:
        return u"avg_rating"_s;
    case Sort::id:
        return u"id"_s;
    case Sort::recentPlay:
    case Sort::oftenPlay:
    case Sort::album:
    case Sort::starTime:
        break;
    }
    return u"name"_s;
}

QString directionWordOf(bool descending)
{
    return descending ? u"DESC"_s : u"ASC"_s;
}

QString sortWord(const SortOption& sort)
{
    return sortWordOf(sort.sort);
}

QString directionWord(const SortOption& sort)
{
    return directionWordOf(sort.descending);
}

// Puts the device id in front of the stored cookies unless they already hold one: did "abc" with
// cookies "id=1;" gives "did=abc; id=1;". The content type matches the form body that apiRequest()
// writes for a POST.
HttpHeaders audioStationHeaders(const ServerCredential& credential, const MusicServerSettings&)
{
    QString cookie = credential.cookies.value_or(QString());
    if (credential.audioStationToken && credential.audioStationToken->did && !cookie.contains(u"did="_s))
        cookie = u"did="_s + *credential.audioStationToken->did + u"; "_s + cookie;
    return { { "cookie", cookie.toUtf8() },
        { QByteArray("content-type"), QByteArray("application/x-www-form-urlencoded") } };
}

HttpFields audioStationLoginBody(const ServerCredential& credential, const MusicServerSettings& device)
{
    HttpFields body;
    body.append({ u"account"_s, credential.username });
    // The token takes the password's place between a demand for a one-time code and the login that
    // answers it. loginOnce() stores it and storeLogin() clears it once cookies arrive, after
    // which the password is sent again.
    body.append({ u"passwd"_s, credential.token.value_or(credential.password) });
    body.append({ u"api"_s, u"SYNO.API.Auth"_s });
    body.append({ u"session"_s, u"audiostation"_s });
    body.append({ u"version"_s, u"6"_s });
    body.append({ u"method"_s, u"login"_s });
    body.append({ u"device_name"_s, device.deviceName });
    body.append({ u"enable_device_token"_s, u"yes"_s });
    if (credential.otpCode)
        body.append({ u"otp_code"_s, *credential.otpCode });
    // The device id of an earlier login goes along, so storeLogin() must not lose it when an
    // answer brings none.
    if (credential.audioStationToken && credential.audioStationToken->did)
        body.append({ u"device_id"_s, *credential.audioStationToken->did });
    return body;
}

// A favourite on this kind is a rating of 5.
std::optional<int> ratingFilter(const std::optional<bool>& starred, const std::optional<int>& rating)
{
    // The favourite filter wins over the rating filter: starred false with rating 3 gives 0, not
    // 3. With neither set the result is absent and no filter is sent.
    if (starred)
        return *starred ? 5 : 0;
    return rating;
}

// Reads ids and version parts that may come as numbers or as strings, so 7 and "7" give the same
// text. Any other JSON type gives an empty string.
QString textOf(const QJsonValue& value)
{
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

// Takes a count sent as a number or as text: 120 and "120" both give 120. A missing or unreadable
// count stays absent instead of becoming 0, because a caller would take 0 for an empty library.
std::optional<int> totalOf(const QJsonObject& data, QStringView key)
{
    const QJsonValue value = data.value(key);
    if (value.isDouble())
        return int(value.toInteger());
    if (value.isString()) {
        bool ok = false;
        const int total = value.toString().toInt(&ok);
        if (ok)
            return total;
    }
    return std::nullopt;
}

// A CGI path the server named, used as a path below "webapi/". Anything that
// could leave that place (a scheme, "..", a query) counts as no path.
bool isPlainCgiPath(const QString& path)
{
    // The first character can't be a slash or a dot, and ".." needs its own test because single
    // dots are allowed. "AudioStation/song.cgi" passes; "/song.cgi" and "a/../b.cgi" do not.
    static const QRegularExpression plain(u"^[A-Za-z0-9_][A-Za-z0-9_./-]*$"_s);
    return plain.match(path).hasMatch() && !path.contains(u".."_s);
}

// Percent-encoding of a URI component: letters, digits and - _ . ! ~ * ' ( )
// stay as they are.
QString uriComponent(const QString& text)
{
    // Qt already leaves - . _ ~ alone, so the exclude list names just the other marks. A slash in
    // a name is encoded, so "A/B" becomes "A%2FB" and stays one value.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

// Turns the login fields' values into text for the form encoder and keeps their order.
HttpQuery formOf(const HttpFields& fields)
{
    HttpQuery form;
    for (const auto& [key, value] : fields)
        form.append({ key, value.toString() });
    return form;
}

QList<Song> readSongs(const QJsonArray& songs, const QString& serverId)
{
    return readEach(
        songs, [&](const QJsonObject& song, int position) { return songFromAudioStation(song, position, serverId); });
}

// Tells whether the ids of part occur in whole in the same order, with gaps allowed: [a, c] fits
// [a, b, c], but [c, a] does not. An id listed twice needs two occurrences, and an empty part fits
// anything. updatePlaylist() uses it to check the songs that are to remain.
bool isSubsequence(const QStringList& part, const QStringList& whole)
{
    qsizetype at = 0;
    for (const QString& id : whole) {
        if (at < part.size() && part.at(at) == id)
            ++at;
    }
    return at == part.size();
}

} // namespace

// Starts from the default abilities and changes what differs for this kind. It is constexpr
// because the constinit record below has to be built at compile time.
constexpr ServerAbilities audioStationAbilities()
{
    ServerAbilities can;
    // Taking allMusic (1), starredMusic (4) and album (16) out of 0xff leaves 0xea, so the other
    // lists, including types without a name of their own, keep their search field.
    can.directSongSearch
        = SongSources::all().without({ SongSources::allMusic, SongSources::starredMusic, SongSources::album });
    can.directSongFilter = SongSources::all().without({ SongSources::starredMusic });
    can.directAlbumFilter = false;
    can.albumRatingFilter = false;
    can.favourites = false;
    can.sortsByAddTime = false;
    can.sortsByStarTime = false;
    can.similar = false;
    // updatePlaylist() reads its remove indexes as an offset and a count, so callers must hand it
    // ranges and not single positions.
    can.removesPlaylistSongsByRange = true;
    can.replayGain = true;
    can.frequentlyPlayed = false;
    can.locatesInAnyList = false;
    return can;
}

// A const object at namespace scope is private to its source file by default, so extern is needed
// for the kind table to link to it. constinit has it ready before any start-up code runs, so the
// table can be read at any time.
extern constinit const ServerKind audioStationServerKind {
    .type = MusicServerType::audioStation,
    .displayName = u"Audio Station",
    .logoTint = u"#1565C0",
    .logoInitials = u"AS",
    .defaultHttpPort = 5000,
    .defaultHttpsPort = 5001,
    .loginAddress = LoginAddress::addressOrQuickConnect,
    .passwordOptional = false,
    .makeClient = [](ServerConfig& server, const ClientContext& context) -> std::shared_ptr<MusicServerClient> {
        // The client takes only the HTTP client from the context; the Plex account address has no
        // use here.
        return std::make_shared<AudioStationClient>(server, context.http);
    },
    .makeInterceptor = []() -> std::shared_ptr<HttpInterceptor> { return std::make_shared<AudioStationInterceptor>(); },
    .credentialHeaders = audioStationHeaders,
    .loginBody = audioStationLoginBody,
    .sortWord = sortWordOf,
    .directionWord = directionWordOf,
    .originFormat = u"origin",
    .streamUrlCarriesCredential = false,
    .streamSessionKey = u"&_sid=",
    .keptAlive = true,
    // Only its login marks it connected.
    .pingConnects = false,
    .downloadResolvesRedirects = true,
    .freshTransformSettings = true,
    .directModeHomeSuggestion = std::nullopt,
    .incrementalSync = false,
    .maxRating = 5.0,
    .showsRating = true,
    .marksPlayed = false,
    .createsPlaylists = true,
    .listsAllPlaylists = false,
    .datesPlaylists = false,
    .ownFolders = true,
    .namesInsteadOfIds = true,
    .searchesArtistsByFilter = true,
    // It cannot mix a random order with another one: the server sorts one page
    // of this many songs by the other orders instead.
    .mixedRandomPageSize = 2000,
    .songsDroppedAtSchema = 15,
    .abilities = audioStationAbilities(),
};

AudioStationClient::AudioStationClient(ServerConfig& server, HttpClient* httpClient)
    : MusicServerClient(server, httpClient, audioStationServerKind)
{
}

// The ping page lies outside "webapi/", so it can be asked before the API map is loaded. The query
// is part of the path because ensureConnected() appends no parameters.
QString AudioStationClient::pingPath() const
{
    return u"webman/pingpong.cgi?quickconnect=true"_s;
}

// Returns the stored credential itself, so what storeLogin() writes is seen by the next header,
// login body or stream address. A missing credential is a caller's mistake and throws logic_error,
// which the HttpError handlers of the login do not catch.
ServerCredential& AudioStationClient::requireCredential() const
{
    ServerCredential* credential = activeCredential();
    if (!credential)
        throw std::logic_error("Audio Station call without a credential for the server's user");
    return *credential;
}

// Empty before the first login; stream and cover addresses then carry an empty "_sid".
QString AudioStationClient::sessionId() const
{
    const ServerCredential& credential = requireCredential();
    return credential.audioStationToken ? credential.audioStationToken->sid : QString();
}

// Looks only at the map already loaded and sends nothing, so the plain functions streamUrl() and
// coverUrls() can use it. An API missing from the map, a path that is not text and a path that
// fails isPlainCgiPath() all give no value.
std::optional<QString> AudioStationClient::knownApiPath(const QString& api) const
{
    if (!m_apiInfo)
        return std::nullopt;
    const QJsonValue path = m_apiInfo->value(api).toObject().value(u"path");
    if (!path.isString() || !isPlainCgiPath(path.toString()))
        return std::nullopt;
    return path.toString();
}

// Loads the API map when there is none yet and then answers from it, so later calls cost no
// request. The name is taken by value because the coroutine may be suspended after the caller's
// argument is gone.
QCoro::Task<std::optional<QString>> AudioStationClient::apiPath(QString api)
{
    if (!m_apiInfo) {
        HttpRequest request("GET", QUrl(currentBaseUrl() + u"webapi/query.cgi"_s),
            { { u"api"_s, u"SYNO.API.Info"_s }, { u"version"_s, u"1"_s }, { u"method"_s, u"query"_s },
                { u"query"_s, u"all"_s } });
        request.transferTimeout = transferTimeout;
        // A re-login needs this very map, so a 401 here is not one to renew.
        request.extras = requestExtras(false);
        const HttpResponse response = co_await httpClient()->send(std::move(request));
        const QJsonValue data = AudioStationInterceptor::checkAnswer(response).toObject().value(u"data");
        // Throwing here leaves the map unset, so the next call asks for it again instead of
        // finding every API missing.
        if (!data.isObject()) {
            throw HttpError(MSErrorInfo(MSExceptionType::responseParseError), response.request,
                u"Response parse error"_s, response);
        }
        m_apiInfo = data.toObject();
    }
    const std::optional<QString> path = knownApiPath(api);
    co_return path;
}

// A GET carries its parameters in the address and any other method carries them in a form body.
// newRequest() gets an empty query in the second case, so that nothing is sent twice.
HttpRequest AudioStationClient::apiRequest(const QString& path, const QByteArray& method, const HttpQuery& params)
{
    const bool get = method == "GET";
    HttpRequest request = newRequest(method, u"webapi/"_s + path, get ? params : HttpQuery());
    if (!get)
        request.body = encodeForm(params);
    return request;
}

// The way for API requests other than the map and the login. The result is absent only when the
// API has no usable path; a failed or refused request throws. An accepted answer without a data
// object gives an empty object, which still has a value, and the edit methods count on that to
// report success.
QCoro::Task<std::optional<QJsonObject>> AudioStationClient::call(QString api, QByteArray method, HttpQuery params)
{
    // Checked before the path lookup, so that not even the API map is asked for without a user.
    requireCredential();
    const std::optional<QString> path = co_await apiPath(api);
    if (!path)
        co_return std::nullopt;
    const HttpResponse response = co_await httpClient()->send(apiRequest(*path, method, params));
    // A request repeated after a re-login comes back past the interceptors, so
    // the answer is checked here as well.
    const QJsonObject data = AudioStationInterceptor::checkAnswer(response).toObject().value(u"data").toObject();
    co_return data;
}

// Reads a login answer into the credential. The session id is checked before anything is written,
// so an answer that fails the check leaves the earlier session, cookies and token as they were.
void AudioStationClient::storeLogin(const HttpResponse& response)
{
    ServerCredential& credential = requireCredential();
    const QJsonValue data = AudioStationInterceptor::checkAnswer(response).toObject().value(u"data");
    const QJsonValue sid = data.toObject().value(u"sid");
    if (!sid.isString()) {
        throw HttpError(
            MSErrorInfo(MSExceptionType::responseParseError), response.request, u"Response parse error"_s, response);
    }
    const QJsonValue did = data.toObject().value(u"did");
    const std::optional<QString> newDid = did.isString() ? std::optional<QString>(did.toString()) : std::nullopt;
    if (!credential.audioStationToken) {
        credential.audioStationToken = AudioStationLoginResult { sid.toString(), newDid };
    } else {
        credential.audioStationToken->sid = sid.toString();
        // An answer without a device id keeps the known one, which the next login sends as
        // device_id.
        if (newDid)
            credential.audioStationToken->did = newDid;
    }

    // Only each cookie's name and value travel back; Qt hands several
    // Set-Cookie headers over as one value with a line per cookie.
    QString cookies;
    bool anyCookie = false;
    for (const auto& [name, value] : response.headers) {
        if (name.compare("set-cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& line : value.split('\n')) {
            // Drops the cookie's attributes: "id=1; path=/" becomes "id=1". With a second line
            // "b=2; secure" the stored text is "id=1;b=2;", ready to go out as a cookie header.
            const QByteArray pair = line.split(';').first().trimmed();
            if (pair.isEmpty())
                continue;
            cookies += QString::fromUtf8(pair) + u';';
            anyCookie = true;
        }
    }
    // An answer without cookies keeps the old ones, and the token with them. When cookies do
    // arrive they replace the whole old text and are not merged into it.
    if (anyCookie) {
        credential.cookies = cookies;
        credential.token.reset();
        server().notifyChanged();
    }
}

// The step shared by loginOnce() and authenticate(): it finds the auth path, posts the login body
// and stores the answer. It returns false only when the auth API has no usable path; a refused
// login throws.
QCoro::Task<bool> AudioStationClient::sendLogin(HttpClient* client, bool throughChain)
{
    const ServerCredential& credential = requireCredential();
    const std::optional<QString> path = co_await apiPath(authApi);
    if (!path)
        co_return false;
    HttpRequest request = apiRequest(*path, "POST", formOf(loginBody(credential, kind())));
    // Fresh extras drop whatever apiRequest() set. The type is then named only for the shared
    // client, so a renewal on a plain client carries none.
    request.extras = RequestExtras();
    if (throughChain)
        request.extras.type = kindName;
    const HttpResponse response = co_await client->send(std::move(request));
    storeLogin(response);
    co_return true;
}

// One login attempt through the shared client. The session's end and the connected flag are set
// only after storeLogin() has succeeded, so a failed attempt changes neither.
QCoro::Task<bool> AudioStationClient::loginOnce()
{
    bool ok = false;
    try {
        ok = co_await sendLogin(httpClient(), true);
    } catch (const HttpError& error) {
        // The server hands out a token with its demand for a one-time code; the
        // next login sends it in place of the password, beside the code.
        if (error.is(MSExceptionType::twoFactorRequired)) {
            const QVariant token = error.info()->data;
            ServerCredential& credential = requireCredential();
            // A demand that brings no token clears an older one, so the next login falls back to
            // the password. The error is thrown on in both cases, because the caller has to ask
            // the user for the code.
            credential.token
                = token.isValid() && !token.isNull() ? std::optional<QString>(token.toString()) : std::nullopt;
        }
        throw;
    }
    if (!ok)
        co_return false;
    // Counted from the local clock. ensureConnected() compares it with the same clock to choose
    // between a ping and a new login.
    sessionExpiry = QDateTime::currentDateTime().addSecs(sessionSeconds);
    connected = true;
    co_return true;
}

// Logs in with at most two attempts. A server known only by its QuickConnect ID gets its addresses
// first. If the line then proves unreachable, the addresses are resolved again and the login is
// repeated once.
QCoro::Task<bool> AudioStationClient::login()
{
    const ServerCredential& credential = requireCredential();
    if (!isNullOrEmpty(credential.qcId) && server().hosts.isEmpty()) {
        // A single line found is no line to choose between, but the login
        // itself shows whether it answers.
        const bool resolved = co_await resolveQuickConnect();
        if (!resolved && server().hosts.isEmpty())
            co_return false;
    }
    std::optional<HttpError> failure;
    try {
        co_return co_await loginOnce();
    } catch (const HttpError& error) {
        // The error is copied out because C++ does not allow co_await inside a catch block, and
        // the retry below has to wait for requests.
        failure = error;
    }
    // A refusal by the server, such as a wrong password or a demand for a code, goes straight to
    // the caller; another line would give the same answer.
    if (!failure->lineUnreachable())
        throw *failure;
    connected = false;
    const bool resolved = co_await resolveQuickConnect();
    // The first failure is thrown instead of returning false, so that the caller learns why the
    // line did not answer.
    if (!resolved)
        throw *failure;
    connected = true;
    co_return co_await loginOnce();
}

// Renews the session without touching the connected flag or the session's end. A missing
// credential gives false here, unlike the logic_error of requireCredential().
QCoro::Task<bool> AudioStationClient::authenticate()
{
    if (!activeCredential())
        co_return false;
    // Loaded through the shared client before the plain one exists. sendLogin() asks for the path
    // again and then finds it in the map without a request.
    const std::optional<QString> authPath = co_await apiPath(authApi);
    if (!authPath)
        co_return false;
    // A renewal never passes the interceptor chain, so it cannot start another.
    HttpClient plain(httpClient()->options());
    // The login must be awaited here: the plain client lives in this coroutine and would be gone
    // if the task were handed back unfinished.
    co_return co_await sendLogin(&plain, false);
}

// Has two uses. With a host it only tests that address and changes no state; without one it makes
// sure that the current server can be used, by a login, a ping or a new choice of line.
QCoro::Task<bool> AudioStationClient::ensureConnected(std::optional<QString> host)
{
    const ServerCredential& credential = requireCredential();
    if (host) {
        try {
            co_await httpClient()->send(newRequestAt(*host, "GET", pingPath()));
            co_return true;
        } catch (...) {
            // Any failure, a timeout as much as an HTTP error, means that this address does not
            // answer.
            co_return false;
        }
    }
    // A ping proves only that the server answers, not that it knows the user. Without an address,
    // a stored session or time left in it, a full login runs instead.
    if (server().hosts.isEmpty() || !credential.audioStationToken
        || !sessionValid(sessionExpiry, QDateTime::currentDateTime()))
        co_return co_await login();

    std::optional<HttpError> failure;
    try {
        co_await httpClient()->send(newRequest("GET", pingPath()));
        co_return true;
    } catch (const HttpError& error) {
        failure = error;
    }
    // Only an unreachable line is worth looking for another one. The error was kept in a variable
    // because the search must be awaited outside the catch block.
    if (!failure->lineUnreachable())
        throw *failure;
    connected = false;
    co_return co_await resolveQuickConnect();
}

// Collects the version and the song count. The server record is updated and its listeners told
// only at the end; where the info API is missing, the bare type and scan state are returned and
// nothing is stored.
QCoro::Task<MusicServerInfo> AudioStationClient::getServerInfo()
{
    MusicServerInfo info;
    info.type = u"Audio Station"_s;
    ScanStatus scan;
    scan.scanning = false;
    scan.folderCount = 0;
    info.scanStatus = scan;

    const HttpQuery params { { u"api"_s, infoApi }, { u"version"_s, u"1"_s }, { u"method"_s, u"getinfo"_s } };
    const std::optional<QJsonObject> data = co_await call(infoApi, "GET", params);
    if (!data)
        co_return info;
    const QJsonValue versionText = data->value(u"version_string");
    const QJsonValue version = data->value(u"version");
    // The version comes in one of three forms: ready text, an object of parts, or a plain string.
    // Parts 7, 0 and 5 give "7.0.5". If none fits, the version stays unset.
    if (versionText.isString()) {
        info.serverVersion = versionText.toString();
    } else if (version.isObject()) {
        const QJsonObject parts = version.toObject();
        info.serverVersion = textOf(parts.value(u"major")) + u'.' + textOf(parts.value(u"minor")) + u'.'
            + textOf(parts.value(u"build"));
    } else if (version.isString()) {
        info.serverVersion = version.toString();
    }

    // The count is a nicety: a failure there leaves it unknown.
    try {
        SongListQuery first;
        // One song is enough, since only the total beside the list is read.
        first.pageSize = 1;
        first.sorts = QList<SortOption> { SortOption { Sort::title, false } };
        const std::optional<QJsonObject> songs = co_await songList(first);
        if (songs)
            info.scanStatus->count = totalOf(*songs, u"total");
    } catch (const std::exception& error) {
        qDebug().noquote() << u"failed to load songs: "_s + errorText(error);
    }
    // Stored before the notification, so that a listener reading the record finds the new values.
    server().info = info;
    server().notifyChanged();
    co_return info;
}

// Returns the raw answer, so that getServerInfo() can read the total alone and listSongs() the
// songs as well. Filters that are not set are left out of the request.
QCoro::Task<std::optional<QJsonObject>> AudioStationClient::songList(SongListQuery query)
{
    SortOption sort = firstSort(query.sorts, SortOption { Sort::recentAdd, true });
    // The random flag overrides any order the caller gave. Without either, the newest songs come
    // first.
    if (query.random.value_or(false))
        sort = SortOption { Sort::random, false };
    // Page 3 of 50 songs gives start 100 and end 150, so offset 100 and limit 50. The 64-bit
    // product can't overflow for large pages. With a page size of 0 both are 0, and the limit is
    // left out below.
    const qint64 start = qint64(query.pageSize) * (query.page - 1);
    const qint64 end = qint64(query.pageSize) * query.page;
    HttpQuery params {
        { u"sort_by"_s, sortWord(sort) },
        { u"sort_direction"_s, directionWord(sort) },
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"api"_s, songApi },
        { u"additional"_s, songAdditional },
        { u"version"_s, u"3"_s },
        { u"offset"_s, number(start) },
    };
    if (start < end)
        params.append({ u"limit"_s, number(end - start) });
    if (query.artistId)
        params.append({ u"album_artist"_s, *query.artistId });
    if (query.albumId)
        params.append({ u"album"_s, *query.albumId });
    if (const std::optional<int> filter = ratingFilter(query.starred, query.rating))
        params.append({ u"rating_filter"_s, number(*filter) });
    if (query.keyword)
        params.append({ u"filter"_s, *query.keyword });
    if (query.genreId)
        params.append({ u"genre"_s, *query.genreId });
    co_return co_await call(songApi, "POST", params);
}

QCoro::Task<PagedList<Song>> AudioStationClient::listSongs(SongListQuery query)
{
    // A failure reaches the caller: to a sync, an empty page would look like an
    // emptied library.
    const std::optional<QJsonObject> data = co_await songList(query);
    PagedList<Song> page;
    page.page = query.page;
    page.pageSize = query.pageSize;
    // Stays 0 only where the song API is missing. An answer overwrites it, with an absent total if
    // the server reported none.
    page.total = 0;
    if (data) {
        // Without a total the caller pages on until a short page.
        page.total = totalOf(*data, u"total");
        page.items = readSongs(data->value(u"songs").toArray(), server().id);
    }
    co_return page;
}

// Fetches the album in one request, whatever page is asked for. albumId goes into the "album"
// filter, which is matched by name on this kind.
QCoro::Task<PagedList<Song>> AudioStationClient::listAlbumSongs(QString albumId, int pageSize, int page)
{
    Q_UNUSED(page);
    const HttpQuery params {
        { u"limit"_s, u"100000"_s },
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"api"_s, songApi },
        { u"album"_s, albumId },
        { u"additional"_s, songAdditional },
        { u"version"_s, u"3"_s },
        { u"sort_by"_s, u"title"_s },
        { u"sort_direction"_s, u"ASC"_s },
    };
    const std::optional<QJsonObject> data = co_await call(songApi, "GET", params);
    PagedList<Song> list;
    list.page = 1;
    list.pageSize = pageSize;
    if (data) {
        // An answered list is marked with page size 0, the sign of a whole list in one page;
        // without an answer the caller's size stays.
        list.pageSize = 0;
        list.items = readSongs(data->value(u"songs").toArray(), server().id);
        list.total = totalOf(*data, u"total");
    }
    co_return list;
}

// The answer is a list even for one id. An empty list means that the song is unknown and gives no
// value, as does an entry that can't be read.
QCoro::Task<std::optional<Song>> AudioStationClient::getSong(QString songId)
{
    const HttpQuery params {
        { u"api"_s, songApi },
        { u"method"_s, u"getinfo"_s },
        { u"library"_s, u"all"_s },
        { u"id"_s, songId },
        { u"additional"_s, songAdditional },
        { u"version"_s, u"3"_s },
    };
    const std::optional<QJsonObject> data = co_await call(songApi, "GET", params);
    if (!data)
        co_return std::nullopt;
    const QJsonArray songs = data->value(u"songs").toArray();
    if (songs.isEmpty())
        co_return std::nullopt;
    // Wrapping the entry in an array of one sends it through the same reader as the lists.
    const QList<Song> first = readSongs(QJsonArray { songs.at(0) }, server().id);
    if (first.isEmpty())
        co_return std::nullopt;
    co_return first.first();
}

// Asks for one page of albums in the first order given. A request that yields nothing, by order or
// by missing API, reports page 1 whatever page was asked for.
QCoro::Task<PagedList<Album>> AudioStationClient::listAlbums(AlbumListQuery query)
{
    requireCredential();
    PagedList<Album> list;
    list.page = query.page;
    list.pageSize = query.pageSize;
    const QList<SortOption> sorts = query.sorts.value_or(QList<SortOption> { SortOption { Sort::recentAdd, true } });
    // The server keeps no play history of albums.
    const bool byPlays = std::any_of(sorts.begin(), sorts.end(),
        [](const SortOption& sort) { return sort.sort == Sort::recentPlay || sort.sort == Sort::oftenPlay; });
    // A play order anywhere in the list, not just in first place, gives an empty page without a
    // request. Passing it on would sort by name, the fallback of sortWordOf(), and show albums in
    // an order nobody asked for.
    if (byPlays) {
        list.page = 1;
        co_return list;
    }
    const SortOption sort = firstSort(sorts, SortOption { Sort::recentAdd, true });
    HttpQuery params {
        { u"sort_by"_s, sortWord(sort) },
        { u"sort_direction"_s, directionWord(sort) },
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"api"_s, albumApi },
        { u"additional"_s, u"avg_rating"_s },
        { u"version"_s, u"3"_s },
        { u"offset"_s, number(qint64(query.pageSize) * (query.page - 1)) },
    };
    // A page size of 0 makes the offset 0 as well, so leaving the limit out asks for the list from
    // its start without a bound.
    if (query.pageSize > 0)
        params.append({ u"limit"_s, number(query.pageSize) });
    if (query.artistId)
        params.append({ u"artist"_s, *query.artistId });
    if (query.keyword)
        params.append({ u"filter"_s, *query.keyword });
    if (query.genreId)
        params.append({ u"genre"_s, *query.genreId });
    const std::optional<QJsonObject> data = co_await call(albumApi, "POST", params);
    if (!data) {
        list.page = 1;
        co_return list;
    }
    const QString serverId = server().id;
    list.items = readEach(data->value(u"albums").toArray(),
        [&](const QJsonObject& album) { return albumFromAudioStation(album, serverId); });
    list.total = totalOf(*data, u"total");
    co_return list;
}

// Sends the id as the keyword filter and asks for one album, so the result is the first album that
// the filter lets through.
QCoro::Task<std::optional<Album>> AudioStationClient::getAlbum(QString albumId)
{
    AlbumListQuery query;
    query.pageSize = 1;
    query.keyword = albumId;
    const PagedList<Album> page = co_await listAlbums(query);
    if (page.items.isEmpty())
        co_return std::nullopt;
    co_return page.items.first();
}

// Asks one of two interfaces and reads both answers the same way, since each holds its artists
// under the same key. Both are sorted by name on the server.
QCoro::Task<PagedList<Artist>> AudioStationClient::artistPage(ArtistListQuery query)
{
    PagedList<Artist> list;
    list.page = query.page;
    list.pageSize = query.pageSize;
    const QString offset = number(qint64(query.pageSize) * (query.page - 1));
    // Without filters the search interface lists every artist, with a total of
    // its own.
    const bool plain = !query.keyword && !query.starred && !query.rating && !query.genreId;
    HttpQuery params;
    QString api;
    if (plain) {
        api = searchApi;
        params = {
            { u"offset"_s, offset },
            { u"method"_s, u"list"_s },
            { u"library"_s, u"all"_s },
            { u"api"_s, searchApi },
            { u"keyword"_s, QString() },
            { u"version"_s, u"1"_s },
            { u"sort_by"_s, u"title"_s },
            { u"sort_direction"_s, u"ASC"_s },
        };
        if (query.pageSize > 0)
            params.append({ u"limit"_s, number(query.pageSize) });
    } else {
        api = artistApi;
        params = {
            { u"offset"_s, offset },
            { u"sort_by"_s, u"name"_s },
            { u"sort_direction"_s, u"ASC"_s },
            { u"method"_s, u"list"_s },
            { u"library"_s, u"all"_s },
            { u"api"_s, artistApi },
            { u"additional"_s, u"avg_rating"_s },
            { u"version"_s, u"3"_s },
        };
        if (query.pageSize > 0)
            params.append({ u"limit"_s, number(query.pageSize) });
        if (query.keyword)
            params.append({ u"filter"_s, *query.keyword });
        if (query.genreId)
            params.append({ u"genre"_s, *query.genreId });
    }
    const std::optional<QJsonObject> data = co_await call(api, "POST", params);
    if (!data) {
        list.page = 1;
        co_return list;
    }
    const QString serverId = server().id;
    list.items = readEach(data->value(u"artists").toArray(),
        [&](const QJsonObject& artist) { return artistFromAudioStation(artist, serverId); });
    // The search interface covers songs, albums and artists in one answer, so its count of artists
    // has its own key. Reading "total" there would not give the number of artists.
    list.total = totalOf(*data, plain ? u"artistTotal" : u"total");
    co_return list;
}

QCoro::Task<PagedList<Artist>> AudioStationClient::listArtists(ArtistListQuery query)
{
    co_return co_await artistPage(std::move(query));
}

// The id is a name on this kind, and the keyword filter may also return longer names, so the
// candidates are scored by how much longer they are. For "Echo", the names "Echoes" and "Echo"
// score 2 and 0, and the second is taken.
QCoro::Task<std::optional<Artist>> AudioStationClient::getArtistDetail(QString artistId)
{
    ArtistListQuery query;
    query.keyword = artistId;
    const PagedList<Artist> page = co_await artistPage(query);
    if (page.items.isEmpty())
        co_return std::nullopt;
    // The closest name that contains the one asked for; the first on a tie, and
    // the first of all when none contains it.
    qsizetype best = 0;
    // The same number marks a name that does not contain the one asked for. As only a lower score
    // replaces the best, such names never win and the first artist stays chosen when all of them
    // miss.
    qsizetype bestScore = 99999;
    for (qsizetype i = 0; i < page.items.size(); ++i) {
        const QString& name = page.items.at(i).name;
        const qsizetype score = !name.isEmpty() && name.contains(artistId, Qt::CaseSensitive)
            ? std::abs(name.size() - artistId.size())
            : 99999;
        if (score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    co_return page.items.at(best);
}

// Reads the genres, drops repeated names and sorts by the key that stands for each name in the
// alphabet, which the server's own name order need not follow.
QCoro::Task<QList<Genre>> AudioStationClient::listGenres()
{
    const HttpQuery params {
        { u"version"_s, u"3"_s },
        { u"api"_s, genreApi },
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"offset"_s, u"0"_s },
        { u"sort_by"_s, u"name"_s },
        { u"sort_direction"_s, u"ASC"_s },
    };
    const std::optional<QJsonObject> data = co_await call(genreApi, "POST", params);
    QList<Genre> genres;
    if (!data)
        co_return genres;
    QSet<QString> seen;
    for (const QJsonValue& entry : data->value(u"genres").toArray()) {
        const QJsonValue name = entry.toObject().value(u"name");
        // The name also becomes the genre's id, so a second entry with the same name would put two
        // genres with one id into the list.
        if (!name.isString() || seen.contains(name.toString()))
            continue;
        seen.insert(name.toString());
        Genre genre(kindName, server().id, defaultSectionId());
        genre.id = name.toString();
        genre.name = name.toString();
        genres.append(genreSortKeys(genre));
    }
    // A stable sort keeps the server's order between genres whose keys are equal.
    std::stable_sort(
        genres.begin(), genres.end(), [](const Genre& a, const Genre& b) { return a.nameAlpha < b.nameAlpha; });
    co_return genres;
}

// Lists one level of the folder tree, with subfolders and songs mixed in the server's order. An
// empty parentId asks for the top level and is left out of the request.
QCoro::Task<PagedList<FolderEntry>> AudioStationClient::listFolders(int page, QString parentId, int pageSize)
{
    HttpQuery params {
        { u"limit"_s, number(pageSize) },
        { u"offset"_s, number(qint64(pageSize) * (page - 1)) },
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"api"_s, folderApi },
        { u"version"_s, u"2"_s },
        { u"additional"_s, songAdditional },
        { u"sort_by"_s, u"song_rating"_s },
        { u"sort_direction"_s, u"ASC"_s },
    };
    const bool topLevel = parentId.isEmpty();
    if (!topLevel)
        params.append({ u"id"_s, parentId });
    const std::optional<QJsonObject> data = co_await call(folderApi, "POST", params);
    PagedList<FolderEntry> list;
    list.page = page;
    list.pageSize = pageSize;
    if (!data) {
        list.page = 1;
        co_return list;
    }
    const QString serverId = server().id;
    int filePosition = 0;
    // Two counters run here. filePosition counts only files and becomes the song's position; index
    // counts every entry and names it in the log. For a folder followed by two files, the songs
    // get positions 0 and 1 at indexes 1 and 2.
    qsizetype index = 0;
    for (const QJsonValue& value : data->value(u"items").toArray()) {
        const QJsonObject item = value.toObject();
        const QString type = item.value(u"type").toString();
        // The try block wraps a single entry, so one that can't be read is logged and skipped
        // while the rest of the folder still shows. Entries of another type are passed over
        // without a log line.
        try {
            if (type == u"folder") {
                const QJsonValue personal = item.value(u"is_personal");
                if (!personal.isBool())
                    throw EntityReadError(u"folder without is_personal"_s);
                ServerFolder folder(kindName, serverId, defaultSectionId());
                folder.id = item.value(u"id").toString();
                folder.path = item.value(u"path").toString();
                folder.title = item.value(u"title").toString();
                // The user's own music folder, at the top only.
                if (personal.toBool() && topLevel)
                    folder.title += u" (home)"_s;
                list.items.append(FolderEntry { folder });
            } else if (type == u"file") {
                // The counter moves on before the song is read, so a file that fails to read still
                // uses up its position.
                const int position = filePosition++;
                list.items.append(FolderEntry { songFromAudioStation(item, position, serverId) });
            }
        } catch (const EntityReadError& error) {
            entity_detail::logSkippedItem(index, error.message());
        }
        ++index;
    }
    list.total = totalOf(*data, u"total");
    co_return list;
}

// One request returns songs, albums and artists together, from the start and with a limit of 500.
// The options are ignored, so callers get no paging here.
QCoro::Task<ServerSearchResult> AudioStationClient::searchAll(QString keyword, SearchOptions options)
{
    Q_UNUSED(options);
    const HttpQuery params {
        { u"limit"_s, u"500"_s },
        { u"offset"_s, u"0"_s },
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"api"_s, searchApi },
        { u"keyword"_s, keyword },
        { u"version"_s, u"1"_s },
        { u"sort_by"_s, u"title"_s },
        { u"sort_direction"_s, u"ASC"_s },
        { u"additional"_s, songAdditional },
    };
    const std::optional<QJsonObject> data = co_await call(searchApi, "POST", params);
    ServerSearchResult result;
    if (!data)
        co_return result;
    const QString serverId = server().id;
    result.songs = readSongs(data->value(u"songs").toArray(), serverId);
    result.albums = readEach(data->value(u"albums").toArray(),
        [&](const QJsonObject& album) { return albumFromAudioStation(album, serverId); });
    result.artists = readEach(data->value(u"artists").toArray(),
        [&](const QJsonObject& artist) { return artistFromAudioStation(artist, serverId); });
    co_return result;
}

// Rates a song; the song id is the only part of the target that is read, and without one nothing
// is sent. Favourites go through here too, as ratings of 5 and 0, the same values that
// ratingFilter() looks for.
QCoro::Task<bool> AudioStationClient::rateItem(int rating, ItemTarget target)
{
    requireCredential();
    if (!target.id || target.id->isEmpty())
        co_return false;
    const HttpQuery params {
        { u"api"_s, songApi },
        { u"method"_s, u"setrating"_s },
        { u"id"_s, *target.id },
        { u"rating"_s, number(rating) },
        { u"version"_s, u"3"_s },
    };
    const std::optional<QJsonObject> data = co_await call(songApi, "POST", params);
    // Any accepted answer counts, even one without data. False means that the song API is missing,
    // while a refusal by the server throws.
    co_return data.has_value();
}

QCoro::Task<bool> AudioStationClient::addFavorite(ItemTarget target)
{
    // Only the song id is carried over, so an album or artist in the target is not rated. A target
    // without a song id ends in false.
    const ItemTarget song { target.id, std::nullopt, std::nullopt };
    co_return co_await rateItem(5, song);
}

QCoro::Task<bool> AudioStationClient::removeFavorite(ItemTarget target)
{
    const ItemTarget song { target.id, std::nullopt, std::nullopt };
    co_return co_await rateItem(0, song);
}

// Reads the playlists from the first one on; a page size of 0 leaves the limit out. The entries
// are read with the current user's name as their owner.
QCoro::Task<PagedList<Playlist>> AudioStationClient::listPlaylists(int pageSize)
{
    HttpQuery params {
        { u"api"_s, playlistApi },
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"offset"_s, u"0"_s },
        { u"version"_s, u"2"_s },
    };
    if (pageSize > 0)
        params.append({ u"limit"_s, number(pageSize) });
    const std::optional<QJsonObject> data = co_await call(playlistApi, "GET", params);
    PagedList<Playlist> list;
    list.page = 1;
    list.pageSize = pageSize;
    if (!data)
        co_return list;
    const QString serverId = server().id;
    const QString owner = requireCredential().username;
    list.items = readEach(data->value(u"playlists").toArray(),
        [&](const QJsonObject& playlist) { return playlistFromAudioStation(playlist, serverId, owner); });
    list.total = totalOf(*data, u"total");
    co_return list;
}

// Shared by the three readers of one playlist. Limit and offset count the songs inside the
// playlist, not playlists, so the same request serves for its details, a page of songs or a span
// to check.
HttpQuery AudioStationClient::playlistInfoParams(const QString& playlistId, int limit, int offset) const
{
    return {
        { u"method"_s, u"getinfo"_s },
        { u"library"_s, u"all"_s },
        { u"api"_s, playlistApi },
        { u"id"_s, playlistId },
        { u"additional"_s, playlistAdditional },
        { u"version"_s, u"2"_s },
        { u"sort_direction"_s, u"ASC"_s },
        { u"limit"_s, number(limit) },
        { u"offset"_s, number(offset) },
    };
}

QCoro::Task<std::optional<Playlist>> AudioStationClient::getPlaylist(QString playlistId)
{
    // One song is asked for because only the playlist's own fields are read here.
    const std::optional<QJsonObject> data = co_await call(playlistApi, "GET", playlistInfoParams(playlistId, 1, 0));
    if (!data)
        co_return std::nullopt;
    const QJsonArray playlists = data->value(u"playlists").toArray();
    if (playlists.isEmpty())
        co_return std::nullopt;
    const QString serverId = server().id;
    const QString owner = requireCredential().username;
    const QList<Playlist> first = readEach(QJsonArray { playlists.at(0) },
        [&](const QJsonObject& playlist) { return playlistFromAudioStation(playlist, serverId, owner); });
    if (first.isEmpty())
        co_return std::nullopt;
    co_return first.first();
}

// The songs sit in the "additional" part of the one playlist in the answer, together with their
// own total. The sorts are ignored and the songs keep the playlist's order, which removal by
// position depends on.
QCoro::Task<PagedList<Song>> AudioStationClient::listPlaylistSongs(
    QString playlistId, int page, int pageSize, std::optional<QList<SortOption>> sorts)
{
    Q_UNUSED(sorts);
    const int offset = pageSize * (page - 1);
    const std::optional<QJsonObject> data
        = co_await call(playlistApi, "GET", playlistInfoParams(playlistId, pageSize, offset));
    PagedList<Song> list;
    list.page = page;
    list.pageSize = pageSize;
    if (!data)
        co_return list;
    const QJsonArray playlists = data->value(u"playlists").toArray();
    if (playlists.isEmpty())
        co_return list;
    const QJsonObject additional = playlists.at(0).toObject().value(u"additional").toObject();
    const QString serverId = server().id;
    // An entry is removed by its position in the whole playlist.
    list.items = readEach(additional.value(u"songs").toArray(), [&](const QJsonObject& entry, int position) {
        Song song = songFromAudioStation(entry, position, serverId);
        // Page 3 of 100 songs starts at offset 200, so the entry at position 4 gets removeId
        // "204". A position within the page alone would point updatePlaylist() at a song near the
        // start of the playlist.
        song.removeId = number(qint64(offset) + position);
        return song;
    });
    list.total = totalOf(additional, u"songs_total");
    co_return list;
}

// Reads the ids that fill a range of a playlist now, for the check in updatePlaylist(). Absent
// means no playlist API and empty means no such playlist or range; both make the caller refuse the
// removal.
QCoro::Task<std::optional<QStringList>> AudioStationClient::playlistSpan(QString playlistId, int offset, int count)
{
    const std::optional<QJsonObject> data
        = co_await call(playlistApi, "GET", playlistInfoParams(playlistId, count, offset));
    if (!data)
        co_return std::nullopt;
    QStringList ids;
    const QJsonArray playlists = data->value(u"playlists").toArray();
    if (playlists.isEmpty())
        co_return ids;
    const QJsonObject additional = playlists.at(0).toObject().value(u"additional").toObject();
    // The raw ids are taken without building songs, so an entry that could not be read as a song
    // still counts towards the length that is compared.
    for (const QJsonValue& entry : additional.value(u"songs").toArray())
        ids.append(entry.toObject().value(u"id").toString());
    co_return ids;
}

// Makes the playlist in the user's personal library and returns its id. An answer without a text
// id gives no value, since callers could not address the new playlist.
QCoro::Task<std::optional<QString>> AudioStationClient::createPlaylist(QString name)
{
    const HttpQuery params {
        { u"api"_s, playlistApi },
        { u"method"_s, u"create"_s },
        { u"name"_s, name },
        { u"library"_s, u"personal"_s },
        { u"version"_s, u"2"_s },
    };
    const std::optional<QJsonObject> data = co_await call(playlistApi, "POST", params);
    if (!data)
        co_return std::nullopt;
    const QJsonValue id = data->value(u"id");
    if (!id.isString())
        co_return std::nullopt;
    co_return id.toString();
}

// Does one thing per call: a removal if a range is given, else an addition if songs are given,
// else a rename. For a removal, removeIndexes holds offset and count, and addSongIds holds the
// songs of that range that are to stay.
QCoro::Task<bool> AudioStationClient::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    requireCredential();
    HttpQuery params;
    if (!update.removeIndexes.isEmpty()) {
        bool offsetOk = false;
        bool countOk = false;
        const int offset = update.removeIndexes.value(0).toInt(&offsetOk);
        const int count = update.removeIndexes.value(1).toInt(&countOk);
        // A missing second entry reads as empty text and fails the conversion, so an incomplete
        // range is refused before any request is sent.
        if (!offsetOk || !countOk || offset < 0 || count < 1) {
            logWarning(u"歌单移除范围无效: "_s + update.removeIndexes.join(u','));
            co_return false;
        }
        // The rewrite replaces whatever fills the span now; a playlist changed
        // since the caller read it would lose other songs.
        const std::optional<QStringList> span = co_await playlistSpan(playlistId, offset, count);
        if (!span)
            co_return false;
        // The range must still have its full length, so one that now runs past the end is refused.
        // With an expected span the ids must match exactly. Without one, the songs to keep must
        // appear in order: keeping [a, c] fits a span [a, b, c], while [a, d] means that the
        // playlist has changed.
        const bool same = span->size() == count
            && (update.expectedSpan.isEmpty() ? isSubsequence(update.addSongIds, *span) : *span == update.expectedSpan);
        if (!same) {
            logWarning(u"歌单内容已在服务端变化，未移除歌曲: "_s + playlistId);
            co_return false;
        }
        // The server has no call here that only removes: the range is overwritten with the songs
        // that stay. With offset 3, limit 3 and songs a and c, the three entries from position 3
        // become two.
        params = {
            { u"api"_s, playlistApi },
            { u"method"_s, u"updatesongs"_s },
            { u"offset"_s, update.removeIndexes.at(0) },
            { u"limit"_s, update.removeIndexes.at(1) },
            { u"id"_s, playlistId },
            { u"songs"_s, update.addSongIds.join(u',') },
            { u"version"_s, u"2"_s },
        };
    } else if (!update.addSongIds.isEmpty()) {
        // Nothing existing is replaced, so no span has to be read and compared first.
        params = {
            { u"api"_s, playlistApi },
            { u"method"_s, u"updatesongs"_s },
            { u"offset"_s, u"-1"_s },
            { u"limit"_s, u"0"_s },
            { u"id"_s, playlistId },
            { u"songs"_s, update.addSongIds.join(u',') },
            { u"version"_s, u"2"_s },
        };
    } else {
        // Reached only when no songs change; a new name passed together with songs is not sent.
        params = {
            { u"api"_s, playlistApi },
            { u"method"_s, u"rename"_s },
            { u"id"_s, playlistId },
            { u"new_name"_s, update.name.value_or(QString()) },
            { u"version"_s, u"2"_s },
        };
    }
    const std::optional<QJsonObject> data = co_await call(playlistApi, "POST", params);
    co_return data.has_value();
}

QCoro::Task<bool> AudioStationClient::deletePlaylist(QString playlistId)
{
    const HttpQuery params {
        { u"api"_s, playlistApi },
        { u"method"_s, u"delete"_s },
        { u"version"_s, u"2"_s },
        { u"id"_s, playlistId },
    };
    const std::optional<QJsonObject> data = co_await call(playlistApi, "POST", params);
    co_return data.has_value();
}

// Asks for the song's own lyric first and returns it alone if there is one, marked with a fixed
// source name. Only without one is the plugin search run, which can give several candidates. A
// failure of the first request reaches the caller.
QCoro::Task<QList<LyricsInfo>> AudioStationClient::listLyricCandidates(LyricQuery query)
{
    QList<LyricsInfo> found;
    const HttpQuery params {
        { u"api"_s, lyricsApi },
        { u"method"_s, u"getlyrics"_s },
        { u"id"_s, query.songId },
        { u"version"_s, u"2"_s },
    };
    const std::optional<QJsonObject> data = co_await call(lyricsApi, "POST", params);
    if (!data)
        co_return found;
    const QJsonValue own = data->value(u"lyrics");
    if (own.isString() && !isNullOrEmpty(own.toString())) {
        found.append(LyricsInfo { query.title, query.artist, query.songId, u"AudioStation API"_s, own.toString() });
        co_return found;
    }

    // The song holds none: the server's lyric plugins may know one.
    try {
        const HttpQuery search {
            { u"api"_s, lyricsSearchApi },
            { u"method"_s, u"searchlyrics"_s },
            { u"title"_s, query.title },
            { u"artist"_s, query.artist },
            { u"limit"_s, number(query.limit) },
            { u"additional"_s, u"full_lyrics"_s },
            { u"version"_s, u"2"_s },
        };
        const std::optional<QJsonObject> results = co_await call(lyricsSearchApi, "POST", search);
        if (results) {
            QSet<QString> seen;
            for (const QJsonValue& value : results->value(u"lyrics").toArray()) {
                const QJsonObject entry = value.toObject();
                const QString id = textOf(entry.value(u"id"));
                // textOf() makes the ids comparable, so 12 and "12" count as the same candidate
                // and the first one is kept.
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                found.append(LyricsInfo { entry.value(u"title").toString(), entry.value(u"artist").toString(), id,
                    entry.value(u"plugin").toString(),
                    entry.value(u"additional").toObject().value(u"full_lyrics").toString() });
            }
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << u"failed to search lyrics: "_s + errorText(error);
        // Drops candidates read before the failure, so that a broken search gives an empty list
        // and not a partial one.
        found.clear();
    }
    co_return found;
}

// Builds the address without sending anything. The session id comes last, behind "&_sid=", the key
// that the kind's record names as changing with each login, so a stream can be known again without
// it.
QString AudioStationClient::streamUrl(
    QString songId, AudioFormat format, std::optional<QString> path, AudioQuality quality)
{
    Q_UNUSED(format);
    Q_UNUSED(path);
    const QString sid = encodeUrlPart(sessionId());
    // The login loads the API map before any stream is asked for; the usual
    // place stands in should it not have.
    const QString cgi = knownApiPath(streamApi).value_or(u"AudioStation/stream.cgi"_s);
    const QString base = currentBaseUrl() + u"webapi/"_s + cgi;
    const QString id = encodeUrlPart(songId);
    // Only original quality of a song whose id lacks "_v_" gets the file as it is. Otherwise a
    // transcoded stream is asked for, with "000" appended to turn kilobits into bits: a rate of
    // 128 becomes 128000.
    if (quality == AudioQuality::origin && !songId.contains(u"_v_"_s))
        return base + u"?api=SYNO.AudioStation.Stream&version=2&method=stream&id="_s + id + u"&_sid="_s + sid;
    // Video entries only play transcoded, and always as MP3.
    return base + u"/0.mp3?api=SYNO.AudioStation.Stream&version=2&method=transcode&format=mp3&bitrate="_s
        + number(transcodeBitRate(quality)) + u"000&id="_s + id + u"&_sid="_s + sid;
}

// Gives one address per request: albums and artists are found by name and songs by id. The names
// are encoded so that an "&" in a title can't end the parameter early.
QStringList AudioStationClient::coverUrls(QString id, QString album, QString artist, QString secondId, CoverType type)
{
    Q_UNUSED(secondId);
    const QString sid = encodeUrlPart(sessionId());
    const QString cgi = knownApiPath(coverApi).value_or(u"AudioStation/cover.cgi"_s);
    const QString base = currentBaseUrl() + u"webapi/"_s + cgi + u"?api=SYNO.AudioStation.Cover&method="_s;
    switch (type) {
    case CoverType::album:
        return { base + u"getcover&version=1&library=all&album_name="_s + uriComponent(album) + u"&album_artist_name="_s
            + uriComponent(artist) + u"&_sid="_s + sid };
    case CoverType::artist:
        return { base + u"getcover&version=1&library=all&artist_name="_s + uriComponent(artist) + u"&_sid="_s + sid };
    case CoverType::song:
        // Songs take the address after the switch, which also leaves the function with a result
        // for any value that the cases above do not return.
        break;
    }
    return { base + u"getsongcover&version=1&library=all&id="_s + uriComponent(id) + u"&_sid="_s + sid };
}
