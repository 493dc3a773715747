#pragma once

#include "browse/Browse.h"
#include "browse/BrowseRows.h"
#include "core/Subscription.h"
#include "shell/MenuEntriesModel.h"
#include "shell/RouteArguments.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One tile of an album grid or row.
struct AlbumTile
{
    QString albumId;
    QString title;
    QString subtitle;
    QString coverArtId;
    int year = 0;
};
AlbumTile albumTileOf(const LibraryAlbum& album);
// The roles albumId, title, subtitle, coverArtId and year.
BrowseRows<AlbumTile>* makeAlbumTiles(QObject* parent);

// Whether another page may follow a page answer: not after a whole list or a
// page that reaches the total or falls short of it; without a total, until a
// page comes back empty.
template<class T> bool hasMorePages(const PagedList<T>& answer)
{
    if (answer.pageSize == 0)
        return false;
    if (!answer.total)
        return !answer.items.isEmpty();
    if (qint64(answer.page) * answer.pageSize >= *answer.total)
        return false;
    return answer.items.size() >= answer.pageSize;
}

// The albums page: the library's albums 100 a page with the search text, one
// filter and the stored order, or the albums of one genre by name.
//
// Loads never overlap. A filter, order or search change made while a page
// loads is kept as a pending reload: the answer on its way is dropped when it
// comes and page 1 is asked again with what is chosen then. A next page asked
// while one loads is simply dropped.
class AlbumsPageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Browse* browse READ browse WRITE setBrowse NOTIFY browseChanged)
    // The route's genre; none for the whole library.
    Q_PROPERTY(GenreRoute genre READ genre WRITE setGenre NOTIFY browseChanged)
    Q_PROPERTY(ListModelBase* albums READ albums CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY browseChanged)
    Q_PROPERTY(bool scoped READ scoped NOTIFY browseChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool showSearchRow READ showSearchRow NOTIFY browseChanged)
    Q_PROPERTY(bool showFilterButton READ showFilterButton NOTIFY browseChanged)
    Q_PROPERTY(bool filterChosen READ filterChosen NOTIFY stateChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The filter button's menu (key, label, enabled), present entries only.
    Q_PROPERTY(ListModelBase* filterMenu READ filterMenu CONSTANT)
    // The sort menu (label, icon, enabled, value: the order), in rows of two.
    Q_PROPERTY(ListModelBase* sortMenu READ sortMenu CONSTANT)
    // The entries of the filter sheet `chooseFilterMenu` opened last.
    Q_PROPERTY(ListModelBase* sheetEntries READ sheetEntries CONSTANT)
public:
    static constexpr int pageSize = 100;
    static constexpr int searchDelayMs = 500;

    explicit AlbumsPageModel(QObject* parent = nullptr);
    ~AlbumsPageModel() override;

    Browse* browse() const { return m_browse; }
    void setBrowse(Browse* browse);
    GenreRoute genre() const { return m_genre; }
    void setGenre(const GenreRoute& genre);
    ListModelBase* albums() const { return m_albums; }
    const QList<LibraryAlbum>& loadedAlbums() const { return m_loaded; }
    QString title() const;
    bool scoped() const { return m_genre.hasGenre; }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    int page() const { return m_page; }
    bool showSearchRow() const;
    bool showFilterButton() const;
    bool filterChosen() const { return m_filter.has_value(); }
    const std::optional<LibraryFilter>& filter() const { return m_filter; }
    QString searchText() const { return m_searchText; }
    // Restarts the 500 ms wait after which page 1 is loaded.
    void setSearchText(const QString& text);
    MenuEntriesModel* filterMenu() const { return m_filterMenu; }
    MenuEntriesModel* sortMenu() const { return m_sortMenu; }
    MenuEntriesModel* sheetEntries() const { return m_sheetEntries; }
    // The orders the sort menu may offer for the current server.
    QList<SortType> allowedAlbumSortTypes() const;

    // Page 1 replaces the albums once its answer is there; later pages append.
    void loadAlbumsPage(int page);
    // The grid came within 50 px of its end.
    Q_INVOKABLE void loadNextPage();
    Q_INVOKABLE void clearSearch();
    // A filter menu entry by its key: "starred", "clear"; the sheet keys
    // "rating", "decade" and "albumType" fill `sheetEntries` instead and
    // answer true, the page then opens the sheet.
    Q_INVOKABLE bool chooseFilterMenu(const QString& key);
    // A row of the sheet that `chooseFilterMenu` answered.
    Q_INVOKABLE void chooseSheetRow(const QString& sheet, int index);
    Q_INVOKABLE void chooseAlbumSort(int sort);
    Q_INVOKABLE void openAlbum(int index);

    void setFilter(std::optional<LibraryFilter> filter);
    QList<MenuChoice> ratingSheet() const;
    QList<MenuChoice> decadeSheet() const;
    QList<MenuChoice> albumTypeSheet() const;
    // The rows of the sheet of that key, none for a key without a sheet.
    QList<MenuChoice> sheetRows(const QString& sheet) const;

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void browseChanged();
    void stateChanged();
    void searchTextChanged();

private:
    void start();
    void reloadFromStart();
    void pageArrived(int page, PagedList<LibraryAlbum> answer);
    void albumChanged(const LibraryAlbum& album);
    QList<MenuChoice> filterMenuEntries() const;
    QList<MenuChoice> sortMenuEntries() const;
    void refreshMenus();

    QPointer<Browse> m_browse;
    GenreRoute m_genre;
    bool m_complete = false;
    bool m_started = false;
    BrowseRows<AlbumTile>* m_albums;
    MenuEntriesModel* m_filterMenu;
    MenuEntriesModel* m_sortMenu;
    MenuEntriesModel* m_sheetEntries;
    QList<LibraryAlbum> m_loaded;
    int m_page = 1;
    bool m_hasMore = true;
    bool m_loading = false;
    bool m_pendingReload = false;
    std::optional<LibraryFilter> m_filter;
    QString m_searchText;
    quint64 m_searchTimer = 0;
    Subscription m_songUpdates;
};
