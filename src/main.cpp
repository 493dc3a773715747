#include "main.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

using namespace Qt::StringLiterals;

int appMain(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Tolvane"_s);
    QQmlApplicationEngine engine;
    engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}

int overlayMain(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(u"qrc:/Tolvane/DesktopLyricsOverlayView.qml"_s));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
