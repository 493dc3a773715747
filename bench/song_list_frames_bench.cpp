// Flicking through a songs list of 100,000 rows in the real window, against a
// bare ListView of as many plain text rows in the same run: the 95th percentile
// and the longest frame of each. Run under Xvfb (QT_QPA_PLATFORM=xcb).

#include "browse/FakeSongSource.h"

#include "browse/SongLists.h"
#include "shell/Shell.h"
#include "support/FakeLinkOpener.h"
#include "support/FakeServerList.h"
#include "support/QmlWindow.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int rowCount = 100'000;

struct Frames
{
    double p95 = 0;
    double longest = 0;
    int count = 0;
};

// Moves the list on by `step` after every frame it swaps until it is at its end
// with every row loaded; the times between the swaps are the frame times.
Frames flick(QQuickWindow* window, QQuickItem* list, double step)
{
    auto* model = qobject_cast<QAbstractItemModel*>(list->property("model").value<QObject*>());
    // The render thread tells of each swap through a queued call, which may
    // still be on its way when the flick is over: the state outlives this frame.
    struct State
    {
        std::vector<double> times;
        QElapsedTimer clock;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    state->clock.start();
    const auto connection
        = QObject::connect(window, &QQuickWindow::frameSwapped, window, [state, list, model, window, step] {
              if (state->done)
                  return;
              state->times.push_back(double(state->clock.nsecsElapsed()) / 1e6);
              state->clock.restart();
              const double end = list->property("contentHeight").toDouble() - list->height();
              const double y = list->property("contentY").toDouble();
              if (list->property("count").toInt() >= rowCount && y >= end - 1) {
                  state->done = true;
                  return;
              }
              // At the end of the loaded rows the next page is asked for, as a
              // user waiting there would have it.
              if (y >= end - 1 && model && model->canFetchMore({}))
                  model->fetchMore({});
              list->setProperty("contentY", std::min(end, y + step));
              window->requestUpdate();
          });
    window->requestUpdate();
    QElapsedTimer limit;
    limit.start();
    while (!state->done && limit.elapsed() < 600'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    state->done = true;
    std::vector<double> times = std::move(state->times);
    // The first frame waits for the flick to start.
    if (!times.empty())
        times.erase(times.begin());
    Frames frames;
    frames.count = int(times.size());
    if (times.empty())
        return frames;
    std::sort(times.begin(), times.end());
    frames.p95 = times.at(std::min(times.size() - 1, size_t(double(times.size()) * 0.95)));
    frames.longest = times.back();
    return frames;
}

void print(const char* name, const Frames& frames)
{
    std::printf("%-10s frames %6d  p95 %7.2f ms  longest %7.2f ms\n", name, frames.count, frames.p95, frames.longest);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    qmltest::registerTypesOnce();

    FakeLinkOpener links;
    FakeServerList servers = FakeServerList::one();
    Shell::Parts parts;
    parts.links = &links;
    parts.servers = &servers;
    Shell shell(std::move(parts));
    QQmlApplicationEngine engine;
    shell.installOn(engine);
    SongLists::Services services;
    auto source = std::make_shared<FakeSongSource>();
    source->count = rowCount;
    source->keepAnswered = false;
    services.source = source;
    services.scheduler = &shell.scheduler();
    SongLists lists(services);
    lists.installOn(engine);
    engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
    qmltest::WindowProbe real;
    real.window = qmltest::showRootWindow(engine, QSize(1000, 640));
    if (!real.window || !shell.router()->push(u"/songs?type=all_music&pageTitle=Songs"_s))
        return 1;
    QQuickItem* list = nullptr;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10'000 && !(list && list->property("count").toInt() > 0)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        list = real.find(u"songList"_s);
    }
    if (!list)
        return 1;
    const double step = list->height() * 2;
    const Frames songs = flick(real.window, list, step);
    const double rowHeight = list->property("contentHeight").toDouble() / rowCount;
    real.window->hide();

    QQmlComponent bare(&engine);
    bare.setData(QStringLiteral(R"(import QtQuick
Window {
    width: 1000; height: 640; visible: true
    ListView {
        objectName: "bareList"
        anchors.fill: parent
        model: %1
        delegate: Text { width: ListView.view.width; height: %2; text: "Row " + index }
    }
})")
                     .arg(rowCount)
                     .arg(rowHeight)
                     .toUtf8(),
        QUrl());
    auto* bareWindow = qobject_cast<QQuickWindow*>(bare.create());
    if (!bareWindow)
        return 1;
    auto* bareList = bareWindow->findChild<QQuickItem*>(u"bareList"_s);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    const Frames plain = flick(bareWindow, bareList, step);

    print("songs", songs);
    print("bare", plain);
    std::printf("p95 ratio %.2f (at most 1.5), longest songs frame %.2f ms (at most 50)\n",
        plain.p95 > 0 ? songs.p95 / plain.p95 : 0.0, songs.longest);
    delete bareWindow;
    return 0;
}
