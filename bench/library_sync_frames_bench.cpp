// The UI thread's event loop while a whole sync of 100,000 songs runs, against
// the same loop idle, round after round: a 16 ms timer stands in for the frames
// of a scroll (headless, no frame can be swapped), and the times between its
// ticks are the frame times. Their 95th percentile and the longest are the
// figures; the server answers from a thread of its own, as a real one would
// from another machine, so the UI thread does only the client's part.

#include "SyncBenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

using namespace Qt::StringLiterals;
using namespace syncbench;

namespace {

constexpr int frameMs = 16;

struct Frames
{
    double p95 = 0;
    double longest = 0;
    size_t count = 0;
};

// Ticks a frame timer while `work` runs (or, without work, for `idleMs`).
template<class Work> Frames measure(Work&& work)
{
    std::vector<double> gaps;
    QElapsedTimer clock;
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    frame.setInterval(frameMs);
    QObject::connect(&frame, &QTimer::timeout, [&] {
        gaps.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
    });
    clock.start();
    frame.start();
    work();
    frame.stop();
    // The first tick waits for the timer to start.
    if (!gaps.empty())
        gaps.erase(gaps.begin());
    Frames out;
    out.count = gaps.size();
    if (gaps.empty())
        return out;
    std::sort(gaps.begin(), gaps.end());
    out.p95 = gaps[std::min(gaps.size() - 1, size_t(double(gaps.size()) * 0.95))];
    out.longest = gaps.back();
    return out;
}

void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<double> idleP95, idleLongest, syncP95, syncLongest, ratios;
    {
        SyncBench b(true);
        const long uiThread = long(syscall(SYS_gettid));
        long serverThread = 0;
        QMetaObject::invokeMethod(
            &b.serverAnchor, [&serverThread] { serverThread = long(syscall(SYS_gettid)); },
            Qt::BlockingQueuedConnection);
        for (int round = 1; round <= rounds; ++round) {
            b.freshDatabase();
            auto tid = [](SqliteDatabase&) { return long(syscall(SYS_gettid)); };
            const long dbThread = QCoro::waitFor(b.db->run(std::move(tid)));
            double syncMs = 0;
            double uiCpuMs = 0;
            double dbCpuMs = 0;
            double serverCpuMs = 0;
            double otherCpuMs = 0;
            const Frames busy = measure([&] {
                LibrarySyncService sync(b.context(), b.libraryStage->repository());
                const double ui0 = threadCpuSeconds(uiThread);
                const double db0 = threadCpuSeconds(dbThread);
                const double server0 = threadCpuSeconds(serverThread);
                const double all0 = processCpuSeconds();
                QElapsedTimer took;
                took.start();
                QCoro::waitFor(sync.syncSongs(u"bench00001"_s, 0, *b.client, true));
                syncMs = double(took.elapsed());
                uiCpuMs = (threadCpuSeconds(uiThread) - ui0) * 1000;
                dbCpuMs = (threadCpuSeconds(dbThread) - db0) * 1000;
                serverCpuMs = (threadCpuSeconds(serverThread) - server0) * 1000;
                otherCpuMs = (processCpuSeconds() - all0) * 1000 - uiCpuMs - dbCpuMs - serverCpuMs;
            });
            const Frames idle = measure([&] { idleFor(int(std::max(2000.0, syncMs))); });
            const int stored = int(QCoro::waitFor(b.db->query(u"SELECT count(*) n FROM song"_s)).first().integer(u"n"));
            std::fprintf(stderr,
                "round %d: sync %.0f ms (%d songs; CPU: UI thread %.0f ms, database thread %.0f ms, server %.0f ms, "
                "other threads %.0f ms): frames p95 %.1f ms, longest %.1f ms "
                "(%zu); idle p95 %.1f ms, longest %.1f ms (%zu); p95 ratio %.2f\n",
                round, syncMs, stored, uiCpuMs, dbCpuMs, serverCpuMs, otherCpuMs, busy.p95, busy.longest, busy.count,
                idle.p95, idle.longest, idle.count, busy.p95 / idle.p95);
            idleP95.push_back(idle.p95);
            idleLongest.push_back(idle.longest);
            syncP95.push_back(busy.p95);
            syncLongest.push_back(busy.longest);
            ratios.push_back(busy.p95 / idle.p95);
        }
        b.db.reset();
        b.libraryStage.reset();
    }
    std::fprintf(stderr,
        "medians over %d rounds: during the sync p95 %.1f ms, longest %.1f ms; idle p95 %.1f ms, longest %.1f ms; "
        "p95 ratio %.2f (%.2f-%.2f)\n",
        rounds, median(syncP95), median(syncLongest), median(idleP95), median(idleLongest), median(ratios),
        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
