#pragma once

#include "browse/SongListController.h"
#include "browse/SongListKit.h"
#include "browse/SongLists.h"
#include "browse/SongsPageRules.h"
#include "core/Subscription.h"
#include "shell/MenuEntriesModel.h"
#include "shell/RouteArguments.h"
#include "shell/SongActions.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

// One song list page: the list of its source with the header's play bar and
// selection bar. It decides what a tap, a double tap and Enter on a row do, and
// what the header shows; the page only draws. Made by the page with
// `SongListPageModel { lists: SongLists; actions: Shell.songActions; route: routeArguments }`;
// the list is made once all three are set.
class Scheduler;

class SongListPageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY listsChanged)
    Q_PROPERTY(SongActions* actions READ actions WRITE setActions NOTIFY listsChanged)
    // The songs route the page shows: its list's source.
    Q_PROPERTY(SongsRoute route READ route WRITE setRoute NOTIFY listsChanged)
    Q_PROPERTY(SongListController* controller READ controller NOTIFY controllerChanged)
    Q_PROPERTY(ListModelBase* songs READ songs NOTIFY controllerChanged)
    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headerChanged)
    Q_PROPERTY(int total READ total NOTIFY headerChanged)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY headerChanged)
    // Multi-select and the selection bar's actions.
    Q_PROPERTY(SongSelection* selection READ selection CONSTANT)
    // What a tap, a double tap, Enter and the more button do on a row.
    Q_PROPERTY(SongRowActions* rows READ rows CONSTANT)
    // The first page answered no songs.
    Q_PROPERTY(bool removable READ removable NOTIFY controllerChanged)
    Q_PROPERTY(bool powerSaveMode READ powerSaveMode NOTIFY controllerChanged)
    // The top bar's title: generic while the header shows.
    Q_PROPERTY(QString barTitle READ barTitle NOTIFY headerChanged)
    Q_PROPERTY(bool headerCollapsed READ headerCollapsed NOTIFY headerChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool searchRowShown READ searchRowShown NOTIFY controlsChanged)
    Q_PROPERTY(bool searchFieldEnabled READ searchFieldEnabled NOTIFY controlsChanged)
    Q_PROPERTY(bool filterMenuEnabled READ filterMenuEnabled NOTIFY controlsChanged)
    // The name of the filter in force, empty without one.
    Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY controlsChanged)
    // The filter menu and the "More" menu (key, label, enabled, destructive).
    Q_PROPERTY(ListModelBase* filterMenuEntries READ filterMenuEntries CONSTANT)
    Q_PROPERTY(ListModelBase* moreMenuEntries READ moreMenuEntries CONSTANT)
    Q_PROPERTY(bool menuHeaderRefreshes READ menuHeaderRefreshes NOTIFY controllerChanged)
    Q_PROPERTY(bool showLocate READ showLocate NOTIFY controlsChanged)
    // The album rating bar: shown, its value in stars, half stars, ignoring input.
    Q_PROPERTY(bool showAlbumRating READ showAlbumRating NOTIFY controlsChanged)
    Q_PROPERTY(double albumStars READ albumStars NOTIFY controlsChanged)
    Q_PROPERTY(bool albumHalfStars READ albumHalfStars NOTIFY controlsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY controlsChanged)
    // The header's cover: the first song with a file, as its album.
    Q_PROPERTY(QStringList coverSource READ coverSource NOTIFY coverChanged)
public:
    static constexpr int searchDebounceMs = 500;
    static constexpr int menuCloseDelayMs = 200;
    static constexpr qreal headerHeight = 152;

    explicit SongListPageModel(QObject* parent = nullptr);
    ~SongListPageModel() override;

    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    SongActions* actions() const { return m_actions; }
    void setActions(SongActions* actions);
    SongsRoute route() const { return m_route; }
    void setRoute(const SongsRoute& route);

    SongListController* controller() const { return m_controller; }
    ListModelBase* songs() const { return m_controller ? m_controller->songs() : nullptr; }
    QString title() const;
    QString subtitle() const;
    int total() const;
    bool shuffle() const;
    SongSelection* selection() const { return m_selection; }
    SongRowActions* rows() const { return m_rows; }
    bool removable() const;
    bool powerSaveMode() const;

    // "Play All": the stored mode of the kind, then the list from its start.
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void switchPlayMode();
    // The remote's two play buttons: the mode is stored for the list's kind,
    // then the whole list plays in it.
    Q_INVOKABLE void playInMode(bool shuffle);
    // The number shown at the row: the track in an album, else its place.
    Q_INVOKABLE QString rowNumber(int index) const;

    QString barTitle() const;
    bool headerCollapsed() const { return m_headerCollapsed; }
    // The list's scroll position; the bar title follows it.
    Q_INVOKABLE void setScrollOffset(qreal offset);
    QString searchText() const { return m_searchText; }
    // Each change restarts the 500 ms wait before the list reloads.
    void setSearchText(const QString& text);
    bool searchRowShown() const { return searchFieldEnabled() || filterMenuEnabled(); }
    bool searchFieldEnabled() const { return controls().searchFieldEnabled; }
    bool filterMenuEnabled() const { return controls().filterMenuEnabled; }
    QString filterLabel() const;
    MenuEntriesModel* filterMenuEntries() const { return m_filterMenu; }
    MenuEntriesModel* moreMenuEntries() const { return m_moreMenu; }
    MenuEntriesModel* sheetEntryList() const { return m_sheetEntries; }
    bool menuHeaderRefreshes() const;
    bool showLocate() const;
    bool showAlbumRating() const;
    double albumStars() const;
    bool albumHalfStars() const;
    bool busy() const { return m_busy; }
    QStringList coverSource() const;
    const std::optional<LibraryAlbum>& album() const { return m_album; }
    SongsPageControls controls() const;
    // The "More" entries that the playlist actions carry out.
    static const QStringList& playlistActionEntries();

    // A filter menu entry; the three sheets open once the menu has closed.
    Q_INVOKABLE void chooseFilter(const QString& key);
    // A "More" menu entry or "refresh" (its header), once the menu has closed.
    Q_INVOKABLE void chooseMoreEntry(const QString& key);
    // The row to jump to for the playing song (or the first unplayed one), -1 for none.
    Q_INVOKABLE int locateCurrentSong() const;
    // A new value of the album's rating bar, in stars.
    Q_INVOKABLE void rateAlbum(double stars);

    // What the entries run, for callers that await them.
    QCoro::Task<void> refreshSongsPage();
    QCoro::Task<void> rateOrStarAlbum(int rating, std::optional<bool> star, QString successText, QString failureText);
    QCoro::Task<void> showSortDialog();
    QCoro::Task<void> showFilterSheet(QString key);
    QCoro::Task<void> showDailyCountDialog();
    // The whole list's songs in its order; none when the page went meanwhile.
    QCoro::Task<std::optional<QList<LibrarySong>>> wholeListSongs();
    QCoro::Task<void> showWholeListDialog(QString view);
    QCoro::Task<void> exportList(QPointer<PlaylistActions> playlists);
    // Asks first; the page closes after the deletion whatever came of it.
    QCoro::Task<void> confirmDeletePlaylist();
    void applyFilter(std::optional<LibraryFilter> filter);
    void applySort(SortType sort);
    QCoro::Task<void> loadAlbumOfPage();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void listsChanged();
    void controllerChanged();
    void headerChanged();
    void searchTextChanged();
    void controlsChanged();
    void coverChanged();
    // The search field lost its text by a refresh.
    void searchCleared();

private:
    void build();
    bool multiSelect() const { return m_controller && m_controller->multiSelect(); }

    void reloadFromFirstPage();
    void later(int delayMs, std::function<void()> action);
    void followCoverSong();
    std::optional<SongsPageServer> server() const;
    // The prompts of the lists; none without them.
    UserPrompts& prompts() const;
    SongListEdits& edits() const;
    AppSettings* settings() const;

    QList<MenuChoice> filterMenuChoices() const;
    QList<MenuChoice> moreMenuChoices() const;
    void refreshMenus();
    // The sheet's entries made `rows`, as the sheet's `entries` property.
    QVariant sheetEntries(QList<MenuChoice> rows);

    QPointer<SongLists> m_lists;
    SongSelection* m_selection;
    SongRowActions* m_rows;
    MenuEntriesModel* m_filterMenu;
    MenuEntriesModel* m_moreMenu;
    // The entries of the sort, filter or count sheet open now; one sheet is open at a time.
    MenuEntriesModel* m_sheetEntries;
    Scheduler* m_scheduler = nullptr;
    bool m_headerCollapsed = false;
    QString m_searchText;
    std::optional<quint64> m_searchTimer;
    QList<quint64> m_timers;
    std::optional<LibraryAlbum> m_album;
    bool m_busy = false;
    std::optional<LibrarySong> m_coverSong;
    QString m_coverRowId;
    QPointer<SongActions> m_actions;
    SongsRoute m_route;
    bool m_complete = false;
    SongListController* m_controller = nullptr;
    std::vector<Subscription> m_subscriptions;
};
