#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QKeyEvent;
class QQuickItem;

// The keys of a TV remote as the screens of TV mode know them. A remote's
// Back arrives as Back or as Escape (a keyboard standing in for the remote),
// its Select as Select, Return or Enter.
enum class TvKey {
    none,
    up,
    down,
    left,
    right,
    back,
    select,
};

TvKey tvKeyOf(int qtKey);
bool isTvArrow(TvKey key);

// The same for QML, where the handlers see Qt key codes.
class TvKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static bool isBack(int qtKey) { return tvKeyOf(qtKey) == TvKey::back; }
    Q_INVOKABLE static bool isSelect(int qtKey) { return tvKeyOf(qtKey) == TvKey::select; }
    Q_INVOKABLE static bool isArrow(int qtKey) { return isTvArrow(tvKeyOf(qtKey)); }
    Q_INVOKABLE static bool isUp(int qtKey) { return tvKeyOf(qtKey) == TvKey::up; }
    Q_INVOKABLE static bool isDown(int qtKey) { return tvKeyOf(qtKey) == TvKey::down; }
    Q_INVOKABLE static bool isLeft(int qtKey) { return tvKeyOf(qtKey) == TvKey::left; }
    Q_INVOKABLE static bool isRight(int qtKey) { return tvKeyOf(qtKey) == TvKey::right; }
    // Tab (forward) or Backtab inside a tab's scope; see tvCycleFocus.
    Q_INVOKABLE static bool cycleFocus(QQuickItem* scope, bool forward);
    // The scope had a focused child before (it gives the focus back to it itself).
    Q_INVOKABLE static bool hasFocusHistory(QQuickItem* scope);
    // Entering a tab: with a history the scope restores its child itself;
    // otherwise its first child that is mounted takes the focus.
    Q_INVOKABLE static void enterScope(QQuickItem* scope);
    // The focus stands on a control inside the scope, not on the scope or a
    // container in it (a page whose control could not take it yet).
    Q_INVOKABLE static bool focusOnAControl(QQuickItem* scope);
    // A scope exists and is shown.
    Q_INVOKABLE static bool isMounted(QQuickItem* item);
};

// Tells a press of the Select key from a long press: the time is taken at the
// key-down (the first one: the remote's auto-repeat is ignored) and the
// key-up decides. A hold of at least 1 s is a long press.
//
//     TvLongPress { id: press; onPressed: open(); onLongPressed: remove() }
//     Keys.onPressed: event => event.accepted = press.keyDown(event.key, event.isAutoRepeat)
//     Keys.onReleased: event => event.accepted = press.keyUp(event.key, event.isAutoRepeat)
class TvLongPress : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr qint64 longPressMs = 1000;
    using Clock = std::function<qint64()>;

    explicit TvLongPress(QObject* parent = nullptr);
    // A clock in milliseconds that moves only when the test says.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Answer whether the key was theirs (a Select key).
    Q_INVOKABLE bool keyDown(int qtKey, bool autoRepeat);
    Q_INVOKABLE bool keyUp(int qtKey, bool autoRepeat);
    // A key event of either kind; the same answers.
    bool handle(const QKeyEvent& event);
    // The key went away without a key-up (the focus moved): nothing fires.
    Q_INVOKABLE void cancel() { m_downAt.reset(); }

Q_SIGNALS:
    void pressed();
    void longPressed();

private:
    Clock m_clock;
    std::optional<qint64> m_downAt;
};
