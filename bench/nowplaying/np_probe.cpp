// Preloaded into the program (LD_PRELOAD) to write, to the file named by
// TOLVANE_BENCH_NP_LOG, on the monotonic clock in seconds:
//   release <t>                           every mouse button release
//   frame <start> <swapped> <fading>      every frame of a Qt Quick window, from
//                                         the moment its animations advanced to
//                                         the swap; fading = a cover slot stands
//                                         between opaque and transparent
//   bar <t> <positionMs> <title>          the control bar's title or the first
//                                         moving position, as a frame begins
// The program itself carries no timing code for it.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QMutex>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <cstdio>
#include <ctime>

namespace {

QMutex logLock;
std::FILE* logFile = nullptr;

double now()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void writeLine(const QByteArray& line)
{
    QMutexLocker lock(&logLock);
    if (!logFile)
        return;
    std::fwrite(line.constData(), 1, size_t(line.size()), logFile);
    std::fputc('\n', logFile);
    std::fflush(logFile);
}

struct WindowState
{
    double frameStart = 0;
    // Taken over while the GUI thread waits for the sync, for the frame's swap.
    double syncedStart = 0;
    bool syncedFading = false;
    bool fading = false;
    QPointer<QObject> bar;
    QList<QPointer<QQuickItem>> coverSlots;
    QString title;
    bool moved = false;
};

void findItems(QQuickItem* item, WindowState& state)
{
    if (!item)
        return;
    const QString name = item->objectName();
    if (name == u"controlBar" && !state.bar)
        state.bar = item->property("model").value<QObject*>();
    if (name == u"coverSlotA" || name == u"coverSlotB")
        state.coverSlots.append(item);
    for (QQuickItem* child : item->childItems())
        findItems(child, state);
}

class Watcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QWindow*>(watched))
            writeLine("release " + QByteArray::number(now(), 'f', 6));
        if (auto* window = qobject_cast<QQuickWindow*>(watched); window && !m_seen.contains(window)) {
            m_seen.insert(window);
            auto* state = new WindowState;
            connect(window, &QObject::destroyed, [state] { delete state; });
            connect(
                window, &QQuickWindow::afterAnimating, window,
                [window, state] {
                    state->frameStart = now();
                    // Items come and go with pages: look again now and then.
                    if (!state->bar || ++m_frames % 120 == 0) {
                        state->coverSlots.clear();
                        findItems(window->contentItem(), *state);
                    }
                    state->fading = false;
                    for (const QPointer<QQuickItem>& slot : state->coverSlots) {
                        if (slot && slot->isVisible() && slot->opacity() > 0.001 && slot->opacity() < 0.999)
                            state->fading = true;
                    }
                    if (state->bar) {
                        const QString title = state->bar->property("title").toString();
                        const qint64 position = state->bar->property("positionMs").toLongLong();
                        const bool moved = position > 0;
                        if (title != state->title || moved != state->moved) {
                            state->title = title;
                            state->moved = moved;
                            writeLine("bar " + QByteArray::number(state->frameStart, 'f', 6) + ' '
                                + QByteArray::number(position) + ' ' + title.toUtf8() + " | "
                                + state->bar->property("coverUrl").toUrl().fileName().toUtf8());
                        }
                    }
                },
                Qt::DirectConnection);
            connect(
                window, &QQuickWindow::beforeSynchronizing, window,
                [state] {
                    state->syncedStart = state->frameStart;
                    state->syncedFading = state->fading;
                },
                Qt::DirectConnection);
            connect(
                window, &QQuickWindow::frameSwapped, window,
                [state] {
                    writeLine("frame " + QByteArray::number(state->syncedStart, 'f', 6) + ' '
                        + QByteArray::number(now(), 'f', 6) + (state->syncedFading ? " 1" : " 0"));
                },
                Qt::DirectConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSet<QObject*> m_seen;
    static inline int m_frames = 0;
};

void install()
{
    const QByteArray path = qgetenv("TOLVANE_BENCH_NP_LOG");
    if (path.isEmpty())
        return;
    logFile = std::fopen(path.constData(), "w");
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new Watcher(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
