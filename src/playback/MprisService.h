#pragma once

#include "core/Enums.h"
#include "playback/MediaControlActions.h"
#include "playback/Player.h"

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

class AppSettings;
class EventBus;
class MediaSessionHandler;
class MprisRootAdaptor;
class MprisPlayerAdaptor;

// What the desktop's media controls may change beyond playback itself.
struct MprisContext
{
    // Raise and Quit.
    MediaControlActions& actions = MediaControlActions::none();
    // The volume is "volume" of the player settings, 0.0 to 1.0; full and
    // unchanged without settings.
    AppSettings* settings = nullptr;
    // A changed volume is announced on it; the players follow the stored one.
    EventBus* bus = nullptr;
};

// The object path of a queue entry's track id: letters and digits stay, every
// other byte of the row id ("_" included, so ids never collide) becomes "_xx".
QDBusObjectPath mprisTrackId(const QString& rowId);

// The media-controls handler on the session bus as MPRIS 2
// ("org.mpris.MediaPlayer2.tolvane"). Properties announce their changes
// with PropertiesChanged.
class MprisService : public QObject
{
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.mpris.MediaPlayer2.tolvane");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

    MprisService(MediaSessionHandler& handler, MprisContext context, QObject* parent = nullptr);
    ~MprisService() override;

    // Registers the object and the name; false when the bus refuses either.
    bool registerOnSessionBus();
    void unregister();

    MediaSessionHandler& handler() const { return m_handler; }
    const MprisContext& context() const { return m_context; }

    // 0.0 to 1.0.
    double volume() const;
    // Stored in the player settings and announced with VolumeChangedEvent.
    void setVolume(double volume);
    // The queue's play mode, shown at once.
    void setPlayMode(PlayMode mode);

    QString playbackStatus() const;
    QString loopStatus() const;
    bool shuffle() const;
    QVariantMap metadata() const;
    qint64 positionUs() const;
    // The current player's rate and its range; 1.0 without a player.
    double rate() const;
    RateRange rateRange() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canSeek() const;

private:
    void announce(const QString& interface, const QVariantMap& changed);
    void announcePlayer();

    MediaSessionHandler& m_handler;
    MprisContext m_context;
    QObject* m_object;
    MprisRootAdaptor* m_root;
    MprisPlayerAdaptor* m_player;
    bool m_registered = false;
    QVariantMap m_lastPlayer;
};
