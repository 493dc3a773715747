#pragma once

#include "core/Enums.h"
#include "library/DuplicateSongs.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "library/repository/LibrarySearch.h"
#include "model/Genre.h"
#include "preferences/SortTypeSettings.h"
#include "servers/PagedList.h"
#include "shell/RowListModel.h"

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

class EventBus;
class LibraryRepository;
class MusicServerClient;
class QJSEngine;
class QQmlEngine;
struct ServerAbilities;
class Scheduler;

// What the album, artist, genre and search pages ask of the library, the
// settings and the router. The composition root fills it from the repository
// of the current server; a test hands in its own answers. Every member may be
// empty: the pages then load nothing.
struct BrowseContext
{
    // A client of the current server exists to ask.
    std::function<bool()> hasClient;
    // The current server's kind and direct mode; none without a server.
    std::function<std::optional<MusicServerType>()> serverType;
    std::function<bool()> directMode;

    std::function<QCoro::Task<PagedList<LibraryAlbum>>(
        QList<LibraryFilter> filters, int page, QList<SortType> sorts, int size, bool force)>
        fetchAlbums;
    std::function<QCoro::Task<QList<LibraryArtist>>(QList<LibraryFilter> filters, bool force)> fetchArtists;
    // One page of the artist list, for the screens that page it.
    std::function<QCoro::Task<PagedList<LibraryArtist>>(QList<LibraryFilter> filters, int page, int size)>
        fetchArtistsPage;
    // The number of the artist's songs; none when the answer has no total.
    std::function<QCoro::Task<std::optional<int>>(LibraryArtist artist)> artistSongCount;
    // The song counts of these artists (item ids) and those with songs that
    // look like copies of one another, in one read of the library file.
    std::function<QCoro::Task<ArtistSongStats>(QStringList artistIds)> artistSongStats;
    std::function<QCoro::Task<QList<Genre>>()> listGenres;
    std::function<QCoro::Task<SearchResult>(QString keyword)> searchLibrary;

    std::function<SortTypeSettings()> sorts;
    std::function<void(const SortTypeSettings&)> saveSorts;
    std::function<bool()> artistGrid;
    std::function<void(bool)> setArtistGrid;
    std::function<QStringList()> searchHistory;
    std::function<void(const QStringList&)> saveSearchHistory;
    // The year of today; the decade sheet ends with its decade.
    std::function<int()> currentYear;

    // Pushes a location with the object that travels with it, or replaces the
    // page on top with it.
    std::function<void(const QString& location, const QVariant& extra)> push;
    std::function<void(const QString& location)> replace;
    // Takes the text as the address of another device that offers a transfer:
    // true when it was (then nothing is searched). Empty: never.
    std::function<QCoro::Task<bool>(QString text)> openTransferFromSearch;
    std::function<void(const QString& text)> showTextToast;
    std::function<void(const QString& text)> showSuccessToast;
    // Onto the clipboard, with the "Copy Success" toast.
    std::function<void(const QString& text)> copyText;

    // The debounced reloads; none: they run at once.
    Scheduler* scheduler = nullptr;
    // The song and deletion events the pages follow; none: no upkeep.
    EventBus* bus = nullptr;
};

// The browse context of the running program, on the library repository of
// the current server.
BrowseContext libraryBrowseContext(
    std::function<LibraryRepository*()> repository, std::function<MusicServerClient*()> client, BrowseContext rest);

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
    bool hasClient() const { return m_context.hasClient && m_context.hasClient(); }
    // Subsonic when there is no server, as the menus read it.
    MusicServerType serverKind() const;
    // What that kind of server can do.
    const ServerAbilities& abilities() const;
    bool hasServer() const;
    bool directMode() const { return m_context.directMode && m_context.directMode(); }
    SortTypeSettings sorts() const;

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
