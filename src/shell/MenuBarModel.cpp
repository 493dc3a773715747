#include "shell/MenuBarModel.h"

#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "shell/Toasts.h"

#include <QCoreApplication>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {
const QString currentMark = u"✓ "_s;
const QString otherMark = u"\u3000 "_s;
} // namespace

double volumeStepUp(double volume)
{
    const double v = volume + 0.1;
    return v >= 1 ? 1.0 : v;
}

double volumeStepDown(double volume)
{
    const double v = volume - 0.1;
    return v <= 0 ? 0.0 : v;
}

MenuBarModel::MenuBarModel(Actions actions, Toasts* toasts, QObject* parent)
    : QObject(parent)
    , m_actions(std::move(actions))
    , m_toasts(toasts)
{
}

QString MenuBarModel::text(const QString& id) const
{
    static const QHash<QString, const char*> texts {
        { u"app"_s, "Tolvane" },
        { u"about"_s, QT_TRANSLATE_NOOP("MenuBarModel", "About Tolvane") },
        { u"hide"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Hide Tolvane") },
        { u"quit"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Quit Tolvane") },
        { u"playControl"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Play Control") },
        { u"playPause"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Play/Pause") },
        { u"previous"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Previous") },
        { u"next"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Next") },
        { u"volumeUp"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Volume Up") },
        { u"volumeDown"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Volume Down") },
        { u"like"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Like Song") },
        { u"playMode"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Play Mode") },
        { u"keepScreen"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Keep Screen On") },
        { u"window"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Window") },
        { u"minimise"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Minimize") },
        { u"zoom"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Zoom") },
        { u"fullScreen"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Toggle Full Screen") },
        { u"help"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Help") },
        { u"faq"_s, QT_TRANSLATE_NOOP("MenuBarModel", "FAQ") },
        { u"website"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Official Website") },
        { u"feedback"_s, QT_TRANSLATE_NOOP("MenuBarModel", "Feedback and Suggestions") },
    };
    const auto it = texts.constFind(id);
    return it == texts.constEnd() ? id : QCoreApplication::translate("MenuBarModel", *it);
}

QStringList MenuBarModel::playModeLabels() const
{
    const PlayMode current = m_actions.playMode ? m_actions.playMode().value_or(PlayMode::all) : PlayMode::all;
    const QList<std::pair<PlayMode, QString>> modes {
        { PlayMode::all, QCoreApplication::translate("MenuBarModel", "Sequential Play") },
        { PlayMode::shuffle, QCoreApplication::translate("MenuBarModel", "Shuffle Play") },
        { PlayMode::one, QCoreApplication::translate("MenuBarModel", "Single Loop") },
    };
    QStringList labels;
    for (const auto& [mode, name] : modes)
        labels.append((mode == current ? currentMark : otherMark) + name);
    return labels;
}

QStringList MenuBarModel::keepScreenLabels() const
{
    const bool automatic = !m_actions.autoWakeScreen || m_actions.autoWakeScreen();
    return { (automatic ? currentMark : otherMark) + QCoreApplication::translate("MenuBarModel", "Auto"),
        (automatic ? otherMark : currentMark) + QCoreApplication::translate("MenuBarModel", "Off") };
}

void MenuBarModel::playPause()
{
    if (m_actions.togglePlayPause)
        m_actions.togglePlayPause();
}

void MenuBarModel::previous()
{
    if (m_actions.previous)
        m_actions.previous();
}

void MenuBarModel::next()
{
    if (m_actions.next)
        m_actions.next();
}

void MenuBarModel::volumeUp()
{
    if (m_actions.volume && m_actions.setVolume)
        m_actions.setVolume(volumeStepUp(m_actions.volume()));
}

void MenuBarModel::volumeDown()
{
    if (m_actions.volume && m_actions.setVolume)
        m_actions.setVolume(volumeStepDown(m_actions.volume()));
}

void MenuBarModel::likeSong()
{
    startTask<MenuBarModel*>(this, like());
}

QCoro::Task<void> MenuBarModel::like()
{
    if (!m_actions.toggleLikeCurrentSong)
        co_return;
    const std::optional<bool> favourite = co_await m_actions.toggleLikeCurrentSong();
    if (!favourite || !m_toasts)
        co_return;
    if (*favourite)
        m_toasts->showSuccessToast(QCoreApplication::translate("MenuBarModel", "Collect Success"));
    else
        m_toasts->showSuccessToast(QCoreApplication::translate("MenuBarModel", "Successfully removed"));
}

void MenuBarModel::choosePlayMode(int index)
{
    static const PlayMode modes[] = { PlayMode::all, PlayMode::shuffle, PlayMode::one };
    if (index < 0 || index > 2 || !m_actions.setPlayMode)
        return;
    m_actions.setPlayMode(modes[index]);
    Q_EMIT playModeChanged();
}

void MenuBarModel::chooseKeepScreen(bool automatic)
{
    if (m_actions.setAutoWakeScreen)
        m_actions.setAutoWakeScreen(automatic);
    if (!automatic && m_actions.releaseScreenLock)
        m_actions.releaseScreenLock();
    Q_EMIT keepScreenChanged();
}

void MenuBarModel::quit()
{
    if (m_actions.quit)
        m_actions.quit();
}

void MenuBarModel::refresh()
{
    Q_EMIT playModeChanged();
    Q_EMIT keepScreenChanged();
}
