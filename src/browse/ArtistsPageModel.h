#pragma once

#include "browse/Browse.h"
#include "browse/BrowseRows.h"
#include "browse/SearchPageModel.h"
#include "core/Subscription.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

struct TaskFailure;

// The artists page: every artist of the library that matches the search text
// and the one filter, in one load, as a list or a grid, with the letter index.
// A list row that stays in view half a second gets its song count (when
// missing) and its duplicate mark; the rows shown together are checked for
// duplicates with one read of the library.
//
// Loads are numbered: when a newer one was started (another keyword typed),
// the answer of an older one is dropped, whichever comes last.
//
// The remote's grid asks for `paged`: the library's artists 100 a page in
// index order, without search or filter, the next page asked when the grid
// nears its end, so a library of many thousand artists is never read or drawn
// at once. Paged loads never overlap: a next page asked while one loads is
// dropped.
class ArtistsPageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Browse* browse READ browse WRITE setBrowse NOTIFY browseChanged)
    Q_PROPERTY(ListModelBase* artists READ artists CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool paged READ paged WRITE setPaged NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool grid READ grid NOTIFY stateChanged)
    Q_PROPERTY(bool showHeader READ showHeader NOTIFY browseChanged)
    // "filter", "starred" or "" by the server kind.
    Q_PROPERTY(QString headerControl READ headerControl NOTIFY browseChanged)
    Q_PROPERTY(bool filterChosen READ filterChosen NOTIFY stateChanged)
    Q_PROPERTY(bool starredOn READ starredOn NOTIFY stateChanged)
    Q_PROPERTY(QVariantList filterMenu READ filterMenu NOTIFY stateChanged)
    Q_PROPERTY(QStringList letters READ letters NOTIFY stateChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
public:
    static constexpr int searchDelayMs = 500;
    static constexpr int detailsDelayMs = 500;
    static constexpr int pageSize = 100;

    explicit ArtistsPageModel(QObject* parent = nullptr);
    ~ArtistsPageModel() override;

    Browse* browse() const { return m_browse; }
    void setBrowse(Browse* browse);
    ListModelBase* artists() const { return m_artists; }
    const QList<LibraryArtist>& loadedArtists() const { return m_loaded; }
    bool loading() const { return m_loading; }
    bool paged() const { return m_paged; }
    // Set before the first load.
    void setPaged(bool paged);
    // Paged only: whether another page may follow.
    bool hasMore() const { return m_hasMore; }
    int page() const { return m_page; }
    bool grid() const;
    bool showHeader() const;
    QString headerControl() const;
    bool filterChosen() const { return m_filter.has_value(); }
    bool starredOn() const { return m_filter && m_filter->type == FilterType::favorite; }
    QVariantList filterMenu() const;
    QStringList letters() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    // Whether the artist at that index has copies among its songs; loaded details only.
    bool hasDuplicates(int index) const;
    bool detailsLoaded(int index) const { return m_detailsLoaded.contains(index); }

    void loadArtists();
    // Paged: page 1 replaces the artists once its answer is there; later pages append.
    void loadArtistsPage(int page);
    // Paged: the grid came near its end.
    Q_INVOKABLE void loadNextPage();
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void chooseFilter(const QString& key);
    Q_INVOKABLE void toggleStarred();
    Q_INVOKABLE void toggleGrid();
    // The first artist of the letter; 0 when none has it.
    Q_INVOKABLE int indexOfLetter(const QString& letter) const;
    // The list rows in view now; those still in view after half a second load their details.
    Q_INVOKABLE void rowsShown(int first, int last);
    Q_INVOKABLE void openArtist(int index, const QUrl& imageFile, bool dark);
    Q_INVOKABLE void copyName(int index);
    // The placeholder of a tile without a picture: the name's first character, "#" for none.
    Q_INVOKABLE static QString placeholderOf(const QString& name);

    void setFilter(std::optional<LibraryFilter> filter);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void browseChanged();
    void stateChanged();
    void searchTextChanged();

private:
    void start();
    void artistsArrived(quint64 request, QList<LibraryArtist> artists);
    void pageArrived(quint64 request, int page, PagedList<LibraryArtist> answer);
    void loadFailed(quint64 request, const TaskFailure& failure);
    void loadShownDetails();
    QCoro::Task<void> loadDetails(quint64 request, QList<int> rows);
    void artistChanged(const LibraryArtist& artist);

    QPointer<Browse> m_browse;
    bool m_complete = false;
    bool m_started = false;
    BrowseRows<ArtistTile>* m_artists;
    QList<LibraryArtist> m_loaded;
    QSet<int> m_duplicates;
    QSet<int> m_detailsLoaded;
    QSet<int> m_detailsLoading;
    int m_firstShown = -1;
    int m_lastShown = -1;
    bool m_loading = false;
    bool m_paged = false;
    int m_page = 1;
    bool m_hasMore = true;
    // The number of the newest load; the answers of older ones are dropped.
    quint64 m_request = 0;
    std::optional<LibraryFilter> m_filter;
    QString m_searchText;
    quint64 m_searchTimer = 0;
    quint64 m_detailsTimer = 0;
    std::vector<Subscription> m_subscriptions;
};
