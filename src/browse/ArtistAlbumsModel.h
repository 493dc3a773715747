#pragma once

#include "browse/AlbumsPageModel.h"
#include "browse/ArtistInfoModel.h"
#include "browse/Browse.h"
#include "browse/BrowseRows.h"
#include "browse/SongLists.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

// The artist page's Albums tab: every album of the artist, newest year first,
// each with its year ("Unknown" up to 1970). Loads once, when first shown.
class ArtistAlbumsModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY sourcesChanged)
    Q_PROPERTY(Browse* browse READ browse WRITE setBrowse NOTIFY sourcesChanged)
    Q_PROPERTY(QString artistId READ artistId WRITE setArtistId NOTIFY sourcesChanged)
    // Set once the tab shows; the load starts then.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY sourcesChanged)
    Q_PROPERTY(ListModelBase* albums READ albums CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    explicit ArtistAlbumsModel(QObject* parent = nullptr);

    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    Browse* browse() const { return m_browse; }
    void setBrowse(Browse* browse);
    QString artistId() const { return m_artistId; }
    void setArtistId(const QString& id);
    bool active() const { return m_active; }
    void setActive(bool active);
    // For tests: the sources without a SongLists.
    void setSources(ArtistInfoSources sources) { m_sources = std::move(sources); }
    ListModelBase* albums() const { return m_albums; }
    const QList<LibraryAlbum>& loadedAlbums() const { return m_loaded; }
    bool loading() const { return m_loading; }

    QCoro::Task<void> loadArtistAlbums();
    // The songs page of the album at that index.
    Q_INVOKABLE void openAlbum(int index);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void sourcesChanged();
    void loadingChanged();

private:
    void start();

    QPointer<SongLists> m_lists;
    QPointer<Browse> m_browse;
    ArtistInfoSources m_sources;
    QString m_artistId;
    bool m_active = false;
    bool m_complete = false;
    bool m_started = false;
    bool m_loading = false;
    QList<LibraryAlbum> m_loaded;
    BrowseRows<AlbumTile>* m_albums;
};
