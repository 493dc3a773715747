// A 3000 x 3000 cover through the now-playing background's blur: the time
// from the request to the blurred image, the longest the UI thread's event
// loop went without a turn meanwhile (a 1 ms timer on it), and the thread the
// pipeline ran on. The model's own worker, and a worker that notes its thread
// around the same pipeline; the first cover shows at once, so no delay counts.

#include "nowplaying/BlurredCoverModel.h"
#include "shell/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString bigCover(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(u"cover-3000.jpg"_s);
    if (QFile::exists(path))
        return path;
    QImage image(3000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 3000, 3000);
    gradient.setColorAt(0, QColor(0xE0, 0x40, 0x30));
    gradient.setColorAt(1, QColor(0x20, 0x30, 0xA0));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 60; ++i)
        painter.fillRect((i * 97) % 2800, (i * 53) % 2800, 200, 200, QColor::fromHsv((i * 37) % 360, 200, 220));
    painter.end();
    image.save(path, "JPEG", 92);
    return path;
}

struct Run
{
    double blurMs = 0;
    double uiMaxGapMs = 0;
};

// Blurs `file` as the first cover of a fresh model and waits on the UI
// thread's event loop until the model shows it.
Run blurOnce(const QString& file, BlurredCoverModel::Blur blur)
{
    TimerScheduler scheduler;
    BlurredCoverModel model(scheduler, std::make_shared<BlurredCoverStore>(), std::move(blur));
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    double maxGap = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        maxGap = std::max(maxGap, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    bool shown = false;
    QObject::connect(&model, &BlurredCoverModel::changed, [&] { shown = !model.slotA().isEmpty(); });
    tick.start();
    sinceTick.start();
    clock.start();
    model.setCover(file);
    while (!shown && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    Run run;
    run.blurMs = double(clock.nsecsElapsed()) / 1e6;
    run.uiMaxGapMs = maxGap;
    return run;
}

void BM_BlurCover3000_ModelWorker(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = bigCover(dir);
    double worstGap = 0;
    for (auto _ : state) {
        const Run run = blurOnce(file, {});
        state.SetIterationTime(run.blurMs / 1000);
        worstGap = std::max(worstGap, run.uiMaxGapMs);
    }
    state.counters["ui_max_gap_ms"] = worstGap;
}

void BM_BlurCover3000_ThreadNoted(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = bigCover(dir);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::atomic<QThread*> ranOn = nullptr;
    std::atomic<qint64> pipelineNs = 0;
    // The same steps as the model's worker: read the file, then the pipeline.
    BlurredCoverModel::Blur blur = [&](QString path) {
        return QtConcurrent::run(&pool, [&ranOn, &pipelineNs, path] {
            QElapsedTimer t;
            t.start();
            ranOn = QThread::currentThread();
            QFile in(path);
            std::optional<BlurredCover> cover;
            if (in.open(QIODevice::ReadOnly))
                cover = blurCoverBytes(in.readAll());
            pipelineNs = t.nsecsElapsed();
            return cover;
        });
    };
    double worstGap = 0;
    for (auto _ : state) {
        const Run run = blurOnce(file, blur);
        state.SetIterationTime(run.blurMs / 1000);
        worstGap = std::max(worstGap, run.uiMaxGapMs);
        std::fprintf(stderr, "blur 3000x3000: pipeline %.1f ms on thread %p; UI thread %p; UI longest gap %.1f ms\n",
            double(pipelineNs.load()) / 1e6, static_cast<void*>(ranOn.load()),
            static_cast<void*>(QCoreApplication::instance()->thread()), run.uiMaxGapMs);
    }
    state.counters["ui_max_gap_ms"] = worstGap;
    state.counters["off_ui_thread"] = ranOn.load() != QCoreApplication::instance()->thread() ? 1 : 0;
}

} // namespace

BENCHMARK(BM_BlurCover3000_ModelWorker)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurCover3000_ThreadNoted)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
