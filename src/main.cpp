#include "main.h"

#include "core/AppServices.h"
#include "core/AppStartupSteps.h"
#include "core/Startup.h"
#include "core/Log.h"
#include "platform/TerminationSignals.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Quits with a failure once the event loop runs, also when the start
// completed before it.
void quitLater(int code)
{
    QMetaObject::invokeMethod(
        qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

QCoro::Task<void> runStart(AppServices& services, StartupSteps& steps, QQmlApplicationEngine& engine)
{
    const bool started = co_await startApplication(services, steps, engine);
    if (!started)
        quitLater(1);
}

} // namespace

int appMain(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Tolvane"_s);

    if (const auto engineError = initAudioEngine()) {
        std::fputs(framedConsoleMessage(*engineError).toLocal8Bit().constData(), stderr);
        return 1;
    }

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [](int signalNumber) {
        logInfo(QStringLiteral("收到退出信号 %1，正在退出").arg(signalNumber));
        // exit(), not quit(): quit() first asks the windows to close, and the
        // main window only hides when asked.
        QCoreApplication::exit(0);
    });

    AppServices services;
    AppStartupSteps steps(services);
    QQmlApplicationEngine engine;
    auto started = runStart(services, steps, engine);
    return app.exec();
}

int overlayMain(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Tolvane"_s);
    QQuickStyle::setStyle(u"Material"_s);
    QQmlApplicationEngine engine;
    engine.load(QUrl(u"qrc:/Tolvane/DesktopLyricsOverlayView.qml"_s));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
