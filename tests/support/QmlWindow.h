#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>

class QQmlApplicationEngine;

// Screens loaded offscreen (or under Xvfb): every toolkit warning fails the
// test, windows are probed by object name and photographed into the test
// artifacts.
namespace qmltest {

// The warnings the toolkit reported since the last clear; a QML error is one.
QStringList& warnings();

// Registers the coroutine types for QML once per process.
void registerTypesOnce();

// The folder for screenshots under `root`, by the platform the test runs on
// (TOLVANE_ARTIFACTS_SUFFIX, "offscreen" when unset); made when missing.
QString artifactsDir(const QString& root);

// Collects warnings for the whole test and fails it when there were any.
class WarningsTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// Shows the first root object of the engine as a window of the given size.
QQuickWindow* showRootWindow(QQmlApplicationEngine& engine, QSize size, bool activate = false);

// Looks into a shown window.
class WindowProbe
{
public:
    QQuickItem* find(const QString& name) const;
    // Walks the visual tree: items made by views and loaders have no QObject parent there.
    QList<QQuickItem*> findAll(const QString& name) const;
    QRectF box(QQuickItem* item) const;
    // Present, visible and not empty.
    bool shown(const QString& name) const;
    void settle(std::chrono::milliseconds time) const;
    // Saves the window as <dir>/<name>.png.
    void shoot(const QString& dir, const QString& name) const;

    QQuickWindow* window = nullptr;
};

} // namespace qmltest
