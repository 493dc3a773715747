/*
 * Puts the media session on the D-Bus session bus under the MPRIS interfaces. The two adaptors
 * take the bus calls: property reads go to MprisService, which computes them from the handler and
 * the settings, and playback commands go to the handler as tasks started by command(). In the
 * other direction the handler's signals reach announcePlayer(), which compares all properties with
 * the last set and sends the changed ones. Nothing is announced until registerOnSessionBus() has
 * succeeded.
 */
#include "playback/MprisService.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "platform/MprisAdaptors.h"
#include "playback/MediaSessionHandler.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueueController.h"
#include "playback/TaskFailureLog.h"
#include "preferences/AppSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

const QString playerInterface = u"org.mpris.MediaPlayer2.Player"_s;

// Commands from the bus run on by themselves, held by the handler they go to:
// a failure is logged, never thrown into the bus dispatch.
void command(MprisService& service, QCoro::Task<void> task)
{
    startTask(&service.handler(), std::move(task), {}, logFailureAs(u"[mpris] 系统指令失败: "_s));
}

} // namespace

// D-Bus allows only ASCII letters, digits and underscores in a path element, and no empty element.
// Every other UTF-8 byte becomes an underscore and two hex digits, the underscore itself included,
// so different ids give different paths: "a-1" ends in a_2d1 and "a_1" in a_5f1. An empty id
// becomes a lone underscore, which no other id can produce.
QDBusObjectPath mprisTrackId(const QString& rowId)
{
    QString path = u"/org/tolvane/track/"_s;
    const QByteArray bytes = rowId.toUtf8();
    if (bytes.isEmpty())
        path += u"_"_s;
    for (const char c : bytes) {
        // char may be signed; without the cast a byte such as 0xC3 would be negative and its hex
        // text wrong.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            path += QChar(char16_t(u));
        else
            path += u'_' + QString::number(u, 16).rightJustified(2, u'0');
    }
    return QDBusObjectPath(path);
}

MprisRootAdaptor::MprisRootAdaptor(QObject* object, MprisService& service)
    : QDBusAbstractAdaptor(object)
    , m_service(service)
{
}

bool MprisRootAdaptor::canQuit() const
{
    return true;
}

bool MprisRootAdaptor::canRaise() const
{
    return true;
}

void MprisRootAdaptor::Raise()
{
    // Called directly and not through command(), because the action returns no task that could
    // fail later.
    m_service.context().actions.raiseWindow();
}

void MprisRootAdaptor::Quit()
{
    m_service.context().actions.quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* object, MprisService& service)
    : QDBusAbstractAdaptor(object)
    , m_service(service)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service.playbackStatus();
}

QString MprisPlayerAdaptor::loopStatus() const
{
    return m_service.loopStatus();
}

// Reverses what loopStatus() reports. Shuffle is the one mode published as "None", so asking for
// "None" selects it and Shuffle then reads true. Other strings are ignored.
void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    if (status == u"Track")
        m_service.setPlayMode(PlayMode::one);
    else if (status == u"Playlist")
        m_service.setPlayMode(PlayMode::all);
    else if (status == u"None")
        m_service.setPlayMode(PlayMode::shuffle);
}

bool MprisPlayerAdaptor::shuffle() const
{
    return m_service.shuffle();
}

void MprisPlayerAdaptor::setShuffle(bool on)
{
    // Loop and shuffle share one play mode, so switching shuffle off has to name a mode: it picks
    // all, which reads back as "Playlist".
    m_service.setPlayMode(on ? PlayMode::shuffle : PlayMode::all);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service.metadata();
}

double MprisPlayerAdaptor::volume() const
{
    return m_service.volume();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    m_service.setVolume(std::clamp(volume, 0.0, 1.0));
}

double MprisPlayerAdaptor::rate() const
{
    return m_service.rate();
}

void MprisPlayerAdaptor::setRate(double rate)
{
    // A rate of 0 means pause; a rate the player cannot take is brought to
    // the nearest one it can.
    if (rate == 0.0) {
        command(m_service, m_service.handler().pause());
        return;
    }
    // Written as a negation so that it turns away NaN as well as negative rates; NaN would pass
    // through std::clamp unchanged.
    if (!(rate > 0.0))
        return;
    const RateRange range = m_service.rateRange();
    // With a range of 0.5 to 2.0, a request for 3.0 becomes 2.0. If that is already the rate, no
    // command is sent.
    const double taken = std::clamp(rate, range.minimum, range.maximum);
    if (taken != m_service.rate())
        command(m_service, m_service.handler().setSpeed(taken));
}

double MprisPlayerAdaptor::minimumRate() const
{
    return m_service.rateRange().minimum;
}

double MprisPlayerAdaptor::maximumRate() const
{
    return m_service.rateRange().maximum;
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_service.positionUs();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service.canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_service.canGoPrevious();
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_service.canPlay();
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_service.canSeek();
}

void MprisPlayerAdaptor::Next()
{
    command(m_service, m_service.handler().skipToNext());
}

void MprisPlayerAdaptor::Previous()
{
    command(m_service, m_service.handler().skipToPrevious());
}

void MprisPlayerAdaptor::Pause()
{
    command(m_service, m_service.handler().pause());
}

void MprisPlayerAdaptor::PlayPause()
{
    // click() picks play or pause by the last published state, the same one playbackStatus()
    // reads.
    command(m_service, m_service.handler().click());
}

void MprisPlayerAdaptor::Stop()
{
    command(m_service, m_service.handler().stop());
}

void MprisPlayerAdaptor::Play()
{
    command(m_service, m_service.handler().play());
}

// The offset is in microseconds, relative to the current position. A target before the start
// becomes 0, and one past the end skips to the next song: in a 200 s song at 195 s, +10 s gives
// 205 s and skips, while +5 s lands on the end and still seeks.
void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    const std::optional<MediaItem>& item = m_service.handler().mediaItem();
    // Without the canSeek() check, a song of duration 0 would turn any target above 0 into a skip.
    if (!item || !m_service.canSeek())
        return;
    const qint64 target = std::max<qint64>(0, m_service.positionUs() + offset);
    if (target > duration_cast<microseconds>(item->duration).count()) {
        command(m_service, m_service.handler().skipToNext());
        return;
    }
    // The cast cuts off the part below a millisecond: 1234567 µs seeks to 1234 ms.
    command(m_service, m_service.handler().seek(duration_cast<milliseconds>(microseconds(target))));
}

// The track id ties the request to a song, so a call sent for the previous song does not move the
// one that has since replaced it. Positions outside 0 to the duration are ignored and not clamped;
// both ends are allowed.
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    const std::optional<MediaItem>& item = m_service.handler().mediaItem();
    if (!item || trackId != mprisTrackId(item->id) || position < 0
        || position > duration_cast<microseconds>(item->duration).count())
        return;
    command(m_service, m_service.handler().seek(duration_cast<milliseconds>(microseconds(position))));
}

// The adaptors attach to m_object as its children, so it has to be declared before them in the
// class. All three are deleted through their Qt parents.
MprisService::MprisService(MediaSessionHandler& handler, MprisContext context, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
    , m_context(std::move(context))
    , m_object(new QObject(this))
    , m_root(new MprisRootAdaptor(m_object, *this))
    , m_player(new MprisPlayerAdaptor(m_object, *this))
{
    // Both signals lead to the same slot; it compares before sending, so an extra call with
    // nothing changed stays off the bus.
    connect(&m_handler, &MediaSessionHandler::playbackStateChanged, this, &MprisService::announcePlayer);
    connect(&m_handler, &MediaSessionHandler::mediaItemChanged, this, &MprisService::announcePlayer);
    // A jump has a signal of its own, since the position is not among the properties
    // announcePlayer() compares. Clients otherwise read it when they need it.
    connect(&m_handler, &MediaSessionHandler::seeked, m_player, &MprisPlayerAdaptor::Seeked);
}

MprisService::~MprisService()
{
    // Runs before QObject deletes the children, so m_object and its adaptors still exist while
    // they are taken off the bus.
    unregister();
}

double MprisService::volume() const
{
    return m_context.settings ? m_context.settings->playerSettings.volume : 1.0;
}

// Does nothing without settings. The event carries no value, so the new volume is stored and saved
// before it is fired, for listeners that read the settings.
void MprisService::setVolume(double volume)
{
    if (!m_context.settings)
        return;
    m_context.settings->playerSettings.volume = qBound(0.0, volume, 1.0);
    m_context.settings->savePlayerSettings();
    if (m_context.bus)
        m_context.bus->fire(VolumeChangedEvent {});
}

void MprisService::setPlayMode(PlayMode mode)
{
    m_handler.globals().queueController().setPlayMode(false, mode);
    // The handler is not connected to play mode changes, so it is refreshed by hand; this is what
    // gets the new LoopStatus and Shuffle announced.
    m_handler.updateMediaSessionState();
}

// The object goes up before the name, so a client that sees the name appear can call the object at
// once. m_registered is set only when both are in place.
bool MprisService::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        logWarning(u"[mpris] 没有会话总线"_s);
        return false;
    }
    if (!bus.registerObject(objectPath, m_object)) {
        logWarning(u"[mpris] 无法注册对象"_s);
        return false;
    }
    if (!bus.registerService(serviceName)) {
        // Takes the object back when the name cannot be had, so a failed start leaves nothing
        // exported and can be tried again.
        bus.unregisterObject(objectPath);
        logWarning(u"[mpris] 无法注册服务名"_s);
        return false;
    }
    m_registered = true;
    return true;
}

// Goes in the reverse order of registering: the name goes first, so no client finds it without its
// object. A second call returns at once.
void MprisService::unregister()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
    m_registered = false;
}

QString MprisService::playbackStatus() const
{
    const MediaPlaybackState& state = m_handler.playbackState();
    // Idle lasts from a finished stop() to the handler's next update, which sets ready again. With
    // no current song the status is "Stopped" even if the state says playing.
    if (state.processingState == ProcessingState::idle || !m_handler.globals().currentSong())
        return u"Stopped"_s;
    return state.playing ? u"Playing"_s : u"Paused"_s;
}

QString MprisService::loopStatus() const
{
    switch (m_handler.playbackState().repeatMode) {
    case RepeatMode::one:
        return u"Track"_s;
    case RepeatMode::all:
        return u"Playlist"_s;
    case RepeatMode::none:
        // Shuffle arrives here as well, since the handler publishes it as RepeatMode::none.
        break;
    }
    return u"None"_s;
}

bool MprisService::shuffle() const
{
    return m_handler.playbackState().shuffle;
}

QVariantMap MprisService::metadata() const
{
    const std::optional<MediaItem>& item = m_handler.mediaItem();
    // The track id is present even without an item; MPRIS reserves this path for "no track".
    if (!item)
        return { { u"mpris:trackid"_s,
            QVariant::fromValue(QDBusObjectPath(u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_s)) } };
    QVariantMap map;
    // Wrapped as QDBusObjectPath so that it travels as an object path and not as a string.
    map.insert(u"mpris:trackid"_s, QVariant::fromValue(mprisTrackId(item->id)));
    map.insert(u"mpris:length"_s, qlonglong(duration_cast<microseconds>(item->duration).count()));
    map.insert(u"xesam:title"_s, item->title);
    // The artist field is a list of strings in MPRIS: "A/B" becomes A and B, and an empty artist
    // gives an empty list.
    map.insert(u"xesam:artist"_s, item->artist.split(u'/', Qt::SkipEmptyParts));
    map.insert(u"xesam:album"_s, item->album);
    if (item->artUri && item->artUri->isValid())
        map.insert(u"mpris:artUrl"_s, item->artUri->toString());
    // Keys of our own need a namespace; a key without a value is left out.
    const QVariant lyric = item->extras.value(u"current_lyrics"_s);
    if (lyric.isValid())
        map.insert(u"tolvane:current_lyrics"_s, lyric.toString());
    return map;
}

qint64 MprisService::positionUs() const
{
    // Without a player there is no position, and 0 is reported.
    return duration_cast<microseconds>(m_handler.currentPosition().value_or(0ms)).count();
}

double MprisService::rate() const
{
    return m_handler.globals().currentPlayer() ? m_handler.globals().state().speed() : 1.0;
}

RateRange MprisService::rateRange() const
{
    const Player* player = m_handler.globals().currentPlayer();
    return player ? player->rateRange() : RateRange {};
}

bool MprisService::canGoNext() const
{
    return m_handler.canGoNext();
}

bool MprisService::canGoPrevious() const
{
    return m_handler.canGoPrevious();
}

bool MprisService::canPlay() const
{
    return m_handler.globals().currentSong().has_value();
}

// A song whose duration is still 0 cannot be sought. When the duration arrives the handler
// publishes the item again, and CanSeek is announced as true.
bool MprisService::canSeek() const
{
    const std::optional<MediaItem>& item = m_handler.mediaItem();
    return item && item->duration > 0ms;
}

// Collects the player properties, announces those that differ from the last run, and keeps the new
// set for the next one. The keys must match the property names of the interface.
void MprisService::announcePlayer()
{
    const QVariantMap now {
        { u"PlaybackStatus"_s, playbackStatus() },
        { u"LoopStatus"_s, loopStatus() },
        { u"Shuffle"_s, shuffle() },
        { u"Metadata"_s, metadata() },
        { u"Volume"_s, volume() },
        { u"Rate"_s, rate() },
        { u"MinimumRate"_s, rateRange().minimum },
        { u"MaximumRate"_s, rateRange().maximum },
        { u"CanGoNext"_s, canGoNext() },
        { u"CanGoPrevious"_s, canGoPrevious() },
        { u"CanPlay"_s, canPlay() },
        { u"CanPause"_s, canPlay() },
        { u"CanSeek"_s, canSeek() },
    };
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A key not seen before yields an invalid QVariant, which differs from any real value, so
        // the first run treats every property as changed.
        if (m_lastPlayer.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Replaced on each run, also while unregistered, when announce() sends nothing.
    m_lastPlayer = now;
    if (!changed.isEmpty())
        announce(playerInterface, changed);
}

// Builds the PropertiesChanged signal by hand, because QtDBus does not send it for adaptor
// properties.
void MprisService::announce(const QString& interface, const QVariantMap& changed)
{
    if (!m_registered)
        return;
    QDBusMessage signal
        = QDBusMessage::createSignal(objectPath, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    // The three arguments are fixed by D-Bus: the interface, the changed values and the names of
    // properties without a value. The last list is empty because each change carries its value.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
