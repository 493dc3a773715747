/*
 * Maps Qt key codes to the few keys TV screens know, gives QML focus helpers for a scope, and
 * tells a short Select press from a long one. TvLongPress stores the time of the key-down, and the
 * matching key-up compares it with the clock and emits one of two signals.
 */
#include "tv/TvKeys.h"

#include "tv/TvFocus.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>

TvKey tvKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Up:
        return TvKey::up;
    case Qt::Key_Down:
        return TvKey::down;
    case Qt::Key_Left:
        return TvKey::left;
    case Qt::Key_Right:
        return TvKey::right;
    case Qt::Key_Back:
    case Qt::Key_Escape:
        return TvKey::back;
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TvKey::select;
    default:
        return TvKey::none;
    }
}

bool isTvArrow(TvKey key)
{
    return key == TvKey::up || key == TvKey::down || key == TvKey::left || key == TvKey::right;
}

bool TvKeys::cycleFocus(QQuickItem* scope, bool forward)
{
    return tvCycleFocus(scope, forward);
}

bool TvKeys::hasFocusHistory(QQuickItem* scope)
{
    return scope && scope->scopedFocusItem();
}

void TvKeys::enterScope(QQuickItem* scope)
{
    // A scope with a remembered item is left alone, since forcing the first child would overwrite
    // the user's last position.
    if (!scope || scope->scopedFocusItem())
        return;
    const QList<QQuickItem*> children = tvFocusChildren(scope);
    if (!children.isEmpty())
        children.first()->forceActiveFocus(Qt::OtherFocusReason);
}

bool TvKeys::focusOnAControl(QQuickItem* scope)
{
    QQuickWindow* window = scope ? scope->window() : nullptr;
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
    // An item is not its own ancestor, so focus on the scope itself answers false;
    // activeFocusOnTab rules out plain containers.
    return focused && scope->isAncestorOf(focused) && focused->activeFocusOnTab();
}

bool TvKeys::isMounted(QQuickItem* item)
{
    return tvMounted(item);
}

TvLongPress::TvLongPress(QObject* parent)
    : QObject(parent)
{
    // The lambda shares ownership of the timer, which therefore lives as long as the clock
    // function or a copy of it. Only differences between readings matter.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_clock = [started] { return started->elapsed(); };
}

bool TvLongPress::keyDown(int qtKey, bool autoRepeat)
{
    if (tvKeyOf(qtKey) != TvKey::select)
        return false;
    // A held key repeats its key-down; the hold counts from the first.
    if (!autoRepeat && !m_downAt)
        m_downAt = m_clock();
    return true;
}

bool TvLongPress::keyUp(int qtKey, bool autoRepeat)
{
    if (tvKeyOf(qtKey) != TvKey::select)
        return false;
    if (autoRepeat)
        return true;
    // A key-up whose key-down went to another control (the focus came here
    // while the key was held) is not a press of this one.
    if (!m_downAt)
        return true;
    const qint64 held = m_clock() - *m_downAt;
    // Cleared before the signal, so a handler finds no press still in progress.
    m_downAt.reset();
    // Down at 5000 and up at 5999 is a press; up at 6000 is a long press.
    if (held >= longPressMs)
        Q_EMIT longPressed();
    else
        Q_EMIT pressed();
    return true;
}

bool TvLongPress::handle(const QKeyEvent& event)
{
    if (event.type() == QEvent::KeyPress)
        return keyDown(event.key(), event.isAutoRepeat());
    if (event.type() == QEvent::KeyRelease)
        return keyUp(event.key(), event.isAutoRepeat());
    return false;
}
