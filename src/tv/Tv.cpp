#include "tv/Tv.h"

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Scheduler.h"
#include "shell/Toasts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlEngine>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* engineProperty = "_tolvane_tv";

// One step of the exit; a failure is logged and the exit goes on, so that a
// broken player or library never keeps the program from ending.
QCoro::Task<void> exitStep(QCoro::Task<void> step, QString name)
{
    try {
        co_await std::move(step);
    } catch (const std::exception& error) {
        logWarning(u"退出时"_s + name + u"失败: "_s + QString::fromUtf8(error.what()));
    } catch (...) {
        logWarning(u"退出时"_s + name + u"失败"_s);
    }
}

} // namespace

Tv::Tv(TvSources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
}

Tv::~Tv() = default;

void Tv::installOn(QQmlEngine& engine)
{
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

Tv* Tv::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<Tv*>(engine->property(engineProperty).value<QObject*>())) {
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    return new Tv(TvSources {});
}

QCoro::Task<void> Tv::exitApp()
{
    if (m_exiting)
        co_return;
    m_exiting = true;
    Q_EMIT exitingChanged();
    logInfo(u"用户选择退出应用"_s);
    QElapsedTimer started;
    started.start();
    if (m_sources.overlay)
        m_sources.overlay->close();
    if (m_sources.toasts)
        m_sources.toasts->showLoadingWith(QCoreApplication::translate("Tv", "Exiting app..."));
    // Each save is awaited in turn: a fixed wait would end the program in the
    // middle of a slow write and lose the queue.
    const TvSources sources = m_sources;
    TvExitSteps& steps = sources.exitSteps;
    co_await exitStep(steps.pausePlayer(), u"暂停"_s);
    co_await exitStep(steps.saveQueue(), u"保存播放队列"_s);
    co_await exitStep(steps.saveLibrary(), u"保存资料库"_s);
    // The toast stays long enough to be read.
    const qint64 left = exitDelayMs - started.elapsed();
    if (left > 0 && sources.scheduler)
        sources.scheduler->schedule(int(left), [&steps] { steps.exit(0); });
    else
        steps.exit(0);
}

void Tv::exitApplication()
{
    startTask(this, exitApp(), u"退出失败: "_s);
}

void Tv::moveToBackground()
{
    m_sources.exitSteps.moveToBackground();
}
