#pragma once

#include "core/Enums.h"
#include "library/DuplicateSongs.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "library/repository/LibrarySearch.h"
#include "model/Genre.h"
#include "preferences/SortTypeSettings.h"
#include "servers/CurrentServer.h"
#include "servers/PagedList.h"
#include "shell/Navigation.h"
#include "shell/RowListModel.h"
#include "shell/UserPrompts.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppSettings;
class CurrentLibrary;
class EventBus;
class QJSEngine;
class QQmlEngine;
struct ServerAbilities;
class Scheduler;

// What the album, artist, genre and search pages read of the library. The
// program's one asks the repository of the current library with the client of
// the current server; a test answers itself. `none()` answers nothing.
class BrowseReads
{
public:
    virtual ~BrowseReads() = default;

    virtual QCoro::Task<PagedList<LibraryAlbum>> fetchAlbums(
        QList<LibraryFilter> filters, int page, QList<SortType> sorts, int size, bool force)
        = 0;
    virtual QCoro::Task<QList<LibraryArtist>> fetchArtists(QList<LibraryFilter> filters, bool force) = 0;
    // One page of the artist list, for the screens that page it.
    virtual QCoro::Task<PagedList<LibraryArtist>> fetchArtistsPage(QList<LibraryFilter> filters, int page, int size)
        = 0;
    // The number of the artist's songs; none when the answer has no total.
    virtual QCoro::Task<std::optional<int>> artistSongCount(LibraryArtist artist) = 0;
    // The song counts of these artists (item ids) and those with songs that
    // look like copies of one another, in one read of the library file.
    virtual QCoro::Task<ArtistSongStats> artistSongStats(QStringList artistIds) = 0;
    virtual QCoro::Task<QList<Genre>> listGenres() = 0;
    virtual QCoro::Task<SearchResult> searchLibrary(QString keyword) = 0;

    static BrowseReads& none();
};

// Reads that answer nothing: empty lists and pages, no count. `none()` is one;
// reads that answer only some questions derive from it.
class NoBrowseReads : public BrowseReads
{
public:
    QCoro::Task<PagedList<LibraryAlbum>> fetchAlbums(
        QList<LibraryFilter> filters, int page, QList<SortType> sorts, int size, bool force) override;
    QCoro::Task<QList<LibraryArtist>> fetchArtists(QList<LibraryFilter> filters, bool force) override;
    QCoro::Task<PagedList<LibraryArtist>> fetchArtistsPage(QList<LibraryFilter> filters, int page, int size) override;
    QCoro::Task<std::optional<int>> artistSongCount(LibraryArtist artist) override;
    QCoro::Task<ArtistSongStats> artistSongStats(QStringList artistIds) override;
    QCoro::Task<QList<Genre>> listGenres() override;
    QCoro::Task<SearchResult> searchLibrary(QString keyword) override;
};

// The reads of the running program. Each call takes the repository and client
// of now: the current server may change between two loads of one page.
class LibraryBrowseReads final : public BrowseReads
{
public:
    LibraryBrowseReads(CurrentLibrary& library, CurrentServer& server);

    QCoro::Task<PagedList<LibraryAlbum>> fetchAlbums(
        QList<LibraryFilter> filters, int page, QList<SortType> sorts, int size, bool force) override;
    QCoro::Task<QList<LibraryArtist>> fetchArtists(QList<LibraryFilter> filters, bool force) override;
    QCoro::Task<PagedList<LibraryArtist>> fetchArtistsPage(QList<LibraryFilter> filters, int page, int size) override;
    QCoro::Task<std::optional<int>> artistSongCount(LibraryArtist artist) override;
    QCoro::Task<ArtistSongStats> artistSongStats(QStringList artistIds) override;
    QCoro::Task<QList<Genre>> listGenres() override;
    QCoro::Task<SearchResult> searchLibrary(QString keyword) override;

private:
    CurrentLibrary& m_library;
    CurrentServer& m_server;
};

// Takes the search box's text as the address of another device that offers a
// transfer.
class SearchTransfer
{
public:
    virtual ~SearchTransfer() = default;
    // True when it was one (then nothing is searched).
    virtual QCoro::Task<bool> openTransfer(QString text) = 0;
};

// What the album, artist, genre and search pages reach of the program: the
// current server and its library, the settings, the prompts and the router.
// The services stand for nothing until given; without settings the pages read
// the defaults and save nothing.
struct BrowseContext
{
    BrowseContext() = default;
    BrowseContext(CurrentServer& server, BrowseReads& reads, UserPrompts& prompts, Navigation& navigation)
        : server(server)
        , reads(reads)
        , prompts(prompts)
        , navigation(navigation)
    {
    }

    CurrentServer& server = CurrentServer::none();
    BrowseReads& reads = BrowseReads::none();
    UserPrompts& prompts = UserPrompts::none();
    Navigation& navigation = Navigation::none();
    // The sort orders, the artist grid and the search history.
    AppSettings* settings = nullptr;
    // The year the decade sheet ends with; none: this year.
    std::optional<int> year;
    // None: the search box never opens a transfer.
    SearchTransfer* transfer = nullptr;
    // The debounced reloads; none: they run at once.
    Scheduler* scheduler = nullptr;
    // The song and deletion events the pages follow; none: no upkeep.
    EventBus* bus = nullptr;
};

// The album, artist, genre and search pages' side of a window. QML reaches it
// as the singleton `Browse`; each page hands it to its own page model.
class Browse : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The search history, newest first, one row with the role `entry` each.
    Q_PROPERTY(ListModelBase* searchHistory READ searchHistoryRows NOTIFY searchHistoryChanged)
    // The sidebar box's suggestions: the history entries that hold its text
    // (`suggestFor`), with the role `entry`.
    Q_PROPERTY(ListModelBase* sidebarSuggestions READ sidebarSuggestions CONSTANT)
public:
    explicit Browse(BrowseContext context, QObject* parent = nullptr);
    ~Browse() override;

    // Makes this the `Browse` singleton of the engine; the engine does not own it.
    void installOn(QQmlEngine& engine);
    // The installed one, or one without context (its pages stay empty).
    static Browse* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    const BrowseContext& context() const { return m_context; }
    BrowseReads& reads() const { return m_context.reads; }
    UserPrompts& prompts() const { return m_context.prompts; }
    // A client of the current server exists to ask.
    bool hasClient() const;
    // Subsonic when there is no server, as the menus read it.
    MusicServerType serverKind() const;
    // What that kind of server can do.
    const ServerAbilities& abilities() const;
    bool hasServer() const;
    bool directMode() const { return m_context.server.directMode(); }
    SortTypeSettings sorts() const;
    void saveSorts(const SortTypeSettings& sorts) const;
    bool artistGrid() const;
    void setArtistGrid(bool grid) const;
    int currentYear() const;
    // Onto the clipboard, with the "Copy Success" toast.
    void copyText(const QString& text) const;

    QStringList searchHistory() const;
    // The history lives in the settings, which other screens change too: it is
    // read again each time a view asks for it.
    ListModelBase* searchHistoryRows() const;
    ListModelBase* sidebarSuggestions() const { return m_sidebarSuggestions; }
    // The suggestions become the history entries that hold the text, any case.
    Q_INVOKABLE void suggestFor(const QString& typed);
    // Puts the keyword first, without a copy, keeping the newest ten; saves.
    Q_INVOKABLE void addSearchHistory(const QString& keyword);
    Q_INVOKABLE void removeSearchHistory(const QString& keyword);
    Q_INVOKABLE void clearSearchHistory();

    // The sidebar box's text after an edit: only a text that ends with a line
    // break (Enter) acts. Answers the text to put back into the box.
    Q_INVOKABLE QString submitSidebarSearch(const QString& text);
    // A suggestion was chosen: searched at once, never probed as an address.
    Q_INVOKABLE void chooseSidebarSuggestion(const QString& keyword);

    void push(const QString& location, const QVariant& extra = {}) const;
    void schedule(int delayMs, std::function<void()> action, quint64* id) const;
    void cancel(quint64* id) const;

Q_SIGNALS:
    void searchHistoryChanged();

private:
    QCoro::Task<void> searchOrTransfer(QString text);
    void saveHistory(const QStringList& history);

    BrowseContext m_context;
    RowListModel<QString>* m_historyRows;
    RowListModel<QString>* m_sidebarSuggestions;
};

// The songs page's location of an album's list: its title, "year: " and the
// year ("Unknown" for 1970 and before), its item id.
QString albumSongsLocation(const LibraryAlbum& album);
// The album artists joined with "/", else its artists.
QString albumSubtitle(const LibraryAlbum& album);
// Opens the artist information page, its colours drawn from the portrait file
// the page loaded (none: no colours).
void openArtistPage(Browse* browse, LibraryArtist artist, QUrl imageFile, bool dark);
