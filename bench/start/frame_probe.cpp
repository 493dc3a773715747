// Preloaded into a program (LD_PRELOAD) to write the moment its first Qt Quick
// window swapped its first frame, on the monotonic clock, to the file named by
// TOLVANE_BENCH_FRAME_FILE. The program itself needs no timing code for it.
#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <QSet>

#include <atomic>
#include <ctime>

namespace {

std::atomic_bool frameWritten { false };

void writeFrameTime(const QString& windowClass)
{
    if (frameWritten.exchange(true))
        return;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    QFile out(qEnvironmentVariable("TOLVANE_BENCH_FRAME_FILE"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const double seconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    out.write(QByteArray::number(seconds, 'f', 6) + ' ' + windowClass.toUtf8() + '\n');
}

// Sees every event until the first frame; connects to each Qt Quick window the
// first time one of its events passes, before it can draw.
class WindowWatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!frameWritten && !m_seen.contains(watched)) {
            if (auto* window = qobject_cast<QQuickWindow*>(watched)) {
                m_seen.insert(watched);
                const QString name = QString::fromLatin1(window->metaObject()->className());
                // The render thread emits it; write from there, at once.
                connect(
                    window, &QQuickWindow::frameSwapped, window, [name] { writeFrameTime(name); },
                    Qt::DirectConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSet<QObject*> m_seen;
};

void installWatcher()
{
    if (qEnvironmentVariableIsEmpty("TOLVANE_BENCH_FRAME_FILE"))
        return;
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new WindowWatcher(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installWatcher)
