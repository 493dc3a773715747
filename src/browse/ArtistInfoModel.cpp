/*
 * Holds the state behind an artist page's header: the artist's fields, what the server allows, the
 * tabs, and the actions to rate, favour and match. setRoute() shows at once what the route
 * carries; when the lists, an item id and QML's completion are there, start() runs
 * loadArtistInfo() a single time. That fills in missing counts, sets off separate tasks for the
 * biography and the match agents, and last checks the songs for duplicates and unorganized ones.
 * Results land in m_artist and a few flags, and one changed() signal tells the page and rebuilds
 * the tabs.
 */
#include "browse/ArtistInfoModel.h"

#include "browse/LibraryAnalyses.h"
#include "browse/SongLists.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/LibraryFilters.h"
#include "library/repository/LibraryRepository.h"
#include "servers/MusicServerClient.h"
#include "servers/http/MSError.h"
#include "shell/RouteTable.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Without a server kind this is false, so ratings then pass through unscaled.
bool ratesOutOfTen(const ServerKind* kind)
{
    return kind && kind->maxRating == 10.0;
}

} // namespace

ArtistInfoModel::ArtistInfoModel(QObject* parent)
    : QObject(parent)
    , m_agents(new MenuEntriesModel(this))
    , m_tabs(new MenuEntriesModel(this))
{
    // Needed once by hand: the connection below only acts on later changes, and the tab bar would
    // be empty until the first one.
    showTabs();
    // The tabs follow the server, told with the rest of the page.
    connect(this, &ArtistInfoModel::changed, this, &ArtistInfoModel::showTabs);
}

void ArtistInfoModel::setLists(SongLists* lists)
{
    if (m_lists == lists)
        return;
    m_lists = lists;
    if (lists)
        m_sources = lists->services().artistInfo;
    // Also rebuilds the tabs, as the new sources may bring a server with other abilities.
    Q_EMIT changed();
    start();
}

// Emits no changed(), so the tabs are rebuilt directly; it doesn't start a load either.
void ArtistInfoModel::setSources(ArtistInfoSources sources)
{
    m_sources = std::move(sources);
    showTabs();
}

// The key stays fixed while the label is translated, so a tab should be recognised by its key.
void ArtistInfoModel::showTabs()
{
    QList<MenuChoice> tabs {
        { .key = u"albums"_s, .label = QCoreApplication::translate("ArtistInfoModel", "Albums") },
        { .key = u"songs"_s, .label = QCoreApplication::translate("ArtistInfoModel", "Songs") },
    };
    if (showsSimilar())
        tabs.append({ .key = u"similar"_s, .label = QCoreApplication::translate("ArtistInfoModel", "Similar") });
    m_tabs->setEntries(std::move(tabs));
}

void ArtistInfoModel::setRoute(const ArtistRoute& route)
{
    m_route = route;
    // What the page knows before it asks: the artist's stored fields that
    // the header shows; the play figures come with the server's answer.
    const LibraryArtist& given = route.artist;
    LibraryArtist artist(given.serverType, given.serverId, given.sectionId);
    artist.rowId = given.rowId;
    artist.itemId = given.itemId;
    artist.name = given.name;
    artist.albumCount = given.albumCount;
    artist.indexType = given.indexType;
    // An empty address counts as none, so the field stays unset and a reader needs to test only
    // the optional.
    if (given.artistImageUrl && !given.artistImageUrl->isEmpty())
        artist.artistImageUrl = given.artistImageUrl;
    artist.biography = given.biography;
    artist.songCount = given.songCount;
    artist.rating = given.rating;
    artist.starred = given.starred;
    m_artist = artist;
    const std::optional<QColor>& background = route.colors.backgroundColor;
    // An invalid colour is stored as no colour, for the same reason.
    m_coverBackground = background && background->isValid() ? background : std::nullopt;
    Q_EMIT changed();
    start();
}

void ArtistInfoModel::componentComplete()
{
    m_complete = true;
    start();
}

void ArtistInfoModel::start()
{
    // An artist without an item id can't be asked for, so the load waits for a route that has one.
    // m_started is never taken back: a later route changes the fields shown but doesn't load
    // again.
    if (!m_complete || m_started || !m_lists || m_artist.itemId.isEmpty())
        return;
    m_started = true;
    startTask(this, loadArtistInfo(), u"歌手信息加载失败："_s);
}

// Null while there is no client. Callers read the pointer at once and don't keep it, so each
// answer follows the server in use at that moment.
const ServerKind* ArtistInfoModel::kind() const
{
    const std::shared_ptr<MusicServerClient> client = m_sources.client();
    return client ? &client->kind() : nullptr;
}

// m_artist keeps the text as it came; tags and outer blanks are taken out only for display. A
// missing biography gives an empty string.
QString ArtistInfoModel::biography() const
{
    return stripHtmlTags(m_artist.biography).value_or(QString()).trimmed();
}

// translate() fills in %n and picks the plural form by the album count, then arg() puts in the
// songs: 3 and 40 give "3 Albums | 40 Songs" in the source language. An unknown song count shows
// as 0.
QString ArtistInfoModel::countText() const
{
    return QCoreApplication::translate("ArtistInfoModel", "%n Albums | %1 Songs", nullptr, int(m_artist.albumCount))
        .arg(m_artist.songCount.value_or(0));
}

// -1 means not rated, which keeps it apart from a rating of 0. On a scale of ten a stored 7
// becomes 3.5 stars; on other scales a 4 stays 4.
double ArtistInfoModel::stars() const
{
    if (!m_artist.rating)
        return -1;
    return ratesOutOfTen(kind()) ? *m_artist.rating / 2.0 : *m_artist.rating;
}

// Ratings are stored as whole numbers, so a half star can be kept only where one star is worth two
// points.
bool ArtistInfoModel::halfStars() const
{
    return ratesOutOfTen(kind());
}

bool ArtistInfoModel::showsRating() const
{
    const ServerKind* k = kind();
    return k && k->abilities.ratesAlbumsAndArtists;
}

// Depends on the server through showsRating(), so the height can change when the sources do.
int ArtistInfoModel::headerExpandedHeight() const
{
    return showsRating() ? 310 : 290;
}

// Unlike showsRating() and showsAutoMatch(), having no server counts as yes here: the button goes
// away only when a known server lacks favourites. showsSimilar() works the same way.
bool ArtistInfoModel::showsFavorite() const
{
    const ServerKind* k = kind();
    return !k || k->abilities.favourites;
}

bool ArtistInfoModel::showsSimilar() const
{
    const ServerKind* k = kind();
    return !k || k->abilities.similar;
}

bool ArtistInfoModel::showsAutoMatch() const
{
    const ServerKind* k = kind();
    return k && k->abilities.matchesArtists;
}

// Sends a copy of m_artist, so listeners keep a fixed state while this page goes on changing its
// own. Set the new values before calling it. Without lists or a bus nothing is sent.
void ArtistInfoModel::announceArtist()
{
    EventBus* bus = m_lists ? m_lists->services().bus : nullptr;
    if (bus)
        bus->fire(SongUpdatedEvent { nullptr, std::nullopt, std::make_shared<LibraryArtist>(m_artist), nullptr });
}

SongsRoute ArtistInfoModel::songsRoute() const
{
    PageInfo info;
    info.type = u"artist_song"_s;
    info.id = m_artist.itemId;
    return SongsRoute { info, {} };
}

// path comes without its leading slash. The artist's own fields travel in the query, encoded for
// the URL.
QString ArtistInfoModel::analysisLocation(const QString& path) const
{
    QUrlQuery query;
    for (const auto& [key, value] : artistToQuery(m_artist))
        query.addQueryItem(key, value);
    return u"/"_s + path + u"?"_s + query.toString(QUrl::FullyEncoded);
}

QList<LibraryFilter> ArtistInfoModel::artistFilters() const
{
    // By id and by name: a server that files songs under the artist's name
    // answers the second.
    return { LibraryFilter::artist(m_artist.itemId), LibraryFilter::of(FilterType::artistName, m_artist.name) };
}

QCoro::Task<void> ArtistInfoModel::loadArtistInfo()
{
    QPointer<ArtistInfoModel> self(this);
    const std::shared_ptr<MusicServerClient> client = m_sources.client();
    LibraryRepository* repository = m_sources.repository();
    if (!client || !repository) {
        // The page is told even though nothing could be loaded.
        Q_EMIT changed();
        co_return;
    }
    const QList<LibraryFilter> filters = artistFilters();
    // A stored 0 is treated like a missing count and asked for again.
    if (!m_artist.songCount || *m_artist.songCount == 0) {
        QList<SortType> sorts { SortType::ratingDesc };
        const PagedList<LibrarySong> one = co_await repository->fetchSongs(*client, 1, filters, 1, sorts, false);
        if (!self)
            co_return;
        // Only the total matters here; the songs that came with it are dropped. A server that
        // gives no total leaves the count at 0.
        m_artist.songCount = one.total.value_or(0);
    }
    if (m_artist.albumCount == 0) {
        QList<SortType> sorts { SortType::publishTimeDesc };
        const PagedList<LibraryAlbum> one = co_await repository->fetchAlbums(*client, filters, 1, sorts, 1, false);
        if (!self)
            co_return;
        m_artist.albumCount = one.total.value_or(0);
    }
    // Neither task is awaited, so a slow or failing biography or agent list doesn't hold up the
    // song checks below. They start after the counts are in, so an artist announced by the
    // biography task carries them.
    startTask(this, refreshArtistBiography(), u"歌手简介加载失败："_s);
    startTask(this, loadMatchAgents(), u"匹配代理加载失败："_s);
    Q_EMIT changed();
    // A direct server would be asked for every song of the artist: no analyses then.
    if (client->server().directMode)
        co_return;
    QList<SortType> sorts { SortType::ratingDesc };
    const PagedList<LibrarySong> all = co_await repository->fetchSongs(*client, 0, filters, 1, sorts, false);
    if (!self)
        co_return;
    // Only whether there are any is kept. ArtistAnalysisModel fetches the songs and works out its
    // rows by itself.
    m_hasDuplicates = !groupDuplicateSongs(all.items).isEmpty();
    m_hasUnorganized = !findUnorganizedSongs(all.items).isEmpty();
    Q_EMIT changed();
}

QCoro::Task<void> ArtistInfoModel::refreshArtistBiography()
{
    // A biography of nothing but blanks counts as missing and is fetched.
    if (m_artist.biography && !m_artist.biography->trimmed().isEmpty())
        co_return;
    QPointer<ArtistInfoModel> self(this);
    const std::shared_ptr<MusicServerClient> client = m_sources.client();
    LibraryRepository* repository = m_sources.repository();
    if (!client || !repository)
        co_return;
    // Copied before the await, as m_artist may change or go away with the model while the request
    // runs.
    const QString itemId = m_artist.itemId;
    const std::optional<QString> name = m_artist.name;
    const std::optional<LibraryArtist> detail = co_await repository->fetchArtistDetail(*client, itemId, name);
    if (!self || !detail || !detail->biography || detail->biography->trimmed().isEmpty())
        co_return;
    // Only the biography is taken from the answer, so a rating the user gave in the meantime isn't
    // overwritten.
    m_artist.biography = detail->biography;
    announceArtist();
    Q_EMIT changed();
}

// Serves both actions. With favourite unset, value is sent as a rating; true adds a favourite,
// false removes it, and value is then ignored. An empty text means no toast for that outcome.
QCoro::Task<void> ArtistInfoModel::rateArtist(
    double value, std::optional<bool> favourite, QString successText, QString failureText)
{
    const std::shared_ptr<MusicServerClient> client = m_sources.client();
    LibraryRepository* repository = m_sources.repository();
    // One change at a time: a second click while the first is under way is dropped, not queued. It
    // would otherwise remember the unconfirmed rating as the old one and put that back on failure.
    if (m_ratingBusy || !client || !repository)
        co_return;
    QPointer<ArtistInfoModel> self(this);
    m_ratingBusy = true;
    const std::optional<int> oldRating = m_artist.rating;
    const std::optional<QDateTime> oldStarred = m_artist.starred;
    // value is in stars. On a scale of ten 3.5 becomes 7; on other scales it is rounded down to 3.
    const int rating = int(std::floor(ratesOutOfTen(&client->kind()) ? value * 2 : value));
    // A new rating shows at once, before the server answers. A favourite change shows only after
    // the read-back.
    if (!favourite)
        m_artist.rating = rating;
    Q_EMIT changed();
    std::optional<LibraryArtist> readBack;
    QString failure;
    try {
        ItemTarget target;
        target.artistId = m_artist.itemId;
        bool sent = false;
        if (!favourite)
            sent = co_await client->rateItem(rating, target);
        else if (*favourite)
            sent = co_await client->addFavorite(target);
        else
            sent = co_await client->removeFavorite(target);
        // The artist is read back after the server has taken the change, so the page shows what is
        // stored there rather than what was asked for.
        if (sent) {
            const QString itemId = m_artist.itemId;
            const std::optional<QString> name = m_artist.name;
            readBack = co_await repository->fetchArtistDetail(*client, itemId, name);
        }
    } catch (const HttpError& error) {
        // A not-found answer gets a translated text, other HTTP errors their own message. It is
        // only noted here, as the toast needs m_sources and so has to wait for the check of self.
        const bool notFound = error.info() && error.info()->type == MSExceptionType::notFound;
        failure
            = notFound ? QCoreApplication::translate("ArtistInfoModel", "Request resource not found") : error.message();
        logError(u"评分失败: "_s + errorText(error));
    } catch (const std::exception& error) {
        failure = errorText(error);
        logError(u"评分失败: "_s + failure);
    }
    if (!self)
        co_return;
    m_ratingBusy = false;
    // Only a read-back counts as success. A refused change, an exception or an empty answer all
    // lead to the old values below.
    if (readBack) {
        m_artist.rating = readBack->rating;
        m_artist.starred = readBack->starred;
        if (!successText.isEmpty())
            m_sources.prompts->showSuccessToast(successText);
        Q_EMIT changed();
        co_return;
    }
    // Nothing the server said changes what the user had.
    m_artist.rating = oldRating;
    m_artist.starred = oldStarred;
    Q_EMIT changed();
    // A failed favourite can show two toasts: the error's text, then the caller's. rate() passes
    // no text of its own, so it shows the first at most.
    if (!failure.isEmpty())
        m_sources.prompts->showFailureToast(failure);
    if (!failureText.isEmpty())
        m_sources.prompts->showFailureToast(failureText);
}

void ArtistInfoModel::rate(double value)
{
    startTask(this, rateArtist(value, std::nullopt, QString(), QString()), u"评分失败: "_s);
}

void ArtistInfoModel::toggleFavorite()
{
    // Read before the task starts, so that the request and its success text rest on the same
    // state.
    const bool wasStarred = starred();
    startTask(this,
        rateArtist(0, !wasStarred,
            wasStarred ? QCoreApplication::translate("ArtistInfoModel", "Successfully removed")
                       : QCoreApplication::translate("ArtistInfoModel", "Added to favorites successfully"),
            QCoreApplication::translate("ArtistInfoModel", "Operation failed")),
        u"收藏失败: "_s);
}

QCoro::Task<void> ArtistInfoModel::loadMatchAgents()
{
    QPointer<ArtistInfoModel> self(this);
    const std::shared_ptr<MusicServerClient> client = m_sources.client();
    // Matching is an extra interface that only some clients have. For the others, and for no
    // client at all, the cast gives null and the menu is left as it is.
    auto* matcher = dynamic_cast<MetadataMatcher*>(client.get());
    if (!matcher)
        co_return;
    QList<PlexAgent> agents;
    try {
        agents = co_await matcher->listAgents();
    } catch (const std::exception& error) {
        // The error ends here: agents stays empty, so the menu is cleared below.
        logError(u"匹配代理加载失败："_s + errorText(error));
    }
    if (!self)
        co_return;
    QList<MenuChoice> entries;
    for (const PlexAgent& agent : agents)
        entries.append({ .key = agent.identifier, .label = agent.name });
    m_agents->setEntries(std::move(entries));
}

// agent is taken by value because autoMatch() holds only a reference, which may be gone when the
// coroutine resumes. The result is true only once a biography has arrived, so a match applied
// without one still ends as false.
QCoro::Task<bool> ArtistInfoModel::autoMatchArtist(QString agent)
{
    QPointer<ArtistInfoModel> self(this);
    const std::shared_ptr<MusicServerClient> client = m_sources.client();
    LibraryRepository* repository = m_sources.repository();
    auto* matcher = dynamic_cast<MetadataMatcher*>(client.get());
    if (!matcher || !repository)
        co_return false;
    const QString itemId = m_artist.itemId;
    const std::optional<QString> name = m_artist.name;
    try {
        QList<PlexMatch> candidates = co_await matcher->listMatches(agent, itemId);
        if (candidates.isEmpty())
            co_return false;
        // Highest score first; equal scores keep the order the server gave. Of 80, 95 and 95 the
        // second candidate is taken.
        std::stable_sort(candidates.begin(), candidates.end(),
            [](const PlexMatch& a, const PlexMatch& b) { return a.score > b.score; });
        const PlexMatch best = candidates.first();
        const bool applied = co_await matcher->matchMetadata(best.guid, itemId, best.name);
        if (!applied)
            co_return false;
        // Up to three reads, with a wait before each one, the first included. The first answer
        // with a biography ends the loop.
        for (int attempt = 0; attempt < 3; ++attempt) {
            co_await QCoro::sleepFor(m_matchRetryDelay);
            if (!self)
                co_return false;
            const std::optional<LibraryArtist> detail = co_await repository->fetchArtistDetail(*client, itemId, name);
            if (!self)
                co_return false;
            // The server fills in the biography only once the agent has answered.
            if (detail && detail->biography && !detail->biography->trimmed().isEmpty()) {
                m_artist.rating = detail->rating;
                m_artist.starred = detail->starred;
                m_artist.biography = detail->biography;
                // Announced after all three fields are set, because the event carries a copy taken
                // at this moment.
                announceArtist();
                Q_EMIT changed();
                co_return true;
            }
        }
    } catch (const std::exception& error) {
        // The exception is not passed on: the caller gets false, as for any other failed match.
        logError(u"自动匹配失败："_s + errorText(error));
    }
    co_return false;
}

void ArtistInfoModel::autoMatch(const QString& agent)
{
    QPointer<ArtistInfoModel> self(this);
    QCoro::Task<bool> matching = autoMatchArtist(agent);
    // The result arrives after this method has returned, so the callback holds a QPointer and
    // shows nothing when the model is gone.
    startTask<ArtistInfoModel*, bool>(this, std::move(matching), [self](bool matched) {
        if (!self)
            return;
        UserPrompts& prompts = *self->m_sources.prompts;
        if (matched)
            prompts.showSuccessToast(QCoreApplication::translate("ArtistInfoModel", "Match Success"));
        else
            prompts.showFailureToast(QCoreApplication::translate("ArtistInfoModel", "Match Failed"));
    });
}
