/*
 * Helpers for tests that show a real QML window. WarningsTest installs a message handler for the
 * length of a test, gathers warnings in one shared list and fails the test if it is not empty at
 * the end. WindowProbe finds items by object name in the window's item tree, measures them and
 * saves screenshots.
 */
#include "support/QmlWindow.h"

#include "support/TestTask.h"

#include <QCoro/QCoroQml>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>

#include <mutex>

using namespace Qt::StringLiterals;

namespace qmltest {

namespace {

QtMessageHandler previousHandler = nullptr;

// The animation timer's note that a window's driver had already stopped: on a
// loaded machine a late frame of the render loop stops it first. It says
// nothing about the screen.
bool isRenderLoopRace(const QString& message)
{
    return message == u"QUnifiedTimer::stopAnimationDriver: driver is not running"_s;
}

void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !isRenderLoopRace(message))
        warnings().append(message);
    // Forwarded in every case, so the ignored message still reaches the log.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

QStringList& warnings()
{
    static QStringList list;
    return list;
}

void registerTypesOnce()
{
    static std::once_flag registered;
    std::call_once(registered, [] { QCoro::Qml::registerTypes(); });
}

QString artifactsDir(const QString& root)
{
    // Without the variable, root "out" gives "out/offscreen"; setting it keeps the images of
    // different runs apart.
    const QString dir = root + u'/' + qEnvironmentVariable("TOLVANE_ARTIFACTS_SUFFIX", u"offscreen"_s);
    QDir().mkpath(dir);
    return dir;
}

void WarningsTest::SetUp()
{
    warnings().clear();
    previousHandler = qInstallMessageHandler(collectWarnings);
}

void WarningsTest::TearDown()
{
    // Restored before the check, so messages from here on are no longer collected.
    qInstallMessageHandler(previousHandler);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

QQuickWindow* showRootWindow(QQmlApplicationEngine& engine, QSize size, bool activate)
{
    // Empty when the QML failed to load; callers get null for that and for a root that is not a
    // window.
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return nullptr;
    window->resize(size);
    window->show();
    if (activate)
        window->requestActivate();
    return window;
}

QQuickItem* WindowProbe::find(const QString& name) const
{
    // The search goes level by level, so of several items with the same name the one nearest the
    // root is returned.
    const auto all = findAll(name);
    return all.isEmpty() ? nullptr : all.first();
}

QList<QQuickItem*> WindowProbe::findAll(const QString& name) const
{
    QList<QQuickItem*> found;
    QList<QQuickItem*> queue { window->contentItem() };
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (item->objectName() == name)
            found.append(item);
        // Children are queued whether visible or not, so hidden items are found too.
        queue.append(item->childItems());
    }
    return found;
}

QRectF WindowProbe::box(QQuickItem* item) const
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool WindowProbe::shown(const QString& name) const
{
    QQuickItem* item = find(name);
    // isVisible() is also false when a parent is hidden, but opacity is not considered.
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

void WindowProbe::settle(std::chrono::milliseconds time) const
{
    // The condition never holds, so only the time limit ends the wait.
    waitUntil([] { return false; }, time);
}

void WindowProbe::shoot(const QString& dir, const QString& name) const
{
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(dir + u'/' + name + u".png"_s)) << name.toStdString();
}

} // namespace qmltest
