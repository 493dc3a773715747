// The focus rules of TV mode as tables of key events: rows of tiles in focus
// scopes with their key handlers, the remembered position, the edges, the
// nesting of handlers, Tab going round, the remote's keys and the long press.

#include "tv/TvFocus.h"
#include "support/QmlWindow.h"
#include "tv/TvKeys.h"
#include "tv/TvTabKeyHandler.h"

#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <variant>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Two rows inside an outer scope: row 0 of three tagged tiles, row 1 of five
// untagged ones, and a lone button outside both. The rows share one state;
// each row's edge action writes "row:key" to `edges` and answers `answer`;
// the outer scope's handler writes "outer:key" and always handles.
const char* rowsQml = R"(
import QtQuick
import Tolvane

Window {
    id: root
    width: 800; height: 400; visible: true
    property var edges: []
    property bool answer: true
    property alias focusState: focusState

    TvTabState { id: focusState }

    FocusScope {
        id: outer
        objectName: "outer"
        width: 800; height: 300
        focus: true
        TvTabKeyHandler {
            scope: outer
            edgeAction: key => { root.edges = root.edges.concat(["outer:" + key]); return true }
        }
        Column {
            FocusScope {
                id: row0
                objectName: "row0"
                width: 800; height: 100
                focus: true
                TvTabKeyHandler {
                    scope: row0
                    state: focusState
                    edgeAction: key => { root.edges = root.edges.concat(["0:" + key]); return root.answer }
                }
                onActiveFocusChanged: if (activeFocus) focusState.focusTvItem(row0, false)
                Row {
                    spacing: 10
                    Repeater {
                        model: 3
                        Rectangle {
                            objectName: "a" + index
                            width: 100; height: 80
                            activeFocusOnTab: true
                            TvFocus.position: index
                        }
                    }
                }
            }
            FocusScope {
                id: row1
                objectName: "row1"
                width: 800; height: 100
                TvTabKeyHandler {
                    scope: row1
                    state: focusState
                    edgeAction: key => { root.edges = root.edges.concat(["1:" + key]); return root.answer }
                }
                onActiveFocusChanged: if (activeFocus) focusState.focusTvItem(row1, false)
                Row {
                    spacing: 10
                    Repeater {
                        model: 5
                        Rectangle {
                            objectName: "b" + index
                            width: 100; height: 80
                            activeFocusOnTab: true
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        objectName: "lone"
        y: 320; width: 100; height: 60
        activeFocusOnTab: true
    }
}
)";

class TvFocusRules : public qmltest::WarningsTest
{
protected:
    void SetUp() override
    {
        qmltest::WarningsTest::SetUp();
        qmltest::registerTypesOnce();
        engine.loadData(QByteArray(rowsQml));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        probe.window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_NE(probe.window, nullptr);
        probe.window->show();
        probe.window->requestActivate();
        QCoreApplication::processEvents();
        state = qvariant_cast<TvTabState*>(probe.window->property("focusState"));
        ASSERT_NE(state, nullptr);
    }

    // Sends a key event to the window as the platform would; answers whether some item accepted it.
    bool send(QEvent::Type type, int key, bool repeat = false)
    {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(probe.window, &event);
        return event.isAccepted();
    }
    // A whole press: key-down and key-up; answers whether the key-up was accepted.
    bool press(int key)
    {
        send(QEvent::KeyPress, key);
        return send(QEvent::KeyRelease, key);
    }
    QString focused() const
    {
        QQuickItem* item = probe.window->activeFocusItem();
        return item ? item->objectName() : QString();
    }
    void focus(const QString& name) { probe.find(name)->forceActiveFocus(); }
    QStringList edges() const { return probe.window->property("edges").toStringList(); }
    void clearEdges() { probe.window->setProperty("edges", QVariantList()); }

    QQmlApplicationEngine engine;
    qmltest::WindowProbe probe;
    TvTabState* state = nullptr;
};

QString keyText(int key)
{
    return QString::number(key);
}

struct MoveCase
{
    const char* start;
    int key;
    const char* focusAfter;
    // "" when the key moved the focus; else the handler whose edge action ran.
    const char* edge;
    int remembered;
};

TEST_F(TvFocusRules, ArrowsMoveInsideTheRowAndTheEdgesGoToTheEdgeAction)
{
    const MoveCase cases[] = {
        { "a0", Qt::Key_Right, "a1", "", 1 },
        { "a1", Qt::Key_Right, "a2", "", 2 },
        { "a2", Qt::Key_Left, "a1", "", 1 },
        // The ends of a row: the traversal does not go round.
        { "a2", Qt::Key_Right, "a2", "0", 2 },
        { "a0", Qt::Key_Left, "a0", "0", 0 },
        // A row has no tile above or below: the row's edge, not the next row.
        { "a1", Qt::Key_Down, "a1", "0", 1 },
        { "b3", Qt::Key_Up, "b3", "1", 3 },
        { "b4", Qt::Key_Right, "b4", "1", 4 },
        { "b0", Qt::Key_Right, "b1", "", 1 },
        // Back and Select leave the focus where it is: the edge action has them.
        { "b2", Qt::Key_Back, "b2", "1", 2 },
        { "a1", Qt::Key_Escape, "a1", "0", 1 },
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " key " + std::to_string(c.key));
        focus(QString::fromLatin1(c.start));
        clearEdges();
        EXPECT_TRUE(press(c.key));
        EXPECT_EQ(focused(), QString::fromLatin1(c.focusAfter));
        const QString edge = QString::fromLatin1(c.edge);
        EXPECT_EQ(edges(), edge.isEmpty() ? QStringList() : QStringList { edge + u':' + keyText(c.key) });
        EXPECT_EQ(state->rememberedPosition(), c.remembered);
    }
}

TEST_F(TvFocusRules, AnEdgeKeyTheRowDeclinesGoesToTheScopeAround)
{
    probe.window->setProperty("answer", false);
    focus(u"a2"_s);
    clearEdges();
    // The outer scope compares its own children: row 0 held the focus at the key-down and still does.
    EXPECT_TRUE(press(Qt::Key_Right));
    EXPECT_EQ(edges(), (QStringList { u"0:"_s + keyText(Qt::Key_Right), u"outer:"_s + keyText(Qt::Key_Right) }));
    EXPECT_EQ(focused(), u"a2"_s);

    // A move inside the row is the row's: the outer handler never sees its key-up.
    clearEdges();
    EXPECT_TRUE(press(Qt::Key_Left));
    EXPECT_EQ(focused(), u"a1"_s);
    EXPECT_TRUE(edges().isEmpty());
}

TEST_F(TvFocusRules, AutoRepeatAndKeyUpsWithoutTheirKeyDownAreLeftAlone)
{
    focus(u"a0"_s);
    clearEdges();
    // A held key: the repeats move nothing, the first key-down and the key-up do.
    send(QEvent::KeyPress, Qt::Key_Right);
    for (int i = 0; i < 3; ++i) {
        send(QEvent::KeyRelease, Qt::Key_Right, true);
        send(QEvent::KeyPress, Qt::Key_Right, true);
    }
    EXPECT_EQ(focused(), u"a1"_s);
    EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_Right));
    EXPECT_EQ(focused(), u"a1"_s);
    EXPECT_TRUE(edges().isEmpty());

    // The focus came into the row while the key was down elsewhere (from the
    // tab bar): its key-up lands on a tile that has not moved, yet it is no edge.
    focus(u"a2"_s);
    EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_Down));
    EXPECT_TRUE(edges().isEmpty());
    EXPECT_EQ(state->rememberedPosition(), 2);

    // Clearing the tab's state forgets the key-down of every row.
    send(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(focused(), u"a2"_s);
    state->clear();
    EXPECT_TRUE(send(QEvent::KeyRelease, Qt::Key_Right));
    EXPECT_TRUE(edges().isEmpty());
}

struct EnterCase
{
    const char* row;
    int remembered; // -1: none
    bool history;
    const char* target;
};

TEST_F(TvFocusRules, EnteringARowFocusesTheRememberedTileOrTheLastOrTheHistoryOrTheFirst)
{
    const EnterCase cases[] = {
        // Tagged tiles match by tag, untagged ones by their place.
        { "row0", 1, false, "a1" },
        { "row1", 3, false, "b3" },
        // Beyond the row's length: its last tile.
        { "row0", 4, false, "a2" },
        { "row1", 9, true, "b4" },
        // Nothing remembered: the scope's own history, else the first tile.
        { "row1", -1, true, "b2" },
        { "row1", -1, false, "b0" },
        { "row0", -1, false, "a0" },
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " remembered " + std::to_string(c.remembered));
        // A fresh window each time, so that no row has a history it should not.
        QQmlApplicationEngine fresh;
        fresh.loadData(QByteArray(rowsQml));
        ASSERT_EQ(fresh.rootObjects().size(), 1);
        qmltest::WindowProbe view;
        view.window = qobject_cast<QQuickWindow*>(fresh.rootObjects().first());
        view.window->show();
        QCoreApplication::processEvents();
        auto* shared = qvariant_cast<TvTabState*>(view.window->property("focusState"));
        view.find(u"lone"_s)->forceActiveFocus();
        if (c.history) {
            // The row had b2 before: the user stood there and left.
            view.find(u"b2"_s)->forceActiveFocus();
            view.find(u"lone"_s)->forceActiveFocus();
        }
        shared->setRememberedPosition(c.remembered);
        view.find(QString::fromLatin1(c.row))->forceActiveFocus();
        QQuickItem* now = view.window->activeFocusItem();
        EXPECT_EQ(now ? now->objectName() : QString(), QString::fromLatin1(c.target));
    }
}

TEST_F(TvFocusRules, TabGoesRoundInsideTheScopeAndNeverLeavesIt)
{
    QQuickItem* outer = probe.find(u"outer"_s);
    focus(u"b4"_s);
    ASSERT_TRUE(TvKeys::cycleFocus(outer, true));
    EXPECT_EQ(focused(), u"a0"_s);
    ASSERT_TRUE(TvKeys::cycleFocus(outer, false));
    EXPECT_EQ(focused(), u"b4"_s);
    ASSERT_TRUE(TvKeys::cycleFocus(outer, false));
    EXPECT_EQ(focused(), u"b3"_s);
    focus(u"a2"_s);
    ASSERT_TRUE(TvKeys::cycleFocus(outer, true));
    EXPECT_EQ(focused(), u"b0"_s);
    // Eight tiles: eight steps come back to the start, and "lone" is never one of them.
    for (int i = 0; i < 8; ++i) {
        TvKeys::cycleFocus(outer, true);
        EXPECT_NE(focused(), u"lone"_s);
    }
    EXPECT_EQ(focused(), u"b0"_s);
}

TEST_F(TvFocusRules, ChildrenArePlacesOnScreenAndTagsWin)
{
    QQuickItem* row1 = probe.find(u"row1"_s);
    const QList<QQuickItem*> children = tvFocusChildren(row1);
    ASSERT_EQ(children.size(), 5);
    EXPECT_EQ(children.at(3)->objectName(), u"b3"_s);
    EXPECT_EQ(tvFocusChildren(probe.find(u"outer"_s)).size(), 2);
    focus(u"b3"_s);
    EXPECT_EQ(tvFocusedChild(probe.find(u"outer"_s)), probe.find(u"row1"_s));
    EXPECT_EQ(tvPositionOf(row1, children.at(3)), 3);
    EXPECT_EQ(tvFocusedChild(probe.find(u"row0"_s)), nullptr);
}

} // namespace

struct KeyCase
{
    int qtKey;
    TvKey key;
};

TEST(TvKeys, TheRemotesKeysAsQtKeys)
{
    const KeyCase cases[] = {
        { Qt::Key_Up, TvKey::up },
        { Qt::Key_Down, TvKey::down },
        { Qt::Key_Left, TvKey::left },
        { Qt::Key_Right, TvKey::right },
        { Qt::Key_Back, TvKey::back },
        { Qt::Key_Escape, TvKey::back },
        { Qt::Key_Select, TvKey::select },
        { Qt::Key_Return, TvKey::select },
        { Qt::Key_Enter, TvKey::select },
        { Qt::Key_Space, TvKey::none },
        { Qt::Key_Backspace, TvKey::none },
        { Qt::Key_A, TvKey::none },
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(tvKeyOf(c.qtKey), c.key) << c.qtKey;
}

struct HoldCase
{
    const char* name;
    // Key events in order: 'd' key-down, 'r' repeated key-down, 'u' key-up, a number: the clock moves on (ms).
    std::vector<std::variant<char, int>> steps;
    int presses;
    int longPresses;
};

TEST(TvLongPress, TimedFromTheFirstKeyDown)
{
    const HoldCase cases[] = {
        { "short", { 'd', 999, 'u' }, 1, 0 },
        { "one second", { 'd', 1000, 'u' }, 0, 1 },
        // The repeats of a held key do not restart the time.
        { "held with repeats", { 'd', 400, 'r', 400, 'r', 300, 'u' }, 0, 1 },
        { "repeats only", { 'r', 2000, 'u' }, 0, 0 },
        { "key-up alone", { 2000, 'u' }, 0, 0 },
        { "two presses", { 'd', 100, 'u', 'd', 1200, 'u' }, 1, 1 },
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 now = 5000;
        TvLongPress press;
        press.setClock([&now] { return now; });
        QSignalSpy pressed(&press, &TvLongPress::pressed);
        QSignalSpy longPressed(&press, &TvLongPress::longPressed);
        for (const auto& step : c.steps) {
            if (std::holds_alternative<int>(step)) {
                now += std::get<int>(step);
                continue;
            }
            const char kind = std::get<char>(step);
            if (kind == 'u')
                EXPECT_TRUE(press.keyUp(Qt::Key_Select, false));
            else
                EXPECT_TRUE(press.keyDown(Qt::Key_Select, kind == 'r'));
        }
        EXPECT_EQ(pressed.count(), c.presses);
        EXPECT_EQ(longPressed.count(), c.longPresses);
    }
    // Enter and Return are the remote's Select too; other keys are not the press's.
    qint64 now = 0;
    TvLongPress press;
    press.setClock([&now] { return now; });
    QSignalSpy longPressed(&press, &TvLongPress::longPressed);
    EXPECT_TRUE(press.keyDown(Qt::Key_Return, false));
    now = 1500;
    EXPECT_FALSE(press.keyUp(Qt::Key_Right, false));
    EXPECT_TRUE(press.keyUp(Qt::Key_Enter, false));
    EXPECT_EQ(longPressed.count(), 1);
}
