#pragma once

#include "core/Enums.h"
#include "core/Subscription.h"
#include "playback/AudioInfo.h"
#include "playback/MediaControlActions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class Player;
class PlayerGlobals;

// The current queue entry as the system's media controls show it.
struct MediaItem
{
    QString id;
    QString title;
    QString album;
    QString artist;
    std::chrono::milliseconds duration { 0 };
    std::optional<QUrl> artUri;
    bool playable = true;
    QString itemId;
    bool starred = false;
    // What the lyric line adds ("current_lyrics").
    QVariantMap extras;
};
MediaItem mediaItemForSong(const AudioInfo& entry);

enum class MediaControl { previous, pause, play, next };
enum class ProcessingState { idle, ready };
enum class RepeatMode { none, one, all };

// What the system shows of the playback.
struct MediaPlaybackState
{
    ProcessingState processingState = ProcessingState::idle;
    QList<MediaControl> controls;
    QList<int> compactControlIndices;
    bool playing = false;
    std::chrono::milliseconds position { 0 };
    double speed = 1.0;
    std::optional<int> queueIndex;
    RepeatMode repeatMode = RepeatMode::all;
    bool shuffle = false;
};

// Publishes the current queue entry and the playback state to the system's
// media controls and turns their commands into calls on the current player or
// the queue controller.
class MediaSessionHandler : public QObject
{
    Q_OBJECT
public:
    // The skips go to the globals' queue controller; the favourite and the
    // desktop lyrics to the actions.
    explicit MediaSessionHandler(
        PlayerGlobals& globals, MediaControlActions& actions = MediaControlActions::none(), QObject* parent = nullptr);
    ~MediaSessionHandler() override;

    const std::optional<MediaItem>& mediaItem() const { return m_mediaItem; }
    const MediaPlaybackState& playbackState() const { return m_state; }
    PlayerGlobals& globals() const { return m_globals; }

    // The controls for the current queue and whether the player plays.
    QList<MediaControl> notificationControls() const;
    static QList<int> compactControlIndices(const QList<MediaControl>& controls);
    void updateMediaSessionState();
    // The current player's position now, none without a player.
    std::optional<std::chrono::milliseconds> currentPosition() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    // Shows another form of the current item (its lyric line).
    void replaceMediaItem(MediaItem item) { publishMediaItem(std::move(item)); }

    // The commands; each fails when there is no current player.
    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> stop();
    QCoro::Task<void> onNotificationDeleted() { return stop(); }
    QCoro::Task<void> onTaskRemoved();
    QCoro::Task<void> click();
    QCoro::Task<void> skipToNext();
    QCoro::Task<void> skipToPrevious();
    QCoro::Task<void> seek(std::chrono::milliseconds position);
    QCoro::Task<void> setSpeed(double rate);
    QCoro::Task<void> fastForward();
    QCoro::Task<void> rewind();

Q_SIGNALS:
    void mediaItemChanged();
    void playbackStateChanged();
    // The position moved by a command rather than by playing on.
    void seeked(qint64 positionUs);

private:
    Player& requirePlayer() const;
    void publishMediaItem(std::optional<MediaItem> item);

    PlayerGlobals& m_globals;
    MediaControlActions& m_actions;
    std::optional<MediaItem> m_mediaItem;
    MediaPlaybackState m_state;
    std::vector<Subscription> m_subscriptions;
};
