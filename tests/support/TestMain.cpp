#include "app/Startup.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <gmock/gmock.h>

#include <clocale>
#include <cstring>

int main(int argc, char** argv)
{
    // The audio engine's start check runs the program itself with this flag.
    if (argc == 2 && std::strcmp(argv[1], audioEngineCheckFlag) == 0)
        return runAudioEngineCheck();
    testenv::isolateHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleMock(&argc, argv);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tolvane"));
    // The program's own style, so that screens and their screenshots look as they do for a user.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The audio engine reads numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
