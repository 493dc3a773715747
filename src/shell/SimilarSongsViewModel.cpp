/*
 * Keeps two song lists for the song that is playing, similar songs and hot songs of its artist,
 * and shows them through three row models. A change of song starts a refresh, which asks the
 * server for similar songs, then the repository for the hot ones, and writes results only while
 * they are still wanted. Playing or queueing a suggestion goes through the playback control. Every
 * change of the lists or the queue marks ends in readRows, which derives all rows anew. Coroutines
 * here can outlive the object, so they check a guarded pointer after waiting.
 */
#include "shell/SimilarSongsViewModel.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/ViewModelTask.h"
#include "library/CurrentLibrary.h"
#include "library/LibraryFilters.h"
#include "library/repository/LibraryRepository.h"
#include "model/ServerConfig.h"
#include "playback/PlaybackControl.h"
#include "playback/PlaybackState.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "servers/MusicServerClient.h"

#include <QHash>
#include <QPointer>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

QString failureText(std::exception_ptr failure)
{
    return taskFailureText(std::move(failure));
}

SuggestedSongRow rowOf(const LibrarySong& song, const QSet<QString>& queued)
{
    SuggestedSongRow row;
    row.rowId = song.rowId;
    row.id = song.id;
    row.title = song.title;
    const QString artists = song.artists.join(u'/');
    row.artist = artists;
    // Artists "A" and "B" with album "C" give "A/B - C". If either side is empty, plain joining
    // yields the other one without a dash.
    row.subtitle = artists.isEmpty() || song.album.isEmpty() ? artists + song.album : artists + u" - "_s + song.album;
    row.albumId = song.albumId;
    row.coverArtId = song.coverArtId.value_or(QString());
    row.album = song.album;
    const QString albumArtists = song.albumArtists.join(u'/');
    // The cover is credited to the album's artists, or to the song's own if the album names none.
    row.coverArtist = albumArtists.isEmpty() ? artists : albumArtists;
    row.year = song.year.value_or(0);
    row.queued = queued.contains(song.rowId);
    return row;
}

RowListModel<SuggestedSongRow>* makeRows(QObject* parent)
{
    using Row = SuggestedSongRow;
    return new RowListModel<Row>(
        { { "rowId", [](const Row& r) { return r.rowId; } }, { "songId", [](const Row& r) { return r.id; } },
            { "title", [](const Row& r) { return r.title; } }, { "subtitle", [](const Row& r) { return r.subtitle; } },
            { "artist", [](const Row& r) { return r.artist; } }, { "albumId", [](const Row& r) { return r.albumId; } },
            { "coverArtId", [](const Row& r) { return r.coverArtId; } },
            { "album", [](const Row& r) { return r.album; } },
            { "coverArtist", [](const Row& r) { return r.coverArtist; } },
            { "year", [](const Row& r) { return r.year; } }, { "queued", [](const Row& r) { return r.queued; } } },
        parent);
}

// The stored local records of the songs, for those that carry none: a song
// read from the server knows nothing of its download or its saved lyrics.
QCoro::Task<QList<LibrarySong>> withStoredLocalInfo(LibraryRepository* repository, QList<LibrarySong> songs)
{
    QStringList rowIds;
    for (const LibrarySong& song : std::as_const(songs)) {
        if (!song.localSongInfo)
            rowIds.append(song.rowId);
    }
    // When each song already has its record, the repository is not asked at all.
    if (rowIds.isEmpty())
        co_return songs;
    const QList<LibrarySong> stored = co_await repository->findSongsByRowIds(rowIds);
    // Looked up by row id, so neither the order of the stored songs nor gaps among them matter.
    QHash<QString, LocalSongInfo> local;
    for (const LibrarySong& song : stored) {
        if (song.localSongInfo)
            local.insert(song.rowId, *song.localSongInfo);
    }
    for (LibrarySong& song : songs) {
        if (!song.localSongInfo && local.contains(song.rowId))
            song.localSongInfo = local.value(song.rowId);
    }
    co_return songs;
}

QList<std::shared_ptr<LibrarySong>> shared(QList<LibrarySong> songs)
{
    QList<std::shared_ptr<LibrarySong>> list;
    list.reserve(songs.size());
    for (LibrarySong& song : songs)
        list.append(std::make_shared<LibrarySong>(std::move(song)));
    return list;
}

} // namespace

SimilarSongsViewModel::SimilarSongsViewModel(EventBus& bus, CurrentServer& server, CurrentLibrary& library,
    Connectivity& connectivity, PlaybackControl& playback, QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_library(library)
    , m_connectivity(connectivity)
    , m_playback(playback)
    , m_similarRows(makeRows(this))
    , m_hotRows(makeRows(this))
    , m_allSimilarRows(makeRows(this))
    , m_songs(bus.on<SongUpdatedEvent>([this](const SongUpdatedEvent& event) { apply(event); }))
{
}

SimilarSongsViewModel::~SimilarSongsViewModel() = default;

// Forgetting the remembered song makes currentSongChanged see a new one, so the lists are fetched
// even if the same song is still playing.
void SimilarSongsViewModel::attach()
{
    m_song.reset();
    currentSongChanged();
}

// Refreshes only when the id of the playing song differs from the remembered one. Going from a
// song to none also counts as a change, and that refresh empties the lists.
void SimilarSongsViewModel::currentSongChanged()
{
    std::optional<AudioInfo> entry = m_playback.state().currentEntry();
    const bool same = entry.has_value() == m_song.has_value() && (!entry || entry->id == m_song->id);
    if (same && m_song)
        return;
    // The remembered copy serves for its ids; the image would only take up memory.
    if (entry)
        entry->coverImage.reset();
    m_song = std::move(entry);
    // Nothing to refresh before any song played.
    if (!m_song && same)
        return;
    startTask(this, refreshSimilarSongs(), u"刷新相似歌曲失败: "_s);
}

// The lists stay as they are; only the queued marks of the rows can differ.
void SimilarSongsViewModel::queueChanged()
{
    readRows();
}

// Without a client the section stays visible; it is hidden only for a server kind that lacks the
// ability.
bool SimilarSongsViewModel::showSimilarSection() const
{
    const std::shared_ptr<MusicServerClient> client = m_server.client();
    return !client || client->kind().abilities.similar;
}

void SimilarSongsViewModel::setLists(
    QList<std::shared_ptr<LibrarySong>> hotSongs, QList<std::shared_ptr<LibrarySong>> similarSongs)
{
    m_hotSongs = std::move(hotSongs);
    m_similarSongs = std::move(similarSongs);
    readRows();
    Q_EMIT changed();
}

std::optional<QString> SimilarSongsViewModel::playingRowId() const
{
    const std::optional<AudioInfo> entry = m_playback.state().currentEntry();
    return entry ? std::optional<QString>(entry->id) : std::nullopt;
}

void SimilarSongsViewModel::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT changed();
}

QCoro::Task<void> SimilarSongsViewModel::refreshSimilarSongs()
{
    // Each run takes a number, which retires the runs before it: if run 5 starts while run 4 is
    // waiting, run 4 finds 5 in the counter and drops its result. Counting comes before the test
    // for a song, so emptying the lists retires older runs too.
    const quint64 refresh = ++m_refreshes;
    if (!m_song) {
        m_similarSongs.clear();
        m_hotSongs.clear();
        readRows();
        setLoading(false);
        co_return;
    }
    setLoading(true);
    // The ids are copied before the first wait, since m_song may be another song afterwards.
    const QString requestedId = m_song->id;
    // One artist id: the library's artist filter matches a single id, and the
    // joined ids of a song with several artists match none.
    const QString artistId = m_song->artistIds.section(u'/', 0, 0);
    const QString itemId = m_song->itemId;
    QPointer<SimilarSongsViewModel> self(this);
    // Only the newest refresh writes, and only while its song still plays.
    const auto stillWanted = [self, refresh, requestedId] {
        return self && self->m_refreshes == refresh && self->playingRowId() == requestedId;
    };
    // Holding the shared pointer keeps the client alive through the waits, even if the current
    // server changes meanwhile.
    const std::shared_ptr<MusicServerClient> client = m_server.client();
    LibraryRepository* repository = m_library.repository();
    const bool usable = m_connectivity.networkUsable();

    if (usable && client) {
        std::exception_ptr failure;
        try {
            QList<Song> answer = co_await client->listSimilarSongs(itemId, similarCount);
            // An empty answer leaves the previous similar songs in place.
            if (!answer.isEmpty() && stillWanted()) {
                QList<LibrarySong> songs;
                songs.reserve(answer.size());
                for (Song& song : answer)
                    songs.append(librarySongFromSong(std::move(song)));
                if (repository) {
                    // The song rows only: the local rows keep their downloads and saved lyrics.
                    co_await repository->saveSongsWithFolders(songs);
                    songs = co_await withStoredLocalInfo(repository, std::move(songs));
                }
                // Asked again, because saving and reading the local records are waits in which the
                // song may have changed.
                if (stillWanted()) {
                    self->m_similarSongs = shared(std::move(songs));
                    self->readRows();
                    // Announced at once, so the similar songs need not wait for the hot ones.
                    Q_EMIT self->changed();
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // A failed request leaves the similar songs as they were; the hot songs still come.
        if (failure)
            logWarning(u"获取相似歌曲失败: "_s + failureText(failure));
    }
    if (!self)
        co_return;

    // This part does not depend on the network test above, only on having both a client and a
    // repository.
    if (client && repository) {
        std::exception_ptr failure;
        try {
            QList<LibraryFilter> filters;
            filters.append(LibraryFilter::artist(artistId));
            QList<SortType> sorts;
            sorts.append(SortType::ratingDesc);
            PagedList<LibrarySong> page = co_await repository->fetchSongs(*client, hotCount, filters, 1, sorts, false);
            QList<LibrarySong> songs = co_await withStoredLocalInfo(repository, std::move(page.items));
            if (stillWanted()) {
                // No signal is needed here: setLoading below emits changed for the same run.
                self->m_hotSongs = shared(std::move(songs));
                self->readRows();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            logWarning(u"获取热门歌曲失败: "_s + failureText(failure));
    }
    // Only the run number counts here, not the song, so the newest run ends the loading state even
    // if its results were dropped. An older run leaves the state to its successor.
    if (self && self->m_refreshes == refresh)
        self->setLoading(false);
}

bool SimilarSongsViewModel::matchesSongId(const AudioInfo& entry, const LibrarySong& song)
{
    // The id of a queue entry is compared with the library row id, not with the song's own id.
    return entry.id == song.rowId;
}

// A song already in the queue is played where it stands instead of being inserted twice. The steps
// must keep their order: playQueueSong finds the song by its row id, so the insertion has to be
// finished first. The song is taken by value so that it lasts through the waits.
QCoro::Task<void> SimilarSongsViewModel::playSuggestedSong(LibrarySong song)
{
    QPointer<SimilarSongsViewModel> self(this);
    const QList<AudioInfo> queue = m_playback.queueSongs();
    const bool queued = std::any_of(
        queue.begin(), queue.end(), [&song](const AudioInfo& entry) { return matchesSongId(entry, song); });
    if (!queued)
        co_await insertAfterCurrentSong(song);
    if (!self)
        co_return;
    co_await m_playback.playQueueSong(song.rowId);
    if (!self)
        co_return;
    co_await m_playback.play();
}

QCoro::Task<void> SimilarSongsViewModel::insertAfterCurrentSong(LibrarySong song)
{
    QPointer<SimilarSongsViewModel> self(this);
    const std::optional<int> current = m_playback.queuePosition();
    // With position 3 playing, the song goes to 4; without a position, -1 + 1 puts it at the
    // front.
    const int position = current.value_or(-1) + 1;
    LibraryRepository* repository = m_library.repository();
    if (!song.localSongInfo && repository) {
        // A record stored meanwhile (a download) is kept, not replaced by an empty one.
        const std::optional<LibrarySong> stored = co_await repository->findSongById(song.rowId);
        if (!self)
            co_return;
        if (stored && stored->localSongInfo) {
            song.localSongInfo = stored->localSongInfo;
        } else {
            // No record exists yet, so one holding just the id is stored, and the queued song
            // carries the same record.
            LocalSongInfo info;
            info.id = song.rowId;
            song.localSongInfo = info;
            co_await repository->saveLocalSongInfo(info);
            if (!self)
                co_return;
        }
    }
    m_playback.insertIntoQueue(position, songFromDbRow(song));
    // The song is in the queue now, so its rows get their queued mark.
    readRows();
    Q_EMIT changed();
}

// Gives a copy, or none for an index out of range or an empty entry. The copy lets the started
// coroutine go on when a refresh replaces the list.
std::optional<LibrarySong> SimilarSongsViewModel::suggestionAt(bool similar, int index) const
{
    const QList<std::shared_ptr<LibrarySong>>& list = similar ? m_similarSongs : m_hotSongs;
    if (index < 0 || index >= list.size() || !list.at(index))
        return std::nullopt;
    return *list.at(index);
}

void SimilarSongsViewModel::playSuggestion(bool similar, int index)
{
    if (std::optional<LibrarySong> song = suggestionAt(similar, index))
        startTask(this, playSuggestedSong(std::move(*song)), u"播放推荐歌曲失败: "_s);
}

void SimilarSongsViewModel::queueSuggestion(bool similar, int index)
{
    if (std::optional<LibrarySong> song = suggestionAt(similar, index))
        startTask(this, insertAfterCurrentSong(std::move(*song)), u"插入推荐歌曲失败: "_s);
}

void SimilarSongsViewModel::readRows()
{
    // The queue is read once into a set, so that each row's mark is a quick lookup.
    QSet<QString> queued;
    for (const AudioInfo& entry : m_playback.queueSongs())
        queued.insert(entry.id);
    const auto rowsOf = [&queued](const QList<std::shared_ptr<LibrarySong>>& songs, qsizetype limit) {
        QList<SuggestedSongRow> rows;
        for (const auto& song : songs) {
            // The limit counts rows made, not entries visited, so empty entries do not shorten the
            // visible list.
            if (rows.size() >= limit)
                break;
            if (song)
                rows.append(rowOf(*song, queued));
        }
        return rows;
    };
    const RowListModel<SuggestedSongRow>::Key byRowId = [](const SuggestedSongRow& row) { return row.rowId; };
    m_similarRows->assign(rowsOf(m_similarSongs, shownSimilar), byRowId);
    m_hotRows->assign(rowsOf(m_hotSongs, shownHot), byRowId);
    // The same similar songs once more, without the limit.
    m_allSimilarRows->assign(rowsOf(m_similarSongs, m_similarSongs.size()), byRowId);
}

// Swaps in the updated song wherever its row id occurs. The inner loop stops at the first match in
// a list, but both lists are searched, since a song can be similar and hot at once.
void SimilarSongsViewModel::apply(const SongUpdatedEvent& event)
{
    if (!event.song)
        return;
    bool replaced = false;
    for (auto* list : { &m_hotSongs, &m_similarSongs }) {
        for (auto& entry : *list) {
            if (entry && entry->rowId == event.song->rowId) {
                entry = event.song;
                replaced = true;
                break;
            }
        }
    }
    // Updates of songs that are in neither list cause no new rows and no signal.
    if (!replaced)
        return;
    readRows();
    Q_EMIT changed();
}
