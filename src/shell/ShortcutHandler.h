#pragma once

#include "core/AppNotifiers.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Router;

// Turns three key combinations into navigation: Alt+Left goes back, Alt+Space
// opens now-playing, and the Search key on the home page opens the search
// page. Keys are left alone while a text field has the focus and in TV mode.
class ShortcutHandler : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application shell")
    // True while a text field of the program has the keyboard focus.
    Q_PROPERTY(bool textInputFocused READ textInputFocused WRITE setTextInputFocused NOTIFY textInputFocusedChanged)
public:
    ShortcutHandler(
        Router& router, FlagNotifier* nowPlayingOpen, std::function<bool()> tvMode, QObject* parent = nullptr);

    bool textInputFocused() const { return m_textInputFocused; }
    void setTextInputFocused(bool focused);

    // One key event that no focused view consumed; answers whether it acted.
    // The event is never consumed either way.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool autoRepeat, bool pressed = true);

Q_SIGNALS:
    void textInputFocusedChanged();

private:
    Router& m_router;
    FlagNotifier* m_nowPlayingOpen;
    std::function<bool()> m_tvMode;
    bool m_textInputFocused = false;
};
