#include "main.h"

#include "core/AppServices.h"
#include "core/AppStartupSteps.h"
#include "core/Startup.h"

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
    if (!co_await startApplication(services, steps, engine))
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
