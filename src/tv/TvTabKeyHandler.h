#pragma once

#include "tv/TvFocus.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QKeyEvent;

// The key handler of a row or tab focus scope of TV mode. It sees the keys that
// the scope's tiles leave (after the handlers of scopes further in):
//
// - key-down: remembers which child of the scope has the focus and lets the
//   key go on; the innermost handled scope around the focus moves the focus to
//   the child in the arrow's direction, never out of the scope and never
//   round (Tab and Backtab go round instead);
// - key-up: remembers the position of the child now focused (its position tag,
//   else its place) in the shared state; when that child is the one of the
//   key-down the focus stood at an edge of the scope, and the edge action
//   decides: it answers true (handled) or false (the key goes on to the next
//   scope out, whose handler compares its own children). A key that moved the
//   focus is handled.
//
// Auto-repeated keys are left alone. A tab installs one handler per row, all
// sharing the tab's state, each with the tab's edge action:
//
//     TvTabState { id: focusState }
//     FocusScope {
//         id: row
//         TvTabKeyHandler {
//             scope: row
//             state: focusState
//             // The focus stood at the row's edge: the key is the tab's.
//             edgeAction: key => {
//                 if (TvKeys.isDown(key)) { nextRow.forceActiveFocus(); return true }
//                 tab.onKey(key)
//                 return true
//             }
//         }
//         onActiveFocusChanged: if (activeFocus) focusState.focusTvItem(row, true)
//         ListView { orientation: ListView.Horizontal; keyNavigationEnabled: false; ... }
//     }
//
// Without an edge action an edge key is ignored and goes on outwards.
class TvTabKeyHandler : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(TvTabState* state READ state WRITE setState NOTIFY stateChanged)
    // A function of the Qt key code answering whether the key was handled.
    Q_PROPERTY(QJSValue edgeAction READ edgeAction WRITE setEdgeAction NOTIFY edgeActionChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit TvTabKeyHandler(QObject* parent = nullptr);
    ~TvTabKeyHandler() override;

    QQuickItem* scope() const { return m_scope; }
    void setScope(QQuickItem* scope);
    // Its own state until one is given.
    TvTabState* state() const { return m_state ? m_state.data() : m_ownState; }
    void setState(TvTabState* state);
    QJSValue edgeAction() const { return m_edgeAction; }
    void setEdgeAction(const QJSValue& action);
    // The same from C++; takes the place of the QML one.
    void setEdgeFunction(std::function<bool(int qtKey)> action) { m_edgeFunction = std::move(action); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The steps on a key event reaching the scope; answers whether it was handled.
    bool keyDown(const QKeyEvent& event);
    bool keyUp(const QKeyEvent& event);
    // focusTvItem with this handler's state and scope.
    Q_INVOKABLE void focusTvItem(bool scroll);
    // The child of the scope that has the focus now.
    Q_INVOKABLE QQuickItem* focusedChild() const { return tvFocusedChild(m_scope); }

    // The scope's handler; none when it has none.
    static TvTabKeyHandler* of(QQuickItem* scope);

Q_SIGNALS:
    void scopeChanged();
    void stateChanged();
    void edgeActionChanged();
    void enabledChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool runEdgeAction(int qtKey);
    // This handler's scope is the nearest handled scope around the focus.
    bool innermost() const;

    QPointer<QQuickItem> m_scope;
    QPointer<QQuickItem> m_keyDownChild;
    int m_keyDownKey = 0;
    QPointer<TvTabState> m_state;
    TvTabState* m_ownState = nullptr;
    QJSValue m_edgeAction;
    std::function<bool(int)> m_edgeFunction;
    bool m_enabled = true;
};
