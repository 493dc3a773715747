#pragma once

#include "browse/AlbumsPageModel.h"
#include "browse/Browse.h"
#include "browse/BrowseRows.h"
#include "browse/SearchPageModel.h"
#include "browse/SongListController.h"
#include "browse/SongListKit.h"
#include "browse/SongLists.h"
#include "shell/SongActions.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>
#include <vector>

// The two colours of a genre tile, top left to bottom right: three draws of
// 0 to 99 (lifted by 120 in the light theme) make the first; the second is it
// with its lightness 0.2 lower when above a half, else 0.2 higher.
std::pair<QColor, QColor> genreGradient(bool dark, const std::function<int(int bound)>& draw);
// A genre as it travels with the navigation to its albums or its page.
GenreRoute genreRouteOf(const Genre& genre);

struct GenreTile
{
    QString itemId;
    QString title;
    QColor first;
    QColor second;
};

// The genres page: the current server's genres, always asked of the server,
// as tiles in colours drawn once per load. A failed load shows the list
// footer's error, which asks again when tapped.
class GenresPageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Browse* browse READ browse WRITE setBrowse NOTIFY browseChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY browseChanged)
    Q_PROPERTY(ListModelBase* genres READ genres CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
public:
    explicit GenresPageModel(QObject* parent = nullptr);

    Browse* browse() const { return m_browse; }
    void setBrowse(Browse* browse);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    ListModelBase* genres() const { return m_genres; }
    const QList<Genre>& loadedGenres() const { return m_loaded; }
    bool loading() const { return m_loading; }

    void loadGenres();
    // Albums page scoped to the genre on Jellyfin and Plex, the genre detail elsewhere.
    Q_INVOKABLE void openGenre(int index);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void browseChanged();
    void stateChanged();

private:
    void start();

    QPointer<Browse> m_browse;
    bool m_dark = false;
    bool m_complete = false;
    bool m_started = false;
    bool m_loading = false;
    QList<Genre> m_loaded;
    BrowseRows<GenreTile>* m_genres;
};

// One genre: a row of its artists, its first 20 albums by name and its songs,
// 200 a page from the server.
class GenreDetailModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Browse* browse READ browse WRITE setBrowse NOTIFY browseChanged)
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY browseChanged)
    // The song menu of a row goes through them.
    Q_PROPERTY(SongActions* actions READ actions WRITE setActions NOTIFY browseChanged)
    Q_PROPERTY(GenreRoute genre READ genre WRITE setGenre NOTIFY browseChanged)
    Q_PROPERTY(QString title READ title NOTIFY browseChanged)
    Q_PROPERTY(ListModelBase* artists READ artists CONSTANT)
    Q_PROPERTY(ListModelBase* albums READ albums CONSTANT)
    Q_PROPERTY(ListModelBase* songs READ songs NOTIFY controllerChanged)
    // Multi-select and the selection bar's actions, as on the songs page.
    Q_PROPERTY(SongSelection* selection READ selection CONSTANT)
    // What a tap and the more button do on a song row.
    Q_PROPERTY(SongRowActions* rows READ rows CONSTANT)
public:
    static constexpr int albumCount = 20;

    explicit GenreDetailModel(QObject* parent = nullptr);

    Browse* browse() const { return m_browse; }
    void setBrowse(Browse* browse);
    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    GenreRoute genre() const { return m_genre; }
    void setGenre(const GenreRoute& genre);
    QString title() const;
    ListModelBase* artists() const { return m_artists; }
    ListModelBase* albums() const { return m_albums; }
    ListModelBase* songs() const { return m_controller ? m_controller->songs() : nullptr; }
    SongListController* controller() const { return m_controller; }
    SongSelection* selection() const { return m_selection; }
    SongRowActions* rows() const { return m_rows; }
    SongActions* actions() const { return m_actions; }
    void setActions(SongActions* actions);

    Q_INVOKABLE void openAlbum(int index);
    Q_INVOKABLE void openAlbums();
    Q_INVOKABLE void openArtist(int index, const QUrl& imageFile, bool dark);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void browseChanged();
    void stateChanged();
    void controllerChanged();

private:
    void start();
    QCoro::Task<void> loadGenreDetail();

    QPointer<Browse> m_browse;
    QPointer<SongLists> m_lists;
    // The shell's, which outlives every page.
    QPointer<SongActions> m_actions;
    SongSelection* m_selection;
    SongRowActions* m_rows;
    GenreRoute m_genre;
    bool m_complete = false;
    bool m_started = false;
    QList<LibraryAlbum> m_loadedAlbums;
    QList<LibraryArtist> m_loadedArtists;
    BrowseRows<ArtistTile>* m_artists;
    BrowseRows<AlbumTile>* m_albums;
    SongListController* m_controller = nullptr;
};
