#pragma once

#include "browse/ArtistTabModel.h"
#include "browse/BrowseRows.h"

#include <QUrl>
#include <QtQml/qqmlregistration.h>

// One row of the similar artists: the portrait's placeholder is the name's
// first character, a Chinese one as its upper-case pinyin initial.
struct SimilarArtistRow
{
    QString itemId;
    QString name;
    QString imageUrl;
    QString letter;
};

// The first character of a name as a placeholder letter.
QString placeholderLetter(const QString& name);

// The artist page's Similar tab: the artists the server names as similar, read
// once when the tab first shows and the network may be used. A row opens that
// artist's page on top, tinted by the portrait the row loaded.
class SimilarArtistsModel : public ArtistTabModel
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SimilarArtistsModel(QObject* parent = nullptr);

    ListModelBase* rows() const override { return m_rows; }
    const QList<LibraryArtist>& loadedArtists() const { return m_loaded; }

    QCoro::Task<void> loadSimilarArtists();
    void open(int index, const QUrl& portrait = {}, bool dark = false) override;

protected:
    QCoro::Task<void> load() override { return loadSimilarArtists(); }

private:
    QList<LibraryArtist> m_loaded;
    BrowseRows<SimilarArtistRow>* m_rows;
};
