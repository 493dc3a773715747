#pragma once

#include "browse/AlbumsPageModel.h"
#include "browse/Browse.h"
#include "browse/BrowseRows.h"
#include "browse/SongListController.h"
#include "browse/SongListKit.h"
#include "browse/SongLists.h"
#include "shell/SongActions.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

// One portrait of an artist row or grid.
struct ArtistTile
{
    QString itemId;
    QString name;
    QString imageUrl;
    QString subtitle;
    bool duplicates = false;
    QString indexType;
};
ArtistTile artistTileOf(const LibraryArtist& artist);
// The roles itemId, name, imageUrl, subtitle, duplicates and indexType.
BrowseRows<ArtistTile>* makeArtistTiles(QObject* parent);

// The songs of a search's list: the answer's songs and, page by page, the
// ones it holds only by id (read whole from the list's own source). Every
// other question goes to that source.
class SearchSongSource : public SongListSource
{
public:
    explicit SearchSongSource(const SongListContext& context);
    // The row ids of the whole list, in its order.
    void setRowIds(QStringList rowIds)
    {
        m_rowIds->ids = std::move(rowIds);
        ++m_rowIds->generation;
    }
    SongSourceSettings settings() const override { return m_source->settings(); }
    QCoro::Task<std::optional<PagedList<SongListItem>>> fetch(SongSourceRequest request) override;
    QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>& songs) override
    {
        return m_source->attachLocalSongInfos(songs);
    }
    QCoro::Task<QList<LibrarySong>> findSongs(QStringList rowIds) override
    {
        return m_source->findSongs(std::move(rowIds));
    }

private:
    SongListSource* m_source;
    std::shared_ptr<SongListSource> m_shared;
    struct RowIds
    {
        QStringList ids;
        // Counts the searches, so that a page read for an older one leaves the newer ids alone.
        quint64 generation = 0;
    };
    std::shared_ptr<RowIds> m_rowIds = std::make_shared<RowIds>();
};

// The controller of a search page's song list, whose source is `songs`
// (made here) over the context's.
SongListController* makeSearchSongList(
    SongListContext context, std::shared_ptr<SearchSongSource>& songs, QObject* parent);

// Puts a search's answer into the result rows: its artists, albums and, in
// the list's controller (made by makeSearchSongList with `songs`), its songs.
void showSearchResult(const SearchResult& found, const QString& keyword, BrowseRows<ArtistTile>* artists,
    BrowseRows<AlbumTile>* albums, SongListController* controller, SearchSongSource* songs);

// The search page: the artists, albums and songs that match one keyword, by
// relevance, or the search history while it has no keyword.
//
// Two searches of one page may overlap (a history chip tapped while a search
// runs): every search that ends clears the loading mark, but only the newest
// one shows its result.
class SearchPageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(Browse* browse READ browse WRITE setBrowse NOTIFY browseChanged)
    Q_PROPERTY(SongLists* lists READ lists WRITE setLists NOTIFY browseChanged)
    // The song menu of a row goes through them.
    Q_PROPERTY(SongActions* actions READ actions WRITE setActions NOTIFY browseChanged)
    // The route's keyword; empty for the page of the history.
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(QString routeKeyword READ routeKeyword NOTIFY keywordChanged)
    // The remote's field: every change searches half a second after the last one.
    Q_PROPERTY(QString text READ keyword WRITE setText NOTIFY keywordChanged)
    // The remote's form: the rows of the last search that found anything stay
    // until another one finds something, and an older answer is dropped whole.
    Q_PROPERTY(bool keepsLastFound READ keepsLastFound WRITE setKeepsLastFound NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY stateChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY stateChanged)
    Q_PROPERTY(bool showHistory READ showHistory NOTIFY stateChanged)
    Q_PROPERTY(bool showResults READ showResults NOTIFY stateChanged)
    Q_PROPERTY(bool noData READ noData NOTIFY stateChanged)
    Q_PROPERTY(ListModelBase* history READ history NOTIFY stateChanged)
    Q_PROPERTY(ListModelBase* artists READ artists CONSTANT)
    Q_PROPERTY(ListModelBase* albums READ albums CONSTANT)
    Q_PROPERTY(ListModelBase* songs READ songs NOTIFY controllerChanged)
    Q_PROPERTY(SongListController* controller READ controller NOTIFY controllerChanged)
    // Multi-select and the selection bar's actions, as on the songs page.
    Q_PROPERTY(SongSelection* selection READ selection CONSTANT)
    // What a tap and the more button do on a song row.
    Q_PROPERTY(SongRowActions* rows READ rows CONSTANT)
public:
    static constexpr int searchDelayMs = 500;

    explicit SearchPageModel(QObject* parent = nullptr);
    ~SearchPageModel() override;

    Browse* browse() const { return m_browse; }
    void setBrowse(Browse* browse);
    SongLists* lists() const { return m_lists; }
    void setLists(SongLists* lists);
    QString keyword() const { return m_keyword; }
    void setKeyword(const QString& keyword);
    QString routeKeyword() const { return m_routeKeyword; }
    // Every change restarts the half-second wait before `runSearch`.
    void setText(const QString& text);
    bool keepsLastFound() const { return m_keepsLastFound; }
    void setKeepsLastFound(bool keep);
    bool loading() const { return m_loading; }
    bool searched() const { return m_searched; }
    bool hasResult() const { return m_result.has_value(); }
    bool showHistory() const;
    bool showResults() const { return !m_loading && (!m_searched || hasResult()); }
    bool noData() const { return !m_loading && m_searched && !hasResult(); }
    // The search history (role `entry`); none without a browse.
    ListModelBase* history() const;
    const std::optional<SearchResult>& result() const { return m_result; }
    ListModelBase* artists() const { return m_artists; }
    ListModelBase* albums() const { return m_albums; }
    ListModelBase* songs() const { return m_controller ? m_controller->songs() : nullptr; }
    SongListController* controller() const { return m_controller; }
    SongSelection* selection() const { return m_selection; }
    SongRowActions* rows() const { return m_rows; }
    SongActions* actions() const { return m_actions; }
    void setActions(SongActions* actions);

    // The page's search of the keyword it holds; the same keyword twice is searched once.
    Q_INVOKABLE void runSearch();
    // A history chip: its text becomes the keyword and is searched.
    Q_INVOKABLE void searchHistoryEntry(const QString& entry);
    Q_INVOKABLE void removeHistoryEntry(const QString& entry);
    Q_INVOKABLE void clearHistory();
    // The remote keyboard's submit: a text that is not empty goes into the history.
    Q_INVOKABLE void submit();
    // The label of a song row: its place in the result.
    Q_INVOKABLE static QString rowNumber(int index);
    Q_INVOKABLE void openAlbum(int index);
    // `imageFile` is the portrait the row loaded, if any.
    Q_INVOKABLE void openArtist(int index, const QUrl& imageFile, bool dark);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void browseChanged();
    void keywordChanged();
    void stateChanged();
    void controllerChanged();

private:
    void start();
    void searchDone(QString keyword, SearchResult found);

    QPointer<Browse> m_browse;
    QPointer<SongLists> m_lists;
    // The shell's, which outlives every page.
    QPointer<SongActions> m_actions;
    SongSelection* m_selection;
    SongRowActions* m_rows;
    bool m_complete = false;
    bool m_started = false;
    QString m_keyword;
    QString m_routeKeyword;
    QString m_lastKeyword;
    bool m_keepsLastFound = false;
    quint64 m_searchTimer = 0;
    bool m_loading = false;
    bool m_searched = false;
    std::optional<SearchResult> m_result;
    BrowseRows<ArtistTile>* m_artists;
    BrowseRows<AlbumTile>* m_albums;
    SongListController* m_controller = nullptr;
    std::shared_ptr<SearchSongSource> m_songSource;
};
