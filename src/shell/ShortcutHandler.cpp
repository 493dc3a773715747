/*
 * Sorts a key event through a chain of early exits, then acts on the router or the now-playing
 * flag; true means that a shortcut matched and ran.
 */
#include "shell/ShortcutHandler.h"

#include "shell/Router.h"

using namespace Qt::StringLiterals;

ShortcutHandler::ShortcutHandler(
    Router& router, FlagNotifier* nowPlayingOpen, std::function<bool()> tvMode, QObject* parent)
    : QObject(parent)
    , m_router(router)
    , m_nowPlayingOpen(nowPlayingOpen)
    , m_tvMode(std::move(tvMode))
{
}

void ShortcutHandler::setTextInputFocused(bool focused)
{
    if (focused == m_textInputFocused)
        return;
    m_textInputFocused = focused;
    Q_EMIT textInputFocusedChanged();
}

bool ShortcutHandler::handleKey(int key, int modifiers, bool autoRepeat, bool pressed)
{
    if (!pressed || autoRepeat)
        return false;
    // The TV mode function is asked on each key press, so a change of mode counts at once; an
    // empty function means no TV mode.
    if (m_textInputFocused || (m_tvMode && m_tvMode()))
        return false;
    if (modifiers & Qt::AltModifier) {
        if (key == Qt::Key_Left) {
            if (!m_router.canPop())
                return false;
            m_router.pop();
            return true;
        }
        // Alt+Space answers true even when there is no flag to set.
        if (key == Qt::Key_Space) {
            if (m_nowPlayingOpen)
                m_nowPlayingOpen->setValue(true);
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Search && m_router.currentLocation() == u"/"_s) {
        m_router.go(u"/search"_s);
        return true;
    }
    return false;
}
