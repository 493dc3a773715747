#pragma once

#include "home/HomeViewModel.h"
#include "shell/AppViewModels.h"
#include "shell/RowListModel.h"
#include "tv/Tv.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class LibraryPlaylist;
class LibrarySong;

// One playlist card of the Discover tab.
struct TvPlaylistTile
{
    QString key;
    QString name;
    // The cover of the first song that has a file, when there is one.
    QString albumId;
    QString coverArtId;
    QString album;
    QString artist;
};

// The first song of the list whose file has a size; none when no song has one.
const LibrarySong* firstSongForCover(const QList<LibrarySong>& songs);

// What the cards of the Discover tab open: the songs route with a list's
// fields, or playback of a played row from the card.
class TvDiscoverModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tv* services READ services WRITE setServices NOTIFY sourcesChanged)
    Q_PROPERTY(HomeViewModel* home READ home WRITE setHome NOTIFY sourcesChanged)
    Q_PROPERTY(PlaylistsViewModel* playlists READ playlists WRITE setPlaylists NOTIFY sourcesChanged)
    Q_PROPERTY(ListModelBase* playlistTiles READ playlistTiles CONSTANT)
public:
    enum Shortcut { DailyRecommended, FavoriteSongs, LocalSongs };
    Q_ENUM(Shortcut)

    explicit TvDiscoverModel(QObject* parent = nullptr);

    Tv* services() const { return m_services; }
    void setServices(Tv* services);
    HomeViewModel* home() const { return m_home; }
    void setHome(HomeViewModel* home);
    PlaylistsViewModel* playlists() const { return m_playlists; }
    void setPlaylists(PlaylistsViewModel* playlists);
    ListModelBase* playlistTiles() const { return m_tiles; }

    // "/songs?..." for a shortcut card.
    Q_INVOKABLE QString shortcutLocation(int shortcut) const;
    // For an album card of a home section (played rows in album mode, random
    // albums); the year goes into the subtitle as it is stored, 0 too. Empty
    // for a song card.
    Q_INVOKABLE QString albumLocation(int section, int index) const;
    Q_INVOKABLE QString playlistLocation(int index) const;
    // A song card: plays the row's list from it.
    Q_INVOKABLE void playSong(int section, int index);

Q_SIGNALS:
    void sourcesChanged();

private:
    void refreshPlaylists();

    QPointer<Tv> m_services;
    QPointer<HomeViewModel> m_home;
    QPointer<PlaylistsViewModel> m_playlists;
    RowListModel<TvPlaylistTile>* m_tiles;
};
