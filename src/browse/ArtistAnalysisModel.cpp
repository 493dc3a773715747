/*
 * Fills one list model with one of three kinds of rows, picked by the kind string. The setters and
 * componentComplete() each call start(), which lets load() run as soon as the lists, the kind and
 * QML's completion are all there. load() reads through the repository and swaps the rows inside
 * reset(), so views see one model reset. After that, bus events keep the rows current: deleted
 * songs are taken out, and local changes make the copies load again. The methods called with a row
 * number check kind and range themselves and do nothing for a row that doesn't fit.
 */
#include "browse/ArtistAnalysisModel.h"

#include "browse/PlaySongNow.h"
#include "browse/SongLists.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Helpers.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/LibraryFilters.h"
#include "library/repository/LibraryRepository.h"
#include "servers/MusicServerClient.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// The reasons of each copy as a list its card shows. A card may still hold
// its list while the rows change, so a list is deleted once the events in
// hand are done.
QList<std::shared_ptr<RowListModel<QString>>> reasonLists(const QList<DuplicateCopyInfo>& copies)
{
    QList<std::shared_ptr<RowListModel<QString>>> lists;
    for (const DuplicateCopyInfo& copy : copies) {
        auto* list = new RowListModel<QString>({ { "reason", [](const QString& text) { return text; } } });
        QList<QString> texts;
        for (RateReason reason : copy.reasons)
            texts.append(duplicateReasonText(reason, copy.playlistCount));
        list->appendRows(std::move(texts));
        // The list has no parent, so the QML engine could otherwise take it for its own and
        // garbage-collect it while the shared_ptr still points at it.
        QQmlEngine::setObjectOwnership(list, QQmlEngine::CppOwnership);
        lists.append(std::shared_ptr<RowListModel<QString>>(list, [](QObject* gone) { gone->deleteLater(); }));
    }
    return lists;
}

// The dash appears only when both parts are there: "Song" and "Album" give "Song - Album", "Song"
// with an empty album gives "Song", and two empty parts give an empty string.
QString titleAndAlbum(const QString& title, const QString& album)
{
    if (title.isEmpty() || album.isEmpty())
        return title + album;
    return title + u" - "_s + album;
}

// An absent or invalid time gives an empty string, so the card has no date to show.
QString timeText(const std::optional<QDateTime>& time)
{
    return time && time->isValid() ? formatDateTime(time->toLocalTime()) : QString();
}

} // namespace

ArtistAnalysisModel::ArtistAnalysisModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

ArtistAnalysisModel::~ArtistAnalysisModel() = default;

void ArtistAnalysisModel::setLists(SongLists* lists)
{
    if (m_lists == lists)
        return;
    m_lists = lists;
    if (lists)
        m_sources = lists->services().artistInfo;
    if (lists && lists->services().bus) {
        m_deletions = lists->services().bus->on<SongsDeletedEvent>(
            [this](const SongsDeletedEvent& event) { songsDeleted(event.songIds); });
        // A copy added to a playlist is stored once the server has taken it,
        // after the sheet has closed: the copies are read again then.
        m_localChanges = lists->services().bus->on<LocalSongsChangedEvent>([this](const LocalSongsChangedEvent&) {
            // Only the copies depend on playlist counts. load() is called directly, because
            // start() refuses a second run, and before the first run there is nothing to refresh.
            if (m_kind == u"copies"_s && m_started)
                startTask(this, load(), u"歌曲分析加载失败："_s);
        });
    }
    // One signal serves all the source properties, so setting the lists also makes QML read
    // canDelete again.
    Q_EMIT sourcesChanged();
    start();
}

void ArtistAnalysisModel::setKind(const QString& kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    Q_EMIT sourcesChanged();
    start();
}

void ArtistAnalysisModel::setArtist(const ArtistRoute& artist)
{
    m_artist = artist;
    Q_EMIT sourcesChanged();
    start();
}

void ArtistAnalysisModel::setCopiesOf(const DuplicateRoute& songs)
{
    m_copiesOf = songs;
    Q_EMIT sourcesChanged();
    start();
}

// QML calls this once the initial property values are set. Waiting for it lets load() see the
// artist or the copies' song ids, which start() doesn't check for.
void ArtistAnalysisModel::componentComplete()
{
    m_complete = true;
    start();
}

// Safe to call from the setters in whatever order QML assigns them: the call that meets the last
// condition sets off the load, and the earlier ones return.
void ArtistAnalysisModel::start()
{
    if (!m_complete || m_started || !m_lists || m_kind.isEmpty())
        return;
    // Set before the task starts, so that a setter called while the load is still waiting doesn't
    // begin a second one.
    m_started = true;
    startTask(this, load(), u"歌曲分析加载失败："_s);
}

// Between the two reset calls fill may replace the row lists whatever their new length.
// countChanged is told separately, since a model reset doesn't notify the count property.
void ArtistAnalysisModel::reset(std::function<void()> fill)
{
    beginResetModel();
    fill();
    endResetModel();
    Q_EMIT countChanged();
}

// Leaves the rows as they are when there is no client or repository, or when the copies have no
// song ids. It may run again later, as each run replaces its rows as a whole.
QCoro::Task<void> ArtistAnalysisModel::load()
{
    QPointer<ArtistAnalysisModel> self(this);
    // The shared_ptr keeps this client alive through the awaits, even if the sources move on to
    // another one meanwhile.
    const std::shared_ptr<MusicServerClient> client = m_sources.client();
    LibraryRepository* repository = m_sources.repository();
    if (!client || !repository)
        co_return;
    if (m_kind == u"copies"_s) {
        if (!m_copiesOf.songIds)
            co_return;
        // Copied before the first await, because the model or its route may have changed by the
        // time the query ends.
        const QStringList ids = *m_copiesOf.songIds;
        const QString serverId = client->server().id;
        const QList<LibrarySong> songs = co_await repository->findSongsByItemIds(ids, serverId);
        // counts runs parallel to songs: one number for each song, in the same order, as both go
        // into rateDuplicateCopies() together.
        QList<int> counts;
        for (const LibrarySong& song : songs) {
            // The entries keep the song's row id, not its item id.
            const int count = co_await repository->countPlaylistsContainingSong(song.rowId);
            counts.append(count);
        }
        // The loop above works on locals only, so one check after the last await is enough before
        // members are touched.
        if (!self)
            co_return;
        const QList<DuplicateCopyInfo> rows = rateDuplicateCopies(songs, counts);
        // Built from the rated rows, not from songs, because the spans are read by row number. A
        // copy without a delete line adds an empty string instead of being skipped: if the second
        // of three has none, the third still sits at index 2.
        QStringList commands;
        for (const DuplicateCopyInfo& row : rows)
            commands.append(deleteCommandText(row.path).value_or(QString()));
        reset([&] {
            m_copies = rows;
            m_spans = commandTextSpans(commands);
            m_reasons = reasonLists(rows);
        });
        co_return;
    }
    const QString itemId = m_artist.artist.itemId;
    QList<LibraryFilter> filters { LibraryFilter::artist(itemId) };
    QList<SortType> sorts { SortType::ratingDesc };
    const PagedList<LibrarySong> all = co_await repository->fetchSongs(*client, 0, filters, 1, sorts, false);
    if (!self)
        co_return;
    // Any kind other than "groups" and "copies" ends up as unorganized here, as it does in
    // rowCount() and data(); copyText() and rowKey() want the exact word.
    if (m_kind == u"groups"_s)
        reset([&] { m_groups = groupDuplicateSongs(all.items); });
    else
        reset([&] { m_unorganized = findUnorganizedSongs(all.items); });
}

int ArtistAnalysisModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row has no children of its own.
    if (parent.isValid())
        return 0;
    if (m_kind == u"groups"_s)
        return int(m_groups.size());
    if (m_kind == u"copies"_s)
        return int(m_copies.size());
    return int(m_unorganized.size());
}

QVariant ArtistAnalysisModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    // rowCount() picks the list that belongs to the kind, so this check covers the lookups below.
    // m_spans and m_reasons are read with the same row, so whoever replaces m_copies must replace
    // them in the same reset().
    if (!index.isValid() || row < 0 || row >= rowCount())
        return {};
    if (m_kind == u"groups"_s) {
        const DuplicateSongGroup& group = m_groups.at(row);
        switch (role) {
        case TitleRole:
            return group.title;
        case BadgeRole:
            // The badge stops at 9: a group of 4 shows "4", a group of 12 shows "9".
            return QString::number(std::min<qsizetype>(group.songs.size(), 9));
        case OpenedRole:
            return m_opened.contains(row);
        default:
            break;
        }
        // A group can be empty once songsDeleted() has taken out its last song; the cover roles
        // then give empty strings while the title stays.
        const LibrarySong* first = group.songs.isEmpty() ? nullptr : &group.songs.first();
        switch (role) {
        case CoverItemIdRole:
            return first ? first->id : QString();
        case CoverArtIdRole:
            return first ? first->coverArtId.value_or(QString()) : QString();
        case CoverTitleRole:
            return first ? first->title : QString();
        case CoverAlbumRole:
            return first ? first->album : QString();
        case CoverArtistRole:
            return first ? first->artists.join(u'/') : QString();
        default:
            return QString();
        }
    }
    if (m_kind == u"copies"_s) {
        const DuplicateCopyInfo& copy = m_copies.at(row);
        const CommandTextSpans& spans = m_spans.at(row);
        switch (role) {
        case TitleRole:
            return titleAndAlbum(copy.title, copy.album);
        case TimeRole:
            return timeText(copy.createTime);
        case ReasonsRole:
            // QML gets a plain pointer; m_reasons goes on owning the list.
            return QVariant::fromValue<QObject*>(m_reasons.at(row).get());
        case BeforeRole:
            return spans.before;
        case HighlightedRole:
            return spans.highlighted;
        case AfterRole:
            return spans.after;
        case CopiedRole:
            return m_copied.contains(row);
        case ItemIdRole:
            return copy.itemId;
        default:
            return QString();
        }
    }
    const LibrarySong& song = m_unorganized.at(row);
    switch (role) {
    case TitleRole:
        return titleAndAlbum(song.title, song.album);
    case TimeRole:
        return timeText(song.createTime);
    case BeforeRole:
        // The whole path goes into the first part. The highlighted and after parts fall to the
        // default and stay empty, so nothing is marked.
        return song.path.value_or(QString());
    case CopiedRole:
        return m_copied.contains(row);
    case ItemIdRole:
        return song.id;
    case ReasonsRole:
        // A typed null, so that QML sees no list rather than the empty string of the default case.
        return QVariant::fromValue<QObject*>(nullptr);
    default:
        return QString();
    }
}

QHash<int, QByteArray> ArtistAnalysisModel::roleNames() const
{
    return { { TitleRole, "title" }, { TimeRole, "timeText" }, { ReasonsRole, "reasons" }, { BeforeRole, "before" },
        { HighlightedRole, "highlighted" }, { AfterRole, "after" }, { BadgeRole, "badge" }, { OpenedRole, "opened" },
        { CopiedRole, "copied" }, { ItemIdRole, "itemId" }, { CoverItemIdRole, "coverItemId" },
        { CoverArtIdRole, "coverArtId" }, { CoverTitleRole, "coverTitle" }, { CoverAlbumRole, "coverAlbum" },
        { CoverArtistRole, "coverArtist" } };
}

// Makes the delete line from the path again, with the same call that fed the spans, so the copied
// text matches the one shown. An empty result means there is nothing to copy.
QString ArtistAnalysisModel::copyText(int row) const
{
    if (m_kind == u"copies"_s && row >= 0 && row < m_copies.size())
        return deleteCommandText(m_copies.at(row).path).value_or(QString());
    if (m_kind == u"unorganized"_s && row >= 0 && row < m_unorganized.size())
        return m_unorganized.at(row).path.value_or(QString());
    return {};
}

void ArtistAnalysisModel::copy(int row)
{
    const QString text = copyText(row);
    // With nothing to copy there is no toast and no mark either, and the clipboard keeps what it
    // had.
    if (text.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    m_sources.prompts->showSuccessToast(QCoreApplication::translate("ArtistAnalysisModel", "Copy Success"));
    m_copied.insert(row);
    Q_EMIT dataChanged(index(row), index(row), { CopiedRole });
}

// More than a getter: asking for the location also marks the group as opened and tells the view.
// Ids "a1" and "b2" go into the query as one songIds item, "a1,b2".
QString ArtistAnalysisModel::groupLocation(int row)
{
    if (m_kind != u"groups"_s || row < 0 || row >= m_groups.size())
        return {};
    m_opened.insert(row);
    Q_EMIT dataChanged(index(row), index(row), { OpenedRole });
    QStringList ids;
    for (const LibrarySong& song : m_groups.at(row).songs)
        ids.append(song.id);
    QUrlQuery query;
    query.addQueryItem(u"songIds"_s, ids.join(u','));
    return u"/duplicate_detail?"_s + query.toString(QUrl::FullyEncoded);
}

bool ArtistAnalysisModel::canDelete() const
{
    const std::shared_ptr<MusicServerClient> client = m_sources.client();
    if (!client)
        return false;
    return client->kind().abilities.deletesDuplicates;
}

// For a copy this is the key that deleteCopy() hands to findSongById(), not the item id used for
// playlists. Groups and rows out of range give an empty key, which makes play() do nothing.
QString ArtistAnalysisModel::rowKey(int row) const
{
    if (m_kind == u"copies"_s && row >= 0 && row < m_copies.size())
        return m_copies.at(row).key;
    if (m_kind == u"unorganized"_s && row >= 0 && row < m_unorganized.size())
        return m_unorganized.at(row).rowId;
    return {};
}

void ArtistAnalysisModel::play(int row)
{
    const QString key = rowKey(row);
    if (!key.isEmpty())
        startTask(this, playLibrarySongNow(m_sources.repository(), *m_sources.playback, key), u"播放歌曲失败："_s);
}

QCoro::Task<void> ArtistAnalysisModel::addToPlaylist(int row)
{
    QPointer<ArtistAnalysisModel> self(this);
    if (m_kind != u"copies"_s || row < 0 || row >= m_copies.size() || !m_lists)
        co_return;
    // Taken from the row before the wait, since the copies may be replaced while the sheet is
    // open. The sheet gets a list, here with a single item id.
    const QVariantMap properties { { u"songIds"_s, QStringList { m_copies.at(row).itemId } } };
    co_await m_lists->services().prompts.showPanel(u"AddToPlaylistSheet"_s, properties, false);
    // Read again, so that the playlist the copy went into counts for it.
    if (self)
        co_await load();
}

void ArtistAnalysisModel::openAddToPlaylist(int row)
{
    startTask(this, addToPlaylist(row), u"添加到歌单失败："_s);
}

// Removes no row itself: a row goes when a SongsDeletedEvent reaches songsDeleted() or when the
// copies load again.
QCoro::Task<void> ArtistAnalysisModel::deleteCopy(int row)
{
    QPointer<ArtistAnalysisModel> self(this);
    LibraryRepository* repository = m_sources.repository();
    if (m_kind != u"copies"_s || row < 0 || row >= m_copies.size() || !canDelete() || !repository || !m_lists)
        co_return;
    UserPrompts& prompts = m_lists->services().prompts;
    // Kept by value, because row may point at another copy, or at none, after the await.
    const QString key = m_copies.at(row).key;
    // The dialog gets a full LibrarySong, which the row doesn't hold. A song the library no longer
    // finds ends the delete here, without a dialog.
    const std::optional<LibrarySong> song = co_await repository->findSongById(key);
    if (!self || !song)
        co_return;
    const QVariantMap properties { { u"songs"_s, QVariantList { QVariant::fromValue(*song) } } };
    co_await prompts.showPanel(u"DeleteLocalFilesDialog"_s, properties, true);
}

void ArtistAnalysisModel::openDelete(int row)
{
    startTask(this, deleteCopy(row), u"删除文件失败："_s);
}

void ArtistAnalysisModel::songsDeleted(const QStringList& itemIds)
{
    if (itemIds.isEmpty())
        return;
    const QSet<QString> gone(itemIds.begin(), itemIds.end());
    if (m_kind == u"groups"_s) {
        for (int row = 0; row < m_groups.size(); ++row) {
            QList<LibrarySong>& songs = m_groups[row].songs;
            const qsizetype removed
                = songs.removeIf([&gone](const LibrarySong& song) { return gone.contains(song.id); });
            // The group stays in place even with one song or none left, so row numbers and the
            // opened marks remain right and dataChanged is enough. A group of 3 that loses 2 now
            // shows the badge "1".
            if (removed > 0)
                Q_EMIT dataChanged(index(row), index(row));
        }
        return;
    }
    if (m_kind != u"copies"_s)
        return;
    // Filtered on the side, so m_copies stays untouched until the reset. Equal sizes afterwards
    // mean that no deleted song was among the copies, and the view is spared a reset.
    QList<DuplicateCopyInfo> rows = m_copies;
    rows.removeIf([&gone](const DuplicateCopyInfo& copy) { return gone.contains(copy.itemId); });
    if (rows.size() == m_copies.size())
        return;
    // The highlighted part depends on all lines together, so the spans are worked out anew for the
    // copies that are left. The copies are not rated again: they keep their order and reasons.
    QStringList commands;
    for (const DuplicateCopyInfo& copy : rows)
        commands.append(deleteCommandText(copy.path).value_or(QString()));
    reset([&] {
        m_copies = rows;
        m_spans = commandTextSpans(commands);
        m_reasons = reasonLists(rows);
        // The copied marks belong to the positions that are gone.
        m_copied.clear();
    });
}
