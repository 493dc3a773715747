/*
 * Keeps two snapshots for the system's media controls, the shown item and the playback state, and
 * carries their commands back to the player, the queue controller or the actions. PlaybackState's
 * signals drive the outward path: updateMediaSessionState() rebuilds m_state and
 * publishMediaItem() replaces m_mediaItem, and each then emits a signal without arguments, so
 * listeners read the new values through the accessors. Commands are coroutines; those that need a
 * player call requirePlayer() first, and what they change comes back through the same signals.
 * stop() alone writes into m_state directly.
 */
#include "playback/MediaSessionHandler.h"

#include "core/Log.h"
#include "playback/DlnaPlayer.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueueController.h"

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono;

// Starts from a fresh MediaItem, so playable stays true and extras are empty: a lyric line added
// through replaceMediaItem() is gone once the item is built from an entry again.
MediaItem mediaItemForSong(const AudioInfo& entry)
{
    MediaItem item;
    item.id = entry.id;
    item.title = entry.title;
    item.album = entry.album;
    item.artist = entry.artist;
    item.duration = entry.duration;
    item.artUri = entry.coverUri;
    item.itemId = entry.itemId;
    item.starred = entry.starred;
    return item;
}

namespace {

// The null object behind none(): a handler made without actions can call them without checking for
// a pointer.
class NoMediaControlActions final : public MediaControlActions
{
public:
    void raiseWindow() override { }
    void quit() override { }
    QCoro::Task<bool> setFavourite(bool, QStringList) override { co_return false; }
    void toggleDesktopLyrics() override { }
};

// The stop command on the DLNA player pauses the renderer.
bool isDlnaPlayer(const Player& player)
{
    // The pointer form of dynamic_cast gives null for other players instead of throwing. A true
    // result is what makes the static_cast in stop() and onTaskRemoved() valid.
    return dynamic_cast<const DlnaPlayer*>(&player) != nullptr;
}

} // namespace

MediaControlActions& MediaControlActions::none()
{
    // Built on first use and kept until the program ends, so a handler may hold the reference for
    // its whole life.
    static NoMediaControlActions nothing;
    return nothing;
}

MediaSessionHandler::MediaSessionHandler(PlayerGlobals& globals, MediaControlActions& actions, QObject* parent)
    : QObject(parent)
    , m_globals(globals)
    , m_actions(actions)
{
    // Bound to the playback state: each change is shown in the same turn.
    const PlaybackState* state = &m_globals.state();
    // A duration can change after the item was published. The item is then published again with
    // the new value; without an item only the state is refreshed.
    connect(state, &PlaybackState::durationChanged, this, [this, state] {
        updateMediaSessionState();
        if (!m_mediaItem)
            return;
        // Changing a copy keeps the title, the mark and the lyric extras. Building the item from
        // the entry would drop the extras.
        MediaItem copy = *m_mediaItem;
        copy.duration = state->duration();
        publishMediaItem(copy);
    });
    connect(state, &PlaybackState::playingChanged, this, &MediaSessionHandler::updateMediaSessionState);
    connect(state, &PlaybackState::speedChanged, this, &MediaSessionHandler::updateMediaSessionState);
    // When the current entry goes away, only the state is refreshed; the last item stays in
    // m_mediaItem.
    const auto showEntry = [this, state] {
        updateMediaSessionState();
        if (state->currentEntry())
            publishMediaItem(mediaItemForSong(*state->currentEntry()));
    };
    connect(state, &PlaybackState::currentEntryChanged, this, showEntry);
    // An entry announced before the handler existed (a restored queue) shows at once.
    if (state->currentEntry())
        showEntry();
}

MediaSessionHandler::~MediaSessionHandler() = default;

void MediaSessionHandler::publishMediaItem(std::optional<MediaItem> item)
{
    // Stored before the signal, because listeners fetch the item through mediaItem() while the
    // signal runs.
    m_mediaItem = std::move(item);
    Q_EMIT mediaItemChanged();
}

// The list holds just the buttons that can act now, in display order. With a song on both sides
// and the player playing it is previous, pause, next; with no previous song and a paused player it
// is play, next. An empty queue gives no buttons.
QList<MediaControl> MediaSessionHandler::notificationControls() const
{
    const std::optional<PlayQueue>& queue = m_globals.queueController().queue();
    if (!queue || queue->songs.isEmpty())
        return {};
    QList<MediaControl> controls;
    if (canGoPrevious())
        controls.append(MediaControl::previous);
    const Player* player = m_globals.currentPlayer();
    controls.append(player && player->isPlaying() ? MediaControl::pause : MediaControl::play);
    if (canGoNext())
        controls.append(MediaControl::next);
    return controls;
}

// Indices point into the given list, so they must be computed again whenever the controls change:
// three controls give 0, 1, 2.
QList<int> MediaSessionHandler::compactControlIndices(const QList<MediaControl>& controls)
{
    QList<int> indices;
    for (int i = 0; i < controls.size(); ++i)
        indices.append(i);
    return indices;
}

bool MediaSessionHandler::canGoNext() const
{
    const QueueController& controller = m_globals.queueController();
    const std::optional<PlayQueue>& queue = controller.queue();
    if (!queue)
        return false;
    // The search may answer the current position itself (one entry, repeat
    // one); that is no other song to go to.
    const std::optional<int> next = nextQueueIndex(*queue, controller.searchContext());
    return next && next != queue->currentIndex;
}

bool MediaSessionHandler::canGoPrevious() const
{
    const QueueController& controller = m_globals.queueController();
    const std::optional<PlayQueue>& queue = controller.queue();
    if (!queue)
        return false;
    // As in canGoNext(), a search that answers the current position counts as no other song:
    // current 2 and answer 2 gives false, answer 1 gives true.
    const std::optional<int> previous = previousQueueIndex(*queue, controller.searchContext());
    return previous && previous != queue->currentIndex;
}

std::optional<milliseconds> MediaSessionHandler::currentPosition() const
{
    if (!m_globals.currentPlayer())
        return std::nullopt;
    return m_globals.state().position();
}

// Builds the whole state anew and sets it to ready, which also ends the idle state left by stop().
// Whatever changes the queue or its mode without one of the connected signals has to call this
// itself.
void MediaSessionHandler::updateMediaSessionState()
{
    MediaPlaybackState state;
    state.processingState = ProcessingState::ready;
    state.controls = notificationControls();
    state.compactControlIndices = compactControlIndices(state.controls);
    const Player* player = m_globals.currentPlayer();
    state.playing = player && m_globals.state().playing();
    state.position = currentPosition().value_or(0ms);
    state.speed = player ? m_globals.state().speed() : 1.0;
    const std::optional<PlayQueue>& queue = m_globals.queueController().queue();
    state.queueIndex = queue ? queue->currentIndex : std::nullopt;
    const PlayMode mode = queue ? queue->playMode : PlayMode::all;
    // One play mode feeds two fields: shuffle is shown as no repeat plus the shuffle flag, while
    // one and all leave the flag off. Without a queue the mode counts as all.
    state.repeatMode = mode == PlayMode::one ? RepeatMode::one
        : mode == PlayMode::shuffle          ? RepeatMode::none
                                             : RepeatMode::all;
    state.shuffle = mode == PlayMode::shuffle;
    m_state = state;
    Q_EMIT playbackStateChanged();
}

Player& MediaSessionHandler::requirePlayer() const
{
    // Called inside a coroutine, the throw ends up in the returned task, so the caller sees it on
    // awaiting the task and not at the call.
    Player* player = m_globals.currentPlayer();
    if (!player)
        throw std::runtime_error("no current player");
    return *player;
}

QCoro::Task<void> MediaSessionHandler::play()
{
    logInfo(u"系统指令：播放"_s);
    Player& player = requirePlayer();
    co_await player.play();
}

QCoro::Task<void> MediaSessionHandler::pause()
{
    logInfo(u"系统指令：暂停"_s);
    Player& player = requirePlayer();
    co_await player.pause();
}

QCoro::Task<void> MediaSessionHandler::stop()
{
    Player& player = requirePlayer();
    if (isDlnaPlayer(player))
        co_await static_cast<DlnaPlayer&>(player).pauseDlna();
    else
        co_await player.stop();
    // Must follow the await: a playing change during the stop runs updateMediaSessionState(),
    // which would set the state back to ready.
    m_state.processingState = ProcessingState::idle;
    m_state.playing = false;
    Q_EMIT playbackStateChanged();
}

// Halts the player as stop() does, but publishes no idle state of its own.
QCoro::Task<void> MediaSessionHandler::onTaskRemoved()
{
    Player& player = requirePlayer();
    if (isDlnaPlayer(player))
        co_await static_cast<DlnaPlayer&>(player).pauseDlna();
    else
        co_await player.stop();
}

QCoro::Task<void> MediaSessionHandler::click()
{
    // Decides by the last published state, so the toggle matches what the controls show.
    if (m_state.playing)
        co_await pause();
    else
        co_await play();
}

QCoro::Task<void> MediaSessionHandler::skipToNext()
{
    logInfo(u"切换到下一首歌曲"_s);
    // Called just for its throw: without a player the queue must not move.
    requirePlayer();
    co_await m_globals.queueController().playNextAndResume();
}

QCoro::Task<void> MediaSessionHandler::skipToPrevious()
{
    logInfo(u"切换到上一首歌曲"_s);
    requirePlayer();
    co_await m_globals.queueController().playPreviousAndResume();
}

QCoro::Task<void> MediaSessionHandler::seek(milliseconds position)
{
    logInfo(u"跳转到指定位置："_s + QString::number(position.count()));
    Player& player = requirePlayer();
    co_await player.seek(position);
    // Emitted once the player's seek has finished, so a failed seek announces nothing. The unit
    // changes here: 1500 ms becomes 1500000 µs.
    Q_EMIT seeked(duration_cast<microseconds>(position).count());
}

QCoro::Task<void> MediaSessionHandler::setSpeed(double rate)
{
    logInfo(u"设置播放速度："_s + QString::number(rate));
    Player& player = requirePlayer();
    co_await player.setRate(rate);
}

// Serves as the desktop lyrics switch; it moves no position and needs no player.
QCoro::Task<void> MediaSessionHandler::fastForward()
{
    m_actions.toggleDesktopLyrics();
    // The switch shows in the published state.
    updateMediaSessionState();
    co_return;
}

// Serves as the favourite switch for the shown item, and does nothing when no item is shown.
QCoro::Task<void> MediaSessionHandler::rewind()
{
    if (!m_mediaItem)
        co_return;
    // The new mark and the id are taken before the await, since another song's item may replace
    // m_mediaItem while the server answers.
    const bool makeFavourite = !m_mediaItem->starred;
    QStringList ids { m_mediaItem->itemId };
    const bool accepted = co_await m_actions.setFavourite(makeFavourite, ids);
    logInfo(u"通知栏切换收藏状态："_s + (accepted ? u"true"_s : u"false"_s));
}
