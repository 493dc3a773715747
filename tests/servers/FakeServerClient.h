#pragma once

#include "model/ServerConfig.h"
#include "model/ServerCredential.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/http/MSError.h"

#include <QJsonObject>

#include <chrono>

using namespace Qt::StringLiterals;

// A client of a MediaBrowser-like server that keeps a session: it logs in at
// "Users/AuthenticateByName" (the answer's "AccessToken" becomes the token the
// identity header carries), pings "System/Ping" and reads "System/Info". It
// uses the base's request building, host choice and connection check as every
// kind does; its other operations are not part of these tests.
class FakeServerClient : public MusicServerClient
{
public:
    FakeServerClient(ServerConfig& server, HttpClient* http)
        : MusicServerClient(server, http, serverKind(MusicServerType::emby))
    {
    }

    // Goes up before the request is sent, so a getServerInfo call that fails is counted too.
    int infoCalls = 0;

    // The kind the fake plays; a test switches it with setKind.
    void setKind(MusicServerType kind) { MusicServerClient::setKind(serverKind(kind)); }

    QCoro::Task<bool> ensureConnected(std::optional<QString> host = std::nullopt) override
    {
        co_return co_await sharedEnsureConnected(std::move(host));
    }

    // Hands one sign-in attempt to the base as a callable, so that the host search decides when to
    // run it. The callable captures this, so the client must outlive the task.
    QCoro::Task<bool> login() override
    {
        // httpClient() is asked for inside the lambda, at each attempt, and not once up front.
        std::function<QCoro::Task<bool>()> attempt = [this]() { return loginOnce(*httpClient()); };
        co_return co_await loginWithHostSearch(std::move(attempt));
    }

    QCoro::Task<bool> authenticate() override
    {
        // loginOnce writes the token through this pointer without a check, so with no credential
        // the method answers false before sending anything.
        if (!activeCredential())
            co_return false;
        // A separate client with only a connect time-out, to which no interceptor is added. It
        // lives in the coroutine frame and so outlasts the awaited loginOnce, which holds it by
        // reference.
        HttpClient plain(HttpClientOptions { MusicService::connectTimeout });
        co_return co_await loginOnce(plain);
    }

    // Stores the info in the server config as well as returning it. If send throws, the stored
    // info stays as it was; an answer without a "Version" string gives an empty version.
    QCoro::Task<MusicServerInfo> getServerInfo() override
    {
        ++infoCalls;
        const HttpResponse response = co_await send(newRequest("GET", u"System/Info"_s));
        MusicServerInfo info;
        info.serverVersion = response.json().toObject().value(u"Version"_s).toString();
        server().info = info;
        co_return info;
    }

    // One API call, the way every kind makes one.
    QCoro::Task<HttpResponse> items(QString id = u"1"_s, bool refreshable = true)
    {
        // The id is encoded as one path segment, so a slash or question mark inside it can't
        // change which path is asked for.
        HttpRequest request = newRequest("GET", u"Items/"_s + encodeUrlPart(id), {}, refreshable);
        co_return co_await send(std::move(request));
    }

    // The unsupported operations contain no co_return and so are plain functions, not coroutines:
    // the exception leaves the call itself, before there is a task to await.
    QCoro::Task<PagedList<Song>> listSongs(SongListQuery) override { throw UnsupportedOperation(u"listSongs"_s); }
    QCoro::Task<PagedList<Album>> listAlbums(AlbumListQuery) override { throw UnsupportedOperation(u"listAlbums"_s); }
    QCoro::Task<PagedList<Artist>> listArtists(ArtistListQuery) override
    {
        throw UnsupportedOperation(u"listArtists"_s);
    }
    QCoro::Task<PagedList<Song>> listAlbumSongs(QString, int, int) override
    {
        throw UnsupportedOperation(u"listAlbumSongs"_s);
    }
    QCoro::Task<PagedList<Playlist>> listPlaylists(int) override { throw UnsupportedOperation(u"listPlaylists"_s); }
    QCoro::Task<std::optional<Playlist>> getPlaylist(QString) override { throw UnsupportedOperation(u"getPlaylist"_s); }
    QCoro::Task<PagedList<Song>> listPlaylistSongs(QString, int, int, std::optional<QList<SortOption>>) override
    {
        throw UnsupportedOperation(u"listPlaylistSongs"_s);
    }
    QCoro::Task<std::optional<QString>> createPlaylist(QString) override
    {
        throw UnsupportedOperation(u"createPlaylist"_s);
    }
    QCoro::Task<bool> updatePlaylist(QString, PlaylistUpdate) override
    {
        throw UnsupportedOperation(u"updatePlaylist"_s);
    }
    QCoro::Task<bool> deletePlaylist(QString) override { throw UnsupportedOperation(u"deletePlaylist"_s); }
    QCoro::Task<std::optional<Song>> getSong(QString) override { throw UnsupportedOperation(u"getSong"_s); }
    QCoro::Task<std::optional<Album>> getAlbum(QString) override { throw UnsupportedOperation(u"getAlbum"_s); }
    QCoro::Task<std::optional<Artist>> getArtistDetail(QString) override
    {
        throw UnsupportedOperation(u"getArtistDetail"_s);
    }
    QCoro::Task<QList<Genre>> listGenres() override { throw UnsupportedOperation(u"listGenres"_s); }
    QCoro::Task<ServerSearchResult> searchAll(QString, SearchOptions) override
    {
        throw UnsupportedOperation(u"searchAll"_s);
    }
    QCoro::Task<bool> addFavorite(ItemTarget) override { throw UnsupportedOperation(u"addFavorite"_s); }
    QCoro::Task<bool> removeFavorite(ItemTarget) override { throw UnsupportedOperation(u"removeFavorite"_s); }
    QCoro::Task<QList<LyricsInfo>> listLyricCandidates(LyricQuery) override
    {
        throw UnsupportedOperation(u"listLyricCandidates"_s);
    }
    // Joins the parts as they are, so the base URL has to end in a slash: id 7 gives the base
    // followed by "Audio/7/stream". The other arguments have no effect, and no token is added.
    QString streamUrl(QString songId, AudioFormat, std::optional<QString>, AudioQuality) override
    {
        return currentBaseUrl() + u"Audio/"_s + encodeUrlPart(songId) + u"/stream"_s;
    }
    QStringList coverUrls(QString, QString, QString, QString, CoverType) override { return {}; }

protected:
    QString pingPath() const override { return u"System/Ping"_s; }
    // The token also travels in the query, as some kinds send it.
    HttpQuery credentialQuery() const override
    {
        const ServerCredential* credential = activeCredential();
        if (!credential || !credential->token)
            return {};
        return { { u"api_key"_s, *credential->token } };
    }
    // Must list the key that credentialQuery adds; change the two together.
    QStringList credentialQueryKeys() const override { return { u"api_key"_s }; }
    // Needs both things loginOnce writes: a credential that has a token but no expiry is not yet a
    // session.
    bool hasSession() const override
    {
        const ServerCredential* credential = activeCredential();
        return credential && credential->token && sessionExpiry;
    }

private:
    QCoro::Task<HttpResponse> send(HttpRequest request) { co_return co_await httpClient()->send(std::move(request)); }

    // Signs in through the client the caller picks, which must stay alive until the task ends. An
    // active credential has to exist by the time the answer arrives.
    QCoro::Task<bool> loginOnce(HttpClient& through)
    {
        HttpRequest request = newRequest("POST", u"Users/AuthenticateByName"_s);
        request.setHeader("content-type", "application/json");
        const HttpResponse response = co_await through.send(std::move(request));
        const QString token = response.json().toObject().value(u"AccessToken"_s).toString();
        // A body that isn't JSON, a missing "AccessToken" and one that isn't a string each end up
        // as an empty string here. Returning now leaves an earlier session untouched.
        if (token.isEmpty())
            co_return false;
        activeCredential()->token = token;
        // The session counts as valid for 1800 seconds, which is 30 minutes, whatever the server
        // says.
        sessionExpiry = QDateTime::currentDateTime().addSecs(1800);
        connected = true;
        co_return true;
    }
};
