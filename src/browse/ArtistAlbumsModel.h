#pragma once

#include "browse/AlbumsPageModel.h"
#include "browse/ArtistTabModel.h"
#include "browse/BrowseRows.h"

#include <QtQml/qqmlregistration.h>

// The artist page's Albums tab: every album of the artist, newest year first,
// each with its year ("Unknown" up to 1970). Loads once, when first shown; a
// row opens the album's songs page.
class ArtistAlbumsModel : public ArtistTabModel
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ArtistAlbumsModel(QObject* parent = nullptr);

    ListModelBase* rows() const override { return m_albums; }
    const QList<LibraryAlbum>& loadedAlbums() const { return m_loaded; }

    QCoro::Task<void> loadArtistAlbums();
    // The songs page of the album at that index; an album takes no tint.
    void open(int index, const QUrl& portrait = {}, bool dark = false) override;

protected:
    QCoro::Task<void> load() override { return loadArtistAlbums(); }

private:
    QList<LibraryAlbum> m_loaded;
    BrowseRows<AlbumTile>* m_albums;
};
