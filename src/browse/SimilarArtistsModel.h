#pragma once

#include "browse/ArtistInfoModel.h"
#include "browse/Browse.h"
#include "browse/BrowseRows.h"
#include "browse/SongLists.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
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
class SimilarArtistsModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY sourcesChanged)
    Q_PROPERTY(Browse* browse READ browse WRITE setBrowse NOTIFY sourcesChanged)
    Q_PROPERTY(QString artistId READ artistId WRITE setArtistId NOTIFY sourcesChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY sourcesChanged)
    Q_PROPERTY(ListModelBase* artists READ artists CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    explicit SimilarArtistsModel(QObject* parent = nullptr);

    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    Browse* browse() const { return m_browse; }
    void setBrowse(Browse* browse);
    QString artistId() const { return m_artistId; }
    void setArtistId(const QString& id);
    bool active() const { return m_active; }
    void setActive(bool active);
    void setSources(ArtistInfoSources sources) { m_sources = std::move(sources); }
    ListModelBase* artists() const { return m_rows; }
    const QList<LibraryArtist>& loadedArtists() const { return m_loaded; }
    bool loading() const { return m_loading; }

    QCoro::Task<void> loadSimilarArtists();
    Q_INVOKABLE void openSimilarArtist(int index, const QUrl& imageFile, bool dark);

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
    QList<LibraryArtist> m_loaded;
    BrowseRows<SimilarArtistRow>* m_rows;
};
