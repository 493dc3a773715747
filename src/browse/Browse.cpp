/*
 * Answers what the album, artist, genre and search pages read of the library, and holds what their
 * QML shares: sort orders, artist layout, search history, navigation and delayed work. A read
 * picks up the current repository and client as it is called and hands them to a free coroutine,
 * which answers an empty result when one it needs is missing. Sidebar text passes an optional
 * transfer check, enters the history and ends as a route. A changed history is stored before it is
 * announced, because the views read it back from the settings.
 */
#include "browse/Browse.h"

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/CurrentLibrary.h"
#include "library/DuplicateSongs.h"
#include "library/repository/LibraryRepository.h"
#include "preferences/AppSettings.h"
#include "preferences/LibrarySettings.h"
#include "servers/MusicServerClient.h"
#include "servers/ServerKinds.h"
#include "shell/CoverColorScheme.h"
#include "shell/RouteTable.h"
#include "shell/Scheduler.h"
#include "shell/ViewerLayout.h"

#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// Dynamic property of the QML engine under which `installOn` leaves the object and `create` finds
// it again; both have to use this one name.
constexpr const char* engineProperty = "tolvaneBrowse";

// Each call reads the repository and client of now: the current server may
// change between two loads of one page.
QCoro::Task<PagedList<LibraryAlbum>> albumsOf(LibraryRepository* repository, std::shared_ptr<MusicServerClient> client,
    QList<LibraryFilter> filters, int page, QList<SortType> sorts, int size, bool force)
{
    // The client is held by value in the coroutine frame, so it lives until the answer is in even
    // if the current server changes meanwhile. The repository is a plain pointer and has to
    // outlive the read.
    if (!repository || !client)
        co_return {};
    co_return co_await repository->fetchAlbums(*client, std::move(filters), page, std::move(sorts), size, force);
}

QCoro::Task<QList<LibraryArtist>> artistsOf(
    LibraryRepository* repository, std::shared_ptr<MusicServerClient> client, QList<LibraryFilter> filters, bool force)
{
    if (!repository || !client)
        co_return {};
    co_return co_await repository->fetchArtists(*client, std::move(filters), force);
}

QCoro::Task<PagedList<LibraryArtist>> artistPageOf(LibraryRepository* repository,
    std::shared_ptr<MusicServerClient> client, QList<LibraryFilter> filters, int page, int size)
{
    if (!repository || !client)
        co_return {};
    co_return co_await repository->fetchArtistsPage(*client, std::move(filters), page, size);
}

// The rows of the answer are dropped and only its total is passed on, so one short request is
// enough however many songs the artist has.
QCoro::Task<std::optional<int>> songCountOf(
    LibraryRepository* repository, std::shared_ptr<MusicServerClient> client, LibraryArtist artist)
{
    if (!repository || !client)
        co_return std::nullopt;
    QList<LibraryFilter> filters;
    filters.append(LibraryFilter::artist(artist.itemId));
    filters.append(LibraryFilter::of(FilterType::artistName, artist.name));
    QList<SortType> sorts;
    sorts.append(SortType::ratingDesc);
    const PagedList<LibrarySong> songs = co_await repository->fetchSongs(*client, 1, filters, 1, sorts, false);
    co_return songs.total;
}

QCoro::Task<ArtistSongStats> statsOf(
    LibraryRepository* repository, std::shared_ptr<MusicServerClient> client, QStringList artistIds)
{
    // The numbers come from the library database, and the client gives only the server id and
    // section id. `database()` is reached only once `databaseIfOpen()` has answered, so a library
    // that is not open gives empty stats.
    if (!repository || !client || !repository->databaseIfOpen())
        co_return {};
    co_return co_await readArtistSongStats(
        repository->database(), client->server().id, client->sectionId(), std::move(artistIds));
}

QCoro::Task<QList<Genre>> genresOf(std::shared_ptr<MusicServerClient> client)
{
    if (!client)
        co_return {};
    co_return co_await client->listGenres();
}

QCoro::Task<SearchResult> searchOf(
    LibraryRepository* repository, std::shared_ptr<MusicServerClient> client, QString keyword)
{
    if (!repository || !client)
        co_return {};
    co_return co_await repository->searchLibrary(*client, std::move(keyword));
}

// The page opens only after the colours are worked out. Without a local file, a readable image or
// a colour result, the scheme carries just `isDark` and the page opens all the same.
QCoro::Task<void> openArtistWithColours(QPointer<Browse> browse, LibraryArtist artist, QUrl imageFile, bool dark)
{
    CoverColorScheme scheme;
    scheme.isDark = dark;
    const QString path = imageFile.isLocalFile() ? imageFile.toLocalFile() : QString();
    if (!path.isEmpty()) {
        const QImage image(path);
        if (!image.isNull()) {
            const std::optional<CoverColors> colours = co_await coverColorsOfImage(image, dark);
            if (colours) {
                scheme.backgroundColor = colours->backgroundColor;
                scheme.titleColor = colours->titleColor;
                scheme.primaryColor = colours->primaryColor;
            }
        }
    }
    // The `Browse` may have been destroyed while the colours were awaited; the QPointer is null
    // then and nothing is pushed.
    if (browse)
        browse->push(artistInfoLocation(artist, scheme));
}

} // namespace

QCoro::Task<PagedList<LibraryAlbum>> NoBrowseReads::fetchAlbums(QList<LibraryFilter>, int, QList<SortType>, int, bool)
{
    // `co_return` makes the body a coroutine, so the caller gets a finished task with an empty
    // page and can await it like a real read.
    co_return {};
}

QCoro::Task<QList<LibraryArtist>> NoBrowseReads::fetchArtists(QList<LibraryFilter>, bool)
{
    co_return {};
}

QCoro::Task<PagedList<LibraryArtist>> NoBrowseReads::fetchArtistsPage(QList<LibraryFilter>, int, int)
{
    co_return {};
}

QCoro::Task<std::optional<int>> NoBrowseReads::artistSongCount(LibraryArtist)
{
    co_return std::nullopt;
}

QCoro::Task<ArtistSongStats> NoBrowseReads::artistSongStats(QStringList)
{
    co_return {};
}

QCoro::Task<QList<Genre>> NoBrowseReads::listGenres()
{
    co_return {};
}

QCoro::Task<SearchResult> NoBrowseReads::searchLibrary(QString)
{
    co_return {};
}

BrowseReads& BrowseReads::none()
{
    // Built on the first call and shared by each context that was given no reads; it has no state,
    // so sharing it mixes nothing up.
    static NoBrowseReads nothing;
    return nothing;
}

// Only references are kept, so the library and the server have to outlive this object and the
// calls made on it.
LibraryBrowseReads::LibraryBrowseReads(CurrentLibrary& library, CurrentServer& server)
    : m_library(library)
    , m_server(server)
{
}

QCoro::Task<PagedList<LibraryAlbum>> LibraryBrowseReads::fetchAlbums(
    QList<LibraryFilter> filters, int page, QList<SortType> sorts, int size, bool force)
{
    // This is a plain function that returns the task of `albumsOf`. Repository and client are
    // looked up now, and no coroutine frame holds `this`, so the task does not depend on this
    // object afterwards.
    return albumsOf(m_library.repository(), m_server.client(), std::move(filters), page, std::move(sorts), size, force);
}

QCoro::Task<QList<LibraryArtist>> LibraryBrowseReads::fetchArtists(QList<LibraryFilter> filters, bool force)
{
    return artistsOf(m_library.repository(), m_server.client(), std::move(filters), force);
}

QCoro::Task<PagedList<LibraryArtist>> LibraryBrowseReads::fetchArtistsPage(
    QList<LibraryFilter> filters, int page, int size)
{
    return artistPageOf(m_library.repository(), m_server.client(), std::move(filters), page, size);
}

QCoro::Task<std::optional<int>> LibraryBrowseReads::artistSongCount(LibraryArtist artist)
{
    return songCountOf(m_library.repository(), m_server.client(), std::move(artist));
}

QCoro::Task<ArtistSongStats> LibraryBrowseReads::artistSongStats(QStringList artistIds)
{
    return statsOf(m_library.repository(), m_server.client(), std::move(artistIds));
}

QCoro::Task<QList<Genre>> LibraryBrowseReads::listGenres()
{
    // Genres are asked of the client directly, so this read works without a repository, unlike the
    // others here.
    return genresOf(m_server.client());
}

QCoro::Task<SearchResult> LibraryBrowseReads::searchLibrary(QString keyword)
{
    return searchOf(m_library.repository(), m_server.client(), std::move(keyword));
}

namespace {

RowListModel<QString>* makeKeywordRows(QObject* parent)
{
    return new RowListModel<QString>({ { "entry", [](const QString& keyword) { return keyword; } } }, parent);
}

} // namespace

// Both row models are made once as children of this object and only refilled later, so the
// pointers QML gets stay good as long as the object lives.
Browse::Browse(BrowseContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_historyRows(makeKeywordRows(this))
    , m_sidebarSuggestions(makeKeywordRows(this))
{
}

Browse::~Browse() = default;

void Browse::installOn(QQmlEngine& engine)
{
    // Stored as a plain `QObject*` because `create` reads that type back before casting. This has
    // to happen before QML first uses the singleton, since the engine calls `create` once and
    // keeps the answer.
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

Browse* Browse::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<Browse*>(engine->property(engineProperty).value<QObject*>())) {
            // The engine takes ownership of what `create` returns unless told otherwise, and would
            // then delete an object that belongs to C++.
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    // Has no parent, so this one is left to the engine to own and delete.
    return new Browse(BrowseContext {});
}

bool Browse::hasClient() const
{
    return m_context.server.client() != nullptr;
}

MusicServerType Browse::serverKind() const
{
    const ServerKind* kind = m_context.server.kind();
    return kind ? kind->type : MusicServerType::subsonic;
}

const ServerAbilities& Browse::abilities() const
{
    // The leading `::` picks the free lookup function, while the inner call is the member above.
    // Without a server the answer is therefore what Subsonic can do, not an empty set.
    return ::serverKind(serverKind()).abilities;
}

bool Browse::hasServer() const
{
    return m_context.server.kind() != nullptr;
}

// Answers a copy: a changed order takes effect only when it is handed back to `saveSorts`.
SortTypeSettings Browse::sorts() const
{
    return m_context.settings ? m_context.settings->sortTypeSettings : SortTypeSettings::groupAbsent();
}

void Browse::saveSorts(const SortTypeSettings& sorts) const
{
    if (AppSettings* settings = m_context.settings) {
        // The value in memory changes first, so `sorts()` already answers the new orders; then
        // this one group is saved under its key. Without settings the change is dropped.
        settings->sortTypeSettings = sorts;
        settings->saveSettingsGroup(SortTypeSettings::key, sorts.toJson());
    }
}

bool Browse::artistGrid() const
{
    return m_context.settings && m_context.settings->personalizationSettings.artistGrid;
}

void Browse::setArtistGrid(bool grid) const
{
    if (AppSettings* settings = m_context.settings) {
        settings->personalizationSettings.artistGrid = grid;
        settings->savePersonalizationSettings();
    }
}

int Browse::currentYear() const
{
    return m_context.year.value_or(QDate::currentDate().year());
}

void Browse::copyText(const QString& text) const
{
    copyTextToClipboard(text, m_context.prompts);
}

QStringList Browse::searchHistory() const
{
    const AppSettings* settings = m_context.settings;
    return settings && settings->librarySettings ? settings->librarySettings->value().searchHistory : QStringList {};
}

// Reading the property may refill the model. An unchanged history leaves the rows alone, so a mere
// re-read does not reset the views on it.
ListModelBase* Browse::searchHistoryRows() const
{
    // A changed history is made anew, so the chips are too and the first of
    // them takes the focus again, as after the chip that had it went.
    const QStringList history = searchHistory();
    if (history != m_historyRows->rows()) {
        m_historyRows->clear();
        m_historyRows->appendRows(history);
    }
    return m_historyRows;
}

void Browse::suggestFor(const QString& typed)
{
    // Matches keep the order of the history: with "Blue Moon", "Red" and "moonlight" stored,
    // "moon" gives "Blue Moon" and "moonlight". An empty text is contained in every entry, so it
    // suggests the whole history.
    QStringList matching;
    for (const QString& keyword : searchHistory()) {
        if (keyword.contains(typed, Qt::CaseInsensitive))
            matching.append(keyword);
    }
    // Made anew each time, so the list's current entry starts again from the top.
    m_sidebarSuggestions->clear();
    m_sidebarSuggestions->appendRows(matching);
}

// Stores before it signals, since the signal makes QML call `searchHistoryRows`, which reads the
// settings again. The signal is sent even when there are no settings to write to.
void Browse::saveHistory(const QStringList& history)
{
    AppSettings* settings = m_context.settings;
    if (settings && settings->librarySettings) {
        settings->librarySettings->value().searchHistory = history;
        settings->saveLibrarySettings();
    }
    Q_EMIT searchHistoryChanged();
}

void Browse::addSearchHistory(const QString& keyword)
{
    // A scratch object that lends its `recordSearch` rule to a copy of the history. Only its
    // history is saved, so its other default values never reach the real settings.
    LibrarySettings settings;
    settings.searchHistory = searchHistory();
    settings.recordSearch(keyword);
    saveHistory(settings.searchHistory);
}

void Browse::removeSearchHistory(const QString& keyword)
{
    QStringList history = searchHistory();
    // Removes exact matches only, case included, although `suggestFor` ignores case. A keyword
    // that is not there still leads to a save and a signal.
    history.removeAll(keyword);
    saveHistory(history);
}

void Browse::clearSearchHistory()
{
    saveHistory({});
}

// "abc" comes back untouched and starts nothing. "abc" with a line break starts the search for
// "abc" and answers "abc", which clears the break from the box. A line break alone searches for
// the empty text.
QString Browse::submitSidebarSearch(const QString& text)
{
    if (!text.endsWith(u'\n'))
        return text;
    const QString rest = text.chopped(1);
    startTask(this, searchOrTransfer(rest), u"搜索失败："_s);
    return rest;
}

QCoro::Task<void> Browse::searchOrTransfer(QString text)
{
    // Taken before the first await, because the window may close while the transfer is being
    // tried; members may be touched afterwards only if this is still set.
    QPointer<Browse> self(this);
    if (SearchTransfer* transfer = m_context.transfer) {
        const bool taken = co_await transfer->openTransfer(text);
        if (!self || taken)
            co_return;
    }
    // Reached when there is no transfer or it declined the text, so an address that was taken
    // never enters the history.
    if (!text.isEmpty())
        addSearchHistory(text);
    // The route is built by name with the keyword as its parameter; if that fails, the plain
    // search page opens instead.
    const std::optional<QString> path = pathForName(u"searchKeyword"_s, { { u"keyword"_s, text } });
    // An empty box opens the page of the history.
    push(text.isEmpty() || !path ? u"/search"_s : *path);
}

// Skips the transfer check of `searchOrTransfer`. The keyword is recorded again, which moves it to
// the front of the history.
void Browse::chooseSidebarSuggestion(const QString& keyword)
{
    if (keyword.isEmpty())
        return;
    addSearchHistory(keyword);
    if (const std::optional<QString> path = pathForName(u"searchKeyword"_s, { { u"keyword"_s, keyword } }))
        push(*path);
}

void Browse::push(const QString& location, const QVariant& extra) const
{
    m_context.navigation.pushWith(location, extra);
}

// Debounces through an id the caller keeps, which must not be null. Three calls in a row with one
// id cancel the first two, and only the last action runs. Without a scheduler the action runs
// before this returns and the id stays 0. Running a scheduled action does not by itself clear the
// id.
void Browse::schedule(int delayMs, std::function<void()> action, quint64* id) const
{
    cancel(id);
    if (!m_context.scheduler) {
        action();
        return;
    }
    *id = m_context.scheduler->schedule(delayMs, std::move(action));
}

// An id of 0 means nothing is scheduled. It is reset here in each case, so a second call does
// nothing.
void Browse::cancel(quint64* id) const
{
    if (*id && m_context.scheduler)
        m_context.scheduler->cancel(*id);
    *id = 0;
}

QString albumSubtitle(const LibraryAlbum& album)
{
    return album.albumArtists.isEmpty() ? album.artists.join(u'/') : album.albumArtists.join(u'/');
}

QString albumSongsLocation(const LibraryAlbum& album)
{
    // Years of 0 or 1970 both read as "Unknown", while 1971 is shown as "1971".
    const QString year
        = album.year <= 1970 ? QCoreApplication::translate("Browse", "Unknown") : QString::number(album.year);
    PageInfo info { u"album"_s, album.title, QCoreApplication::translate("Browse", "year: ") + year, album.id, false };
    const QMap<QString, QString> query = info.toQuery();
    // A QMap gives its keys sorted, which would put `id` first; this list sets the order of the
    // query instead. A key the map lacks still goes in, with an empty value.
    QList<std::pair<QString, QString>> pairs;
    for (const QString& key : { u"type"_s, u"pageTitle"_s, u"pageSubTitle"_s, u"id"_s, u"isSmartPlaylist"_s })
        pairs.append({ key, query.value(key) });
    return buildLocation(u"/songs"_s, pairs);
}

// Returns before the page is open. Artist and URL are moved into the coroutine, so the caller's
// own may go at once.
void openArtistPage(Browse* browse, LibraryArtist artist, QUrl imageFile, bool dark)
{
    startTask(
        browse, openArtistWithColours(browse, std::move(artist), std::move(imageFile), dark), u"打开歌手页失败："_s);
}
