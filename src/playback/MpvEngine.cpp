#include "playback/MpvEngine.h"

#include "core/Log.h"
#include "core/Redact.h"
#include "playback/MpvLibrary.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QtGlobal>

#include <clocale>
#include <dlfcn.h>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

enum Observed : uint64_t {
    observeTimePos = 1,
    observeDuration,
    observeCacheTime,
    observePausedForCache,
    observeDeviceList,
    observeDevice,
    observeCurrentOutput,
    pollTimePos,
};

constexpr auto positionPollInterval = std::chrono::milliseconds(4);
// A quarter of a second; by then the engine's own reports have taken over.
constexpr int positionPollLimit = 60;

milliseconds secondsToMs(double seconds)
{
    return milliseconds(qint64(seconds * 1000.0));
}

QString nodeString(const mpv_node& node)
{
    return node.format == MPV_FORMAT_STRING ? QString::fromUtf8(node.u.string) : QString();
}

QList<AudioOutputDevice> devicesOf(const mpv_node& list)
{
    QList<AudioOutputDevice> devices;
    if (list.format != MPV_FORMAT_NODE_ARRAY)
        return devices;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& item = list.u.list->values[i];
        if (item.format != MPV_FORMAT_NODE_MAP)
            continue;
        AudioOutputDevice device;
        for (int k = 0; k < item.u.list->num; ++k) {
            const QByteArray key = item.u.list->keys[k];
            if (key == "name")
                device.name = nodeString(item.u.list->values[k]);
            else if (key == "description")
                device.description = nodeString(item.u.list->values[k]);
        }
        devices.append(device);
    }
    return devices;
}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...)
{
}

// Null restores ALSA's own handler, which writes to stderr.
void setAlsaErrorHandler(AlsaErrorHandler handler)
{
    // Only the copy the engine's library brought in; none is loaded for this.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa)
        return;
    using Setter = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<Setter>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(handler);
    dlclose(alsa);
}

// What the outputs say while they are tried, and the player's own word that
// none opened.
bool isOutputMessage(const char* prefix, const char* text)
{
    const QByteArray name(prefix);
    return name == "ao" || name.startsWith("ao/")
        || (name == "cplayer" && QByteArray(text).startsWith("Could not open/initialize audio device"));
}

} // namespace

// The outputs that cannot open complain through their libraries' own console
// loggers, not through the engine's messages: PipeWire without its client
// configuration, ALSA without a card. Those are off while they are tried.
class QuietAudioLibraries
{
public:
    QuietAudioLibraries()
        : m_pipewire(!qEnvironmentVariableIsSet("PIPEWIRE_DEBUG"))
    {
        // PipeWire reads its log level from here each time it starts.
        if (m_pipewire)
            qputenv("PIPEWIRE_DEBUG", "0");
        setAlsaErrorHandler(&ignoreAlsaMessage);
    }
    ~QuietAudioLibraries()
    {
        setAlsaErrorHandler(nullptr);
        if (m_pipewire)
            qunsetenv("PIPEWIRE_DEBUG");
    }
    Q_DISABLE_COPY_MOVE(QuietAudioLibraries)

private:
    const bool m_pipewire;
};

std::optional<QString> probeAudioOutput(const MpvLibrary& api, std::chrono::milliseconds limit)
{
    const QuietAudioLibraries quiet;
    mpv_handle* probe = api.create();
    if (!probe)
        return std::nullopt;
    for (const auto& [name, value] : { std::pair { "vo", "null" }, { "vid", "no" }, { "config", "no" },
             { "terminal", "no" }, { "idle", "yes" }, { "pause", "yes" }, { "load-scripts", "no" }, { "ytdl", "no" },
             { "load-stats-overlay", "no" }, { "load-osd-console", "no" }, { "load-auto-profiles", "no" } })
        api.setOptionString(probe, name, value);
    std::optional<QString> found;
    if (api.initialize(probe) >= 0) {
        api.observeProperty(probe, 0, "current-ao", MPV_FORMAT_STRING);
        // A moment of generated silence, opened paused: the outputs are tried
        // as for a song, and nothing is heard.
        const char* command[] = { "loadfile", "av://lavfi:anullsrc=d=0.05", "replace", nullptr };
        api.commandAsync(probe, 0, command);
        QElapsedTimer waited;
        waited.start();
        while (!found && !waited.hasExpired(limit.count())) {
            const mpv_event* event = api.waitEvent(probe, 0.25);
            if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                const auto* property = static_cast<const mpv_event_property*>(event->data);
                if (property->format == MPV_FORMAT_STRING && property->data
                    && **static_cast<char**>(property->data) != '\0')
                    found = QString::fromUtf8(*static_cast<char**>(property->data));
            } else if (event->event_id == MPV_EVENT_END_FILE) {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                if (end->reason == MPV_END_FILE_REASON_ERROR && end->error == MPV_ERROR_AO_INIT_FAILED)
                    found = u"null"_s;
                break;
            }
        }
    }
    api.terminateDestroy(probe);
    return found;
}

MpvEngine::MpvEngine(QMap<QString, QString> extraOptions, QObject* parent)
    : QObject(parent)
    , m_extraOptions(std::move(extraOptions))
{
    m_positionPoll.setInterval(positionPollInterval);
    m_positionPoll.setTimerType(Qt::PreciseTimer);
    connect(&m_positionPoll, &QTimer::timeout, this, [this] {
        if (!m_mpv || ++m_positionPolls > positionPollLimit) {
            stopPositionPoll();
            return;
        }
        m_api->getPropertyAsync(m_mpv, pollTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    });
}

bool MpvEngine::makeEngine()
{
    if (m_mpv)
        return true;
    if (m_failed)
        return false;
    // libmpv reads numbers in the C locale; Qt may have changed it.
    std::setlocale(LC_NUMERIC, "C");
    m_api = mpvLibrary();
    // The device list and the first file try every output.
    if (m_api)
        m_quiet = std::make_unique<QuietAudioLibraries>();
    m_probingOutput = !m_extraOptions.contains(u"ao"_s);
    if (m_probingOutput && m_outputFoundAhead == u"null"_s) {
        // No output opened when the start looked: the first song plays
        // silently at once instead of failing on every output and opening again.
        m_extraOptions.insert(u"ao"_s, m_outputFoundAhead);
        m_probingOutput = false;
    }
    m_mpv = m_api ? m_api->create() : nullptr;
    if (!m_mpv) {
        m_failed = true;
        m_quiet.reset();
        logError(u"[player]音频引擎创建失败"_s);
        return false;
    }
    const QMap<QString, QString> fixed {
        { u"vo"_s, u"null"_s },
        { u"vid"_s, u"no"_s },
        { u"title"_s, u"Tolvane"_s },
        { u"demuxer-max-bytes"_s, u"33554432"_s },
        { u"idle"_s, u"yes"_s },
        { u"pause"_s, u"yes"_s },
        { u"terminal"_s, u"no"_s },
        { u"config"_s, u"no"_s },
        { u"load-scripts"_s, u"no"_s },
        { u"ytdl"_s, u"no"_s },
        { u"osc"_s, u"no"_s },
        { u"input-default-bindings"_s, u"no"_s },
        { u"audio-display"_s, u"no"_s },
        { u"keep-open"_s, u"no"_s },
        // The built-in on-screen console and statistics scripts: a script
        // interpreter and a thread each, for a screen this engine never draws.
        { u"load-stats-overlay"_s, u"no"_s },
        { u"load-osd-console"_s, u"no"_s },
        { u"load-auto-profiles"_s, u"no"_s },
    };
    QMap<QString, QString> options = fixed;
    for (auto it = m_extraOptions.cbegin(); it != m_extraOptions.cend(); ++it)
        options.insert(it.key(), it.value());
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        m_api->setOptionString(m_mpv, it.key().toUtf8().constData(), it.value().toUtf8().constData());

    // A node map needs no quoting of the commas in the list.
    QByteArray whitelist = "udp,rtp,tcp,tls,data,file,http,https,crypto";
    mpv_node value {};
    value.format = MPV_FORMAT_STRING;
    value.u.string = whitelist.data();
    char key[] = "protocol_whitelist";
    char* keys[] = { key };
    mpv_node_list list { 1, &value, keys };
    mpv_node map {};
    map.format = MPV_FORMAT_NODE_MAP;
    map.u.list = &list;
    m_api->setOption(m_mpv, "stream-lavf-o", MPV_FORMAT_NODE, &map);

    if (m_api->initialize(m_mpv) < 0) {
        logError(u"[player]音频引擎初始化失败"_s);
        m_api->terminateDestroy(m_mpv);
        m_mpv = nullptr;
        m_failed = true;
        m_quiet.reset();
        return false;
    }
    m_api->requestLogMessages(m_mpv, "error");
    m_api->observeProperty(m_mpv, observeTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_api->observeProperty(m_mpv, observeDuration, "duration", MPV_FORMAT_DOUBLE);
    m_api->observeProperty(m_mpv, observeCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    m_api->observeProperty(m_mpv, observePausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    m_api->observeProperty(m_mpv, observeDeviceList, "audio-device-list", MPV_FORMAT_NODE);
    m_api->observeProperty(m_mpv, observeDevice, "audio-device", MPV_FORMAT_STRING);
    m_api->observeProperty(m_mpv, observeCurrentOutput, "current-ao", MPV_FORMAT_STRING);
    m_api->setWakeupCallback(
        m_mpv,
        [](void* context) {
            // Called on an engine thread: post only.
            QMetaObject::invokeMethod(static_cast<MpvEngine*>(context), &MpvEngine::drain, Qt::QueuedConnection);
        },
        this);
    // What was asked for before the engine existed.
    m_api->setPropertyAsync(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &m_volume);
    if (m_speed != 1.0)
        m_api->setPropertyAsync(m_mpv, 0, "speed", MPV_FORMAT_DOUBLE, &m_speed);
    if (!m_wantedDevice.isEmpty())
        setAudioDevice(m_wantedDevice);
    return true;
}

MpvEngine::~MpvEngine()
{
    if (m_mpv) {
        m_api->setWakeupCallback(m_mpv, nullptr, nullptr);
        m_api->terminateDestroy(m_mpv);
    }
}

void MpvEngine::useOutputFoundAhead(const QString& name)
{
    if (!m_mpv && !m_failed && !m_extraOptions.contains(u"ao"_s))
        m_outputFoundAhead = name;
}

void MpvEngine::open(const EngineMedia& media, bool start)
{
    // Opened paused: nothing needs the engine until it plays.
    const bool deferred = !m_mpv && !start;
    if (!deferred) {
        const bool made = makeEngine();
        if (!made)
            return;
        load(media, start);
    }
    m_deferredOpen = deferred;
    stopPositionPoll();
    m_openMedia = media;
    m_endedMedia.reset();
    m_heldSeek.reset();
    m_pausedSeek.reset();
    m_position = 0ms;
    // The entry's listed length stands in until the engine reads the file.
    if (deferred && media.audioInfo.duration != m_duration) {
        m_duration = media.audioInfo.duration;
        Q_EMIT durationChanged();
    }
    updateBuffering(!deferred, !deferred && m_pausedForCache);
    if (m_playing != start) {
        m_playing = start;
        Q_EMIT playingChanged(start);
    }
}

void MpvEngine::load(const EngineMedia& media, bool start)
{
    QList<QByteArray> lines;
    for (const auto& [name, value] : media.headers)
        lines.append(name + ": " + value);
    QList<mpv_node> items(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = lines[i].data();
    }
    mpv_node_list array { int(items.size()), items.data(), nullptr };
    mpv_node headers {};
    headers.format = MPV_FORMAT_NODE_ARRAY;
    headers.u.list = &array;
    // The asynchronous calls run in order, so the headers apply to this file.
    m_api->setPropertyAsync(m_mpv, 0, "http-header-fields", MPV_FORMAT_NODE, &headers);
    if (m_pinOutput) {
        // Set between files: set while one plays, the engine reopens its output.
        m_pinOutput = false;
        const QByteArray output = m_chosenOutput.toUtf8();
        const char* text = output.constData();
        m_api->setPropertyAsync(m_mpv, 0, "ao", MPV_FORMAT_STRING, &text);
    }
    setFlag("pause", !start);
    const QByteArray uri = media.uri.toUtf8();
    const char* command[] = { "loadfile", uri.constData(), "replace", nullptr };
    m_api->commandAsync(m_mpv, 0, command);
    ++m_pendingLoads;
}

void MpvEngine::play()
{
    const bool made = makeEngine();
    if (!made)
        return;
    if (m_deferredOpen && m_openMedia) {
        // The media opened before the engine existed loads now; a seek held
        // for it follows once it has loaded.
        m_deferredOpen = false;
        load(*m_openMedia, true);
        updateBuffering(true, m_pausedForCache);
    }
    setFlag("pause", false);
    m_pausedSeek.reset();
    if (!m_playing) {
        m_playing = true;
        Q_EMIT playingChanged(true);
        if (m_openMedia && !m_loading)
            startPositionPoll();
    }
}

void MpvEngine::pause()
{
    stopPositionPoll();
    setFlag("pause", true);
    if (m_playing) {
        m_playing = false;
        Q_EMIT playingChanged(false);
    }
}

void MpvEngine::stop()
{
    if (m_mpv) {
        const char* command[] = { "stop", nullptr };
        m_api->commandAsync(m_mpv, 0, command);
    }
    setFlag("pause", true);
    stopPositionPoll();
    m_deferredOpen = false;
    m_openMedia.reset();
    m_endedMedia.reset();
    m_heldSeek.reset();
    m_pausedSeek.reset();
    updateBuffering(false, false);
    if (m_playing) {
        m_playing = false;
        Q_EMIT playingChanged(false);
    }
}

void MpvEngine::seek(milliseconds position)
{
    if (!m_mpv) {
        // Held for the media opened before the engine existed.
        if (!m_openMedia)
            return;
        m_heldSeek = position;
        m_position = position;
        Q_EMIT positionChanged();
        return;
    }
    if (!m_openMedia && m_endedMedia) {
        // The engine closes a file at its end; a seek there opens it again.
        const EngineMedia media = *m_endedMedia;
        open(media, m_playing);
    }
    if (m_loading) {
        m_heldSeek = position;
        m_position = position;
        Q_EMIT positionChanged();
        return;
    }
    const QByteArray seconds = QByteArray::number(double(position.count()) / 1000.0, 'f', 3);
    // The restart after the seek polls again, from the new position.
    stopPositionPoll();
    const char* command[] = { "seek", seconds.constData(), "absolute+exact", nullptr };
    m_api->commandAsync(m_mpv, 0, command);
    if (!m_playing)
        m_pausedSeek = position;
    m_position = position;
    Q_EMIT positionChanged();
}

void MpvEngine::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 100.0);
    if (m_mpv)
        m_api->setPropertyAsync(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &m_volume);
}

void MpvEngine::setSpeed(double speed)
{
    m_speed = speed;
    if (m_mpv)
        m_api->setPropertyAsync(m_mpv, 0, "speed", MPV_FORMAT_DOUBLE, &m_speed);
}

void MpvEngine::setAudioDevice(const QString& name)
{
    m_wantedDevice = name;
    if (!m_mpv)
        return;
    const QByteArray value = name.toUtf8();
    const char* text = value.constData();
    m_api->setPropertyAsync(m_mpv, 0, "audio-device", MPV_FORMAT_STRING, &text);
}

void MpvEngine::setFlag(const char* name, bool value)
{
    if (!m_mpv)
        return;
    int flag = value ? 1 : 0;
    m_api->setPropertyAsync(m_mpv, 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvEngine::updateBuffering(bool loading, bool pausedForCache)
{
    const bool before = buffering();
    m_loading = loading;
    m_pausedForCache = pausedForCache;
    if (buffering() != before)
        Q_EMIT bufferingChanged(buffering());
}

void MpvEngine::startPositionPoll()
{
    m_positionPolls = 0;
    m_positionPollFrom = m_position;
    m_positionPoll.start();
}

void MpvEngine::stopPositionPoll()
{
    m_positionPoll.stop();
}

void MpvEngine::takePosition(double seconds)
{
    if (m_loading || (m_pausedSeek && !m_playing))
        return;
    // Before the first decoded audio the engine may report a time below 0.
    m_position = std::max(secondsToMs(seconds), 0ms);
    // Once it has moved, the engine's own reports follow it closely enough.
    if (m_position > m_positionPollFrom)
        stopPositionPoll();
    Q_EMIT positionChanged();
}

void MpvEngine::chooseOutput(const QString& name)
{
    if (!m_chosenOutput.isEmpty())
        return;
    m_chosenOutput = name;
    m_pinOutput = m_probingOutput;
    if ((m_probingOutput || !m_outputFoundAhead.isEmpty()) && name == u"null"_s)
        logWarning(u"[player]音频输出：null（没有能打开的音频输出，静音播放）"_s);
    else
        logInfo(u"[player]音频输出："_s + name);
    m_probingOutput = false;
    endQuietProbe();
}

void MpvEngine::endQuietProbe()
{
    if (m_devicesListed && !m_probingOutput)
        m_quiet.reset();
}

void MpvEngine::drain()
{
    while (m_mpv) {
        mpv_event* event = m_api->waitEvent(m_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        handle(*event);
    }
}

void MpvEngine::handle(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE:
        if (m_pendingLoads > 0)
            --m_pendingLoads;
        m_lastErrorMessage.clear();
        Q_EMIT completedChanged(false);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_playing && m_openMedia)
            startPositionPoll();
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        // A reply asked for before the last open or stop says nothing of now.
        if (event.reply_userdata == pollTimePos && event.error >= 0 && m_positionPoll.isActive()
            && property->format == MPV_FORMAT_DOUBLE && property->data)
            takePosition(*static_cast<double*>(property->data));
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        updateBuffering(false, m_pausedForCache);
        if (m_heldSeek) {
            const milliseconds held = *m_heldSeek;
            m_heldSeek.reset();
            seek(held);
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        // The end of a file that another open has replaced says nothing.
        if (m_pendingLoads > 0)
            break;
        if (m_probingOutput && end->reason == MPV_END_FILE_REASON_ERROR && end->error == MPV_ERROR_AO_INIT_FAILED
            && m_openMedia) {
            // No output opened: the file plays again, silently, in real time,
            // from where it was to start.
            chooseOutput(u"null"_s);
            m_silentFallback = true;
            if (m_position > 0ms)
                m_heldSeek = m_position;
            load(*m_openMedia, m_playing);
            updateBuffering(true, m_pausedForCache);
            break;
        }
        stopPositionPoll();
        updateBuffering(false, false);
        if (end->reason == MPV_END_FILE_REASON_EOF || end->reason == MPV_END_FILE_REASON_ERROR) {
            m_endedMedia = m_openMedia;
            m_openMedia.reset();
        }
        if (end->reason == MPV_END_FILE_REASON_EOF) {
            Q_EMIT completedChanged(true);
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            const QString reason = redact(QString::fromUtf8(m_api->errorString(end->error)));
            Q_EMIT errorOccurred(reason);
            Q_EMIT mediaFailed(reason, std::exchange(m_lastErrorMessage, QString()));
        }
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* message = static_cast<const mpv_event_log_message*>(event.data);
        const QString text = redact(QString::fromUtf8(message->text).trimmed());
        // Outputs that fail while the engine looks for one are no error; the
        // player's report of it may come after the silent output took over.
        if ((m_probingOutput || m_silentFallback) && isOutputMessage(message->prefix, message->text)) {
            logDebug(u"[player]音频输出不可用："_s + text);
            break;
        }
        m_lastErrorMessage = text;
        Q_EMIT errorOccurred(text);
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        const bool has = property->format != MPV_FORMAT_NONE && property->data;
        switch (event.reply_userdata) {
        case observeTimePos:
            if (has)
                takePosition(*static_cast<double*>(property->data));
            break;
        case observeDuration: {
            const milliseconds duration = has ? secondsToMs(*static_cast<double*>(property->data)) : 0ms;
            if (duration != m_duration) {
                m_duration = duration;
                Q_EMIT durationChanged();
            }
            break;
        }
        case observeCacheTime:
            m_buffered = has ? secondsToMs(*static_cast<double*>(property->data)) : 0ms;
            break;
        case observePausedForCache:
            updateBuffering(m_loading, has && *static_cast<int*>(property->data) != 0);
            break;
        case observeDeviceList:
            if (has) {
                m_devices = devicesOf(*static_cast<mpv_node*>(property->data));
                m_devicesListed = true;
                endQuietProbe();
                Q_EMIT devicesChanged(m_devices);
            }
            break;
        case observeCurrentOutput:
            if (has && **static_cast<char**>(property->data) != '\0')
                chooseOutput(QString::fromUtf8(*static_cast<char**>(property->data)));
            break;
        case observeDevice:
            if (has) {
                m_currentDevice = QString::fromUtf8(*static_cast<char**>(property->data));
                AudioOutputDevice device { m_currentDevice, {} };
                for (const AudioOutputDevice& known : m_devices) {
                    if (known.name == m_currentDevice)
                        device = known;
                }
                Q_EMIT currentDeviceChanged(device);
            }
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}
