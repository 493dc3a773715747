#pragma once

#include "browse/Browse.h"
#include "browse/BrowseRows.h"
#include "browse/SearchPageModel.h"
#include "core/Subscription.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

// The remote's artist grid: the library's artists 100 a page in index order,
// the next page asked when the grid nears its end, like the album grid. A
// library of many thousand artists is never read or drawn at once.
//
// Loads never overlap: a next page asked while one loads is dropped.
class TvArtistsPageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Browse* browse READ browse WRITE setBrowse NOTIFY browseChanged)
    Q_PROPERTY(ListModelBase* artists READ artists CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
public:
    static constexpr int pageSize = 100;

    explicit TvArtistsPageModel(QObject* parent = nullptr);
    ~TvArtistsPageModel() override;

    Browse* browse() const { return m_browse; }
    void setBrowse(Browse* browse);
    ListModelBase* artists() const { return m_artists; }
    const QList<LibraryArtist>& loadedArtists() const { return m_loaded; }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    int page() const { return m_page; }

    // Page 1 replaces the artists once its answer is there; later pages append.
    void loadTvArtistsPage(int page);
    Q_INVOKABLE void loadNextPage();
    Q_INVOKABLE void openArtistInfo(int index);
    // The placeholder of a tile without a picture: the name's first character, "#" for none.
    Q_INVOKABLE static QString placeholderOf(const QString& name);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void browseChanged();
    void stateChanged();

private:
    void start();
    void pageArrived(int page, PagedList<LibraryArtist> answer);
    void artistChanged(const LibraryArtist& artist);

    QPointer<Browse> m_browse;
    bool m_complete = false;
    bool m_started = false;
    BrowseRows<ArtistTile>* m_artists;
    QList<LibraryArtist> m_loaded;
    int m_page = 1;
    bool m_hasMore = true;
    bool m_loading = false;
    Subscription m_songUpdates;
};
