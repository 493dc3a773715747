#pragma once

#include "servers/emby/MediaBrowserClient.h"

// The client of a Jellyfin server. It has no folder listing of its own.
class JellyfinClient : public MediaBrowserClient
{
    Q_OBJECT
public:
    JellyfinClient(ServerConfig& server, HttpClient* httpClient);

    static const MediaBrowserDialect& jellyfinDialect();

    QCoro::Task<PagedList<Playlist>> listPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    // Fails with the HTTP error when the song has no lyrics.
    QCoro::Task<QList<LyricsInfo>> listLyricCandidates(LyricQuery query) override;
    QStringList coverUrls(
        QString id, QString album, QString artist, QString secondId, CoverType type = CoverType::song) override;

protected:
    HttpRequest libraryViewsRequest() override;
    QString datePlayedText(qint64 timeMs) const override;
    // From 10.9 on, read from the version the server last reported.
    bool namesUserInQuery() const override;
    // Learns the server's version, so that the first calls already take its routes.
    QCoro::Task<void> afterLogin() override;
};
