#pragma once

#include "servers/emby/MediaBrowserClient.h"

// The client of an Emby server.
class EmbyClient : public MediaBrowserClient, public FolderBrowser
{
    Q_OBJECT
public:
    EmbyClient(ServerConfig& server, HttpClient* httpClient);

    static const MediaBrowserDialect& embyDialect();

    QCoro::Task<PagedList<Playlist>> listPlaylists(int pageSize = 20) override;
    QCoro::Task<std::optional<QString>> createPlaylist(QString name) override;
    // The server's lyrics are the song's "lrc" subtitle stream, named by the
    // song's media source id and the stream index ("<source>,<index>").
    QCoro::Task<QList<LyricsInfo>> listLyricCandidates(LyricQuery query) override;
    QStringList coverUrls(
        QString id, QString album, QString artist, QString secondId, CoverType type = CoverType::song) override;
    QCoro::Task<PagedList<FolderEntry>> listFolders(int page, QString parentId, int pageSize) override;

protected:
    HttpRequest libraryViewsRequest() override;
    QString datePlayedText(qint64 timeMs) const override;

private:
    // The device identity and token as query keys, for the lyric stream.
    HttpQuery identityQuery() const;
};
