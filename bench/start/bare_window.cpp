// The yardstick for the start-up figure: the least a Qt Quick program does to
// show a window, one Rectangle in a QML window of the program's first size.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick

Window {
    width: 1000
    height: 600
    visible: true
    title: "Bare"

    Rectangle {
        anchors.fill: parent
        color: "#3f51b5"
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
