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
    static const QHash<QString, std::pair<QString, QString>> texts {
        { u"app"_s, { u"Tolvane"_s, u"Tolvane"_s } },
        { u"about"_s, { u"About Tolvane"_s, u"关于 Tolvane"_s } },
        { u"hide"_s, { u"Hide Tolvane"_s, u"隐藏 Tolvane"_s } },
        { u"quit"_s, { u"Quit Tolvane"_s, u"退出 Tolvane"_s } },
        { u"playControl"_s, { u"Play Control"_s, u"播放控制"_s } },
        { u"playPause"_s, { u"Play/Pause"_s, u"播放/暂停"_s } },
        { u"previous"_s, { u"Previous"_s, u"上一首"_s } },
        { u"next"_s, { u"Next"_s, u"下一首"_s } },
        { u"volumeUp"_s, { u"Volume Up"_s, u"音量加"_s } },
        { u"volumeDown"_s, { u"Volume Down"_s, u"音量减"_s } },
        { u"like"_s, { u"Like Song"_s, u"喜欢歌曲"_s } },
        { u"playMode"_s, { u"Play Mode"_s, u"播放模式"_s } },
        { u"keepScreen"_s, { u"Keep Screen On"_s, u"屏幕常亮"_s } },
        { u"window"_s, { u"Window"_s, u"窗口"_s } },
        { u"minimise"_s, { u"Minimize"_s, u"最小化"_s } },
        { u"zoom"_s, { u"Zoom"_s, u"缩放"_s } },
        { u"fullScreen"_s, { u"Toggle Full Screen"_s, u"切换全屏"_s } },
        { u"help"_s, { u"Help"_s, u"帮助"_s } },
        { u"faq"_s, { u"FAQ"_s, u"常见问题"_s } },
        { u"website"_s, { u"Official Website"_s, u"官网"_s } },
        { u"feedback"_s, { u"Feedback and Suggestions"_s, u"反馈与建议"_s } },
    };
    const auto it = texts.constFind(id);
    return it == texts.constEnd() ? id : pickText(it->first, it->second);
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
