/*
 * Runs a silent mpv core behind the CompanionEngine interface. createMutedCompanionEngine makes
 * the handle, sets its options, initialises it and hands it to MpvCompanionEngine, which owns it
 * from then on. The player methods only queue asynchronous mpv requests and finish at once, so a
 * finished task does not mean that mpv has acted. What mpv reports back is read on the object's
 * own thread and dropped.
 */
#include "playback/CompanionEngine.h"

#include "core/Log.h"
#include "playback/MpvLibrary.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

class MpvCompanionEngine : public QObject, public CompanionEngine
{
public:
    MpvCompanionEngine(const MpvLibrary& api, mpv_handle* handle)
        : m_api(api)
        , m_handle(handle)
    {
        // The engine's wakeup only posts; its events are drained on this thread.
        m_api.setWakeupCallback(
            m_handle,
            [](void* self) {
                QMetaObject::invokeMethod(
                    static_cast<MpvCompanionEngine*>(self), [self] { static_cast<MpvCompanionEngine*>(self)->drain(); },
                    Qt::QueuedConnection);
            },
            this);
    }
    ~MpvCompanionEngine() override
    {
        // The callback goes first, because it holds a raw pointer to this object and mpv may call
        // it from another thread.
        m_api.setWakeupCallback(m_handle, nullptr, nullptr);
        m_api.terminateDestroy(m_handle);
    }

    QCoro::Task<void> open(QString url) override
    {
        command({ "loadfile", url.toUtf8() });
        co_return;
    }
    QCoro::Task<void> play() override
    {
        setFlag("pause", false);
        co_return;
    }
    QCoro::Task<void> pause() override
    {
        setFlag("pause", true);
        co_return;
    }
    QCoro::Task<void> stop() override
    {
        command({ "stop" });
        co_return;
    }
    QCoro::Task<void> seek(std::chrono::milliseconds position) override
    {
        // mpv takes seconds, so 1500 ms is sent as "1.500"; "absolute" counts from the start of
        // the file, not from the current position.
        command({ "seek", QByteArray::number(double(position.count()) / 1000.0, 'f', 3), "absolute" });
        co_return;
    }

private:
    void command(const QList<QByteArray>& arguments)
    {
        std::vector<const char*> argv;
        // argv only borrows the bytes held by arguments and ends in a null pointer, which is how
        // mpv finds the end of the list.
        for (const QByteArray& argument : arguments)
            argv.push_back(argument.constData());
        argv.push_back(nullptr);
        m_api.commandAsync(m_handle, 0, argv.data());
    }
    void setFlag(const char* name, bool value)
    {
        int flag = value ? 1 : 0;
        m_api.setPropertyAsync(m_handle, 0, name, MPV_FORMAT_FLAG, &flag);
    }
    void drain()
    {
        // A timeout of 0 returns at once, and MPV_EVENT_NONE marks an empty queue. One wakeup can
        // stand for several events, so reading just one would leave others behind.
        while (true) {
            mpv_event* event = m_api.waitEvent(m_handle, 0);
            if (event->event_id == MPV_EVENT_NONE)
                break;
        }
    }

    // Held by reference: the library object must outlive this player, whose destructor still calls
    // through it.
    const MpvLibrary& m_api;
    mpv_handle* m_handle;
};

} // namespace

std::unique_ptr<CompanionEngine> createMutedCompanionEngine()
{
    const MpvLibrary* api = mpvLibrary();
    mpv_handle* handle = api ? api->create() : nullptr;
    if (!handle)
        return nullptr;
    const std::pair<const char*, const char*> options[] = {
        { "title", "Tolvane(DLNA)" },
        { "msg-level", "all=error" },
        { "demuxer-max-bytes", "33554432" },
        { "stream-lavf-o", "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]" },
        { "volume", "0" },
        { "loop-file", "yes" },
        { "loop-playlist", "no" },
        { "vid", "no" },
        { "idle", "yes" },
    };
    for (const auto& [name, value] : options)
        api->setOptionString(handle, name, value);
    // Until the player object exists nothing else owns the handle, so a failed start has to
    // destroy it here.
    if (api->initialize(handle) < 0) {
        logError(u"[dlna] 无法创建伴随播放器"_s);
        api->terminateDestroy(handle);
        return nullptr;
    }
    return std::make_unique<MpvCompanionEngine>(*api, handle);
}
