#include "playback/CompanionEngine.h"

#include "core/Log.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <mpv/client.h>

using namespace Qt::StringLiterals;

namespace {

class MpvCompanionEngine : public QObject, public CompanionEngine
{
public:
    explicit MpvCompanionEngine(mpv_handle* handle)
        : m_handle(handle)
    {
        // The engine's wakeup only posts; its events are drained on this thread.
        mpv_set_wakeup_callback(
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
        mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
        mpv_terminate_destroy(m_handle);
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
        command({ "seek", QByteArray::number(double(position.count()) / 1000.0, 'f', 3), "absolute" });
        co_return;
    }

private:
    void command(const QList<QByteArray>& arguments)
    {
        std::vector<const char*> argv;
        for (const QByteArray& argument : arguments)
            argv.push_back(argument.constData());
        argv.push_back(nullptr);
        mpv_command_async(m_handle, 0, argv.data());
    }
    void setFlag(const char* name, bool value)
    {
        int flag = value ? 1 : 0;
        mpv_set_property_async(m_handle, 0, name, MPV_FORMAT_FLAG, &flag);
    }
    void drain()
    {
        while (true) {
            mpv_event* event = mpv_wait_event(m_handle, 0);
            if (event->event_id == MPV_EVENT_NONE)
                break;
        }
    }

    mpv_handle* m_handle;
};

} // namespace

std::unique_ptr<CompanionEngine> createMutedCompanionEngine()
{
    mpv_handle* handle = mpv_create();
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
        mpv_set_option_string(handle, name, value);
    if (mpv_initialize(handle) < 0) {
        logError(u"[dlna] 无法创建伴随播放器"_s);
        mpv_terminate_destroy(handle);
        return nullptr;
    }
    return std::make_unique<MpvCompanionEngine>(handle);
}
