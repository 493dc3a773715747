/*
 * Turns menu choices into calls on the player commands and into stored settings, and builds the
 * labels that mark the current choice. No play mode or setting is copied here: labels are rebuilt
 * from the commands and the settings at each read, so a change signal is enough to refresh them.
 * Settings, bus and toasts may be null, and their uses are guarded; the commands are held by
 * reference and must outlive the model.
 */
#include "shell/MenuBarModel.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "preferences/AppSettings.h"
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
    // From 0.95 the sum 1.05 becomes 1.0; from 0.3 it is about 0.4, with no rounding to tenths.
    const double v = volume + 0.1;
    return v >= 1 ? 1.0 : v;
}

double volumeStepDown(double volume)
{
    // From 0.05 the difference of -0.05 becomes 0.0, so the result is never negative.
    const double v = volume - 0.1;
    return v <= 0 ? 0.0 : v;
}

MenuCommands& MenuCommands::none()
{
    class Nothing final : public MenuCommands
    {
    public:
        void togglePlayPause() override { }
        void previous() override { }
        void next() override { }
        std::optional<PlayMode> playMode() const override { return std::nullopt; }
        void setPlayMode(PlayMode) override { }
        QCoro::Task<std::optional<bool>> toggleLikeCurrentSong() override { co_return std::nullopt; }
        void releaseScreenLock() override { }
        void quit() override { }
    };
    // One shared instance, made at the first call and living until the program ends, so callers
    // may keep the reference.
    static Nothing nothing;
    return nothing;
}

MenuBarModel::MenuBarModel(
    MenuCommands& commands, AppSettings* settings, EventBus* bus, Toasts* toasts, QObject* parent)
    : QObject(parent)
    , m_commands(commands)
    , m_settings(settings)
    , m_bus(bus)
    , m_toasts(toasts)
{
}

double MenuBarModel::volume() const
{
    return m_settings ? m_settings->playerSettings.volume : 1.0;
}

void MenuBarModel::setVolume(double volume)
{
    // Without settings there is nowhere to store the volume, so no event is fired either.
    if (!m_settings)
        return;
    // Stored before the event goes out, so a listener that reads the settings finds the new
    // volume.
    m_settings->playerSettings.volume = volume;
    m_settings->savePlayerSettings();
    if (m_bus)
        m_bus->fire(VolumeChangedEvent {});
}

QString MenuBarModel::text(const QString& id) const
{
    // The table holds source texts and is built once; translation happens at each call, so a
    // changed translator takes effect at the next lookup.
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
    // An unknown id is returned as it is, untranslated.
    const auto it = texts.constFind(id);
    return it == texts.constEnd() ? id : QCoreApplication::translate("MenuBarModel", *it);
}

QStringList MenuBarModel::playModeLabels() const
{
    // Without a queue the sequential entry carries the mark.
    const PlayMode current = m_commands.playMode().value_or(PlayMode::all);
    // The order must match the index table in choosePlayMode and the fixed places the label
    // getters read.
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
    // Missing settings count as Auto, so exactly one of the two entries carries the mark.
    const bool automatic = !m_settings || m_settings->displaySettings.autoWakeScreen;
    return { (automatic ? currentMark : otherMark) + QCoreApplication::translate("MenuBarModel", "Auto"),
        (automatic ? otherMark : currentMark) + QCoreApplication::translate("MenuBarModel", "Off") };
}

void MenuBarModel::playPause()
{
    m_commands.togglePlayPause();
}

void MenuBarModel::previous()
{
    m_commands.previous();
}

void MenuBarModel::next()
{
    m_commands.next();
}

void MenuBarModel::volumeUp()
{
    setVolume(volumeStepUp(volume()));
}

void MenuBarModel::volumeDown()
{
    setVolume(volumeStepDown(volume()));
}

void MenuBarModel::likeSong()
{
    startTask<MenuBarModel*>(this, like());
}

QCoro::Task<void> MenuBarModel::like()
{
    // The answer picks the toast: true for added, false for removed, and no value ends without
    // one.
    const std::optional<bool> favourite = co_await m_commands.toggleLikeCurrentSong();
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
    // An index outside 0 to 2 changes nothing and sends no signal; 1 picks shuffle.
    if (index < 0 || index > 2)
        return;
    m_commands.setPlayMode(modes[index]);
    Q_EMIT playModeChanged();
}

void MenuBarModel::chooseKeepScreen(bool automatic)
{
    if (m_settings) {
        m_settings->displaySettings.autoWakeScreen = automatic;
        m_settings->saveSettingsGroup(DisplaySettings::key, m_settings->displaySettings.toJson());
    }
    // Off releases the lock at once, even without settings; Auto only stores the choice here.
    if (!automatic)
        m_commands.releaseScreenLock();
    Q_EMIT keepScreenChanged();
}

void MenuBarModel::quit()
{
    m_commands.quit();
}

void MenuBarModel::refresh()
{
    Q_EMIT playModeChanged();
    Q_EMIT keepScreenChanged();
}
