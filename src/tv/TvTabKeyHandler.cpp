/*
 * Watches the key events of one focus scope and tells a move inside it from a key pressed at its
 * edge. Key-down records the focused child and may move the focus; key-up compares the child
 * focused then with the recorded one and asks the edge action when they are the same. A table from
 * scope to handler, shared by the handlers, lets nested scopes agree on which of them moves the
 * focus.
 */
#include "tv/TvTabKeyHandler.h"

#include "core/Log.h"
#include "tv/TvKeys.h"

#include <QHash>
#include <QKeyEvent>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

// The keys are plain pointers, so an entry has to go before its scope's address can be used again.
QHash<QQuickItem*, TvTabKeyHandler*>& handlers()
{
    static QHash<QQuickItem*, TvTabKeyHandler*> byScope;
    return byScope;
}

} // namespace

TvTabKeyHandler::TvTabKeyHandler(QObject* parent)
    : QObject(parent)
    , m_ownState(new TvTabState(this))
{
    connect(m_ownState, &TvTabState::keyDownChildChanged, this, [this] {
        if (!m_ownState->keyDownChild())
            m_keyDownChild.clear();
    });
}

TvTabKeyHandler::~TvTabKeyHandler()
{
    // A later handler may have taken over the scope's entry; that one must stay.
    if (m_scope && handlers().value(m_scope) == this)
        handlers().remove(m_scope);
}

TvTabKeyHandler* TvTabKeyHandler::of(QQuickItem* scope)
{
    return handlers().value(scope);
}

void TvTabKeyHandler::setScope(QQuickItem* scope)
{
    if (scope == m_scope)
        return;
    if (m_scope) {
        m_scope->removeEventFilter(this);
        if (handlers().value(m_scope) == this)
            handlers().remove(m_scope);
    }
    m_scope = scope;
    m_keyDownChild.clear();
    if (m_scope) {
        m_scope->installEventFilter(this);
        handlers().insert(m_scope, this);
        // The raw pointer is captured because m_scope is already null when destroyed() is emitted;
        // it serves as a key and is not followed.
        connect(m_scope, &QObject::destroyed, this, [this, gone = m_scope.data()] { handlers().remove(gone); });
    }
    Q_EMIT scopeChanged();
}

void TvTabKeyHandler::setState(TvTabState* state)
{
    if (state == m_state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        // Clearing the tab's state (the tab went out of sight) forgets this row's key-down too.
        connect(m_state, &TvTabState::keyDownChildChanged, this, [this] {
            if (m_state && !m_state->keyDownChild())
                m_keyDownChild.clear();
        });
    }
    m_keyDownChild.clear();
    Q_EMIT stateChanged();
}

void TvTabKeyHandler::setEdgeAction(const QJSValue& action)
{
    m_edgeAction = action;
    Q_EMIT edgeActionChanged();
}

void TvTabKeyHandler::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

bool TvTabKeyHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_scope || !m_enabled)
        return false;
    if (event->type() == QEvent::KeyPress)
        return keyDown(*static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyRelease)
        return keyUp(*static_cast<QKeyEvent*>(event));
    return false;
}

// Climbs from the focused item to the first enabled handler. A disabled handler is passed over, so
// the next one outwards moves the focus instead.
bool TvTabKeyHandler::innermost() const
{
    QQuickWindow* window = m_scope ? m_scope->window() : nullptr;
    for (QQuickItem* item = window ? window->activeFocusItem() : nullptr; item; item = item->parentItem()) {
        TvTabKeyHandler* handler = handlers().value(item);
        if (handler && handler->m_enabled)
            return handler == this;
    }
    return false;
}

bool TvTabKeyHandler::keyDown(const QKeyEvent& event)
{
    if (event.isAutoRepeat())
        return false;
    QQuickItem* child = tvFocusedChild(m_scope);
    if (!child)
        return false;
    // Recorded before the focus moves: going from tile 2 to tile 3 leaves 2 here, and key-up then
    // sees a different child.
    m_keyDownChild = child;
    m_keyDownKey = event.key();
    state()->setKeyDownChild(child);
    // The key goes on outwards either way, so that every scope around
    // remembers its own child; only the nearest one moves the focus.
    if (innermost() && isTvArrow(tvKeyOf(event.key())))
        tvMoveFocus(m_scope, event.key());
    return false;
}

bool TvTabKeyHandler::keyUp(const QKeyEvent& event)
{
    if (event.isAutoRepeat())
        return false;
    QQuickItem* child = tvFocusedChild(m_scope);
    if (!child)
        return false;
    // Saved before the edge action runs, since that may take the focus out of the scope.
    state()->setRememberedPosition(tvPositionOf(m_scope, child));
    const bool sawKeyDown = m_keyDownChild && m_keyDownKey == event.key();
    // Right on the last tile moves nothing, so key-up finds the same child and this is true.
    const bool atEdge = sawKeyDown && child == m_keyDownChild;
    m_keyDownChild.clear();
    m_keyDownKey = 0;
    // A key-up whose key-down happened elsewhere (the focus came in from the
    // tab bar with it) only lands here: it is no move of this scope's.
    if (!atEdge)
        return true;
    return runEdgeAction(event.key());
}

bool TvTabKeyHandler::runEdgeAction(int qtKey)
{
    // The C++ function wins over the QML one, whose errors count as not handled.
    if (m_edgeFunction)
        return m_edgeFunction(qtKey);
    if (!m_edgeAction.isCallable())
        return false;
    const QJSValue answer = m_edgeAction.call({ QJSValue(qtKey) });
    if (answer.isError()) {
        logWarning(u"TV key handler: "_s + answer.toString());
        return false;
    }
    return answer.toBool();
}

void TvTabKeyHandler::focusTvItem(bool scroll)
{
    state()->focusTvItem(m_scope, scroll);
}
