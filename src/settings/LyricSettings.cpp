/*
 * Backs the lyric settings page: getters read the shared settings groups through the context,
 * while setters change them and emit changed. The context comes from setScreens or setContext;
 * until then getters return fallback values and setters do nothing. Single choices are saved at
 * once, whereas slider drags go through two single-shot timers, one for the status item's width
 * and one for the save, and the destructor flushes whichever still waits. pageOpened and
 * pageClosed bracket the time the overlay serves as a preview. sendOverlayPreview copies the
 * stored group, so a field has to be written before it is called.
 */
#include "settings/LyricSettings.h"

#include <QCoreApplication>

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "lyrics/DesktopLyricBridge.h"
#include "lyrics/StatusBarChannelHandler.h"
#include "playback/PlaybackState.h"
#include "preferences/AppSettings.h"
#include "settings/SettingsScreens.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Opaque 0xAARRGGBB values. setTextColor takes a position in this list, so the page has to show
// the colours in this order; the setting stores the colour itself, so a new order here leaves
// saved choices alone.
QList<quint32> desktopLyricPalette()
{
    return { 0xFFFFFFFF, 0xFF000000, 0xFF3897F1, 0xFF70C04F, 0xFFFDCB5C, 0xFFFC8D33, 0xFFED4A57, 0xFFD1086A, 0xFFA208BA,
        0xFFED0014, 0xFFEC858E, 0xFFFFD3D4, 0xFFFEDBB3, 0xFFFFC482, 0xFFD29046, 0xFF99643A, 0xFF432324, 0xFF1C4928 };
}

QString displayTypeLabel(DesktopLyricDisplayType type)
{
    switch (type) {
    case DesktopLyricDisplayType::singleLine:
        return QCoreApplication::translate("LyricSettings", "Single Line");
    case DesktopLyricDisplayType::doubleLine:
        return QCoreApplication::translate("LyricSettings", "Double Line");
    case DesktopLyricDisplayType::singleLineWithTranslation:
        return QCoreApplication::translate("LyricSettings", "Single Line with Translation");
    }
    // Reached by a value that none of the cases above handles; its label is empty.
    return {};
}

LyricSettingsModel::LyricSettingsModel(QObject* parent)
    : QObject(parent)
    , m_displayTypeMenu(new MenuEntriesModel(this))
    , m_palette(new RowListModel<quint32>({ { "colour", [](quint32 argb) { return QColor::fromRgba(argb); } } }, this))
{
    m_palette->appendRows(desktopLyricPalette());
    // The names follow the language, as the page reads them again on every change.
    m_displayTypeMenu->setLabels(displayTypeNames());
    connect(this, &LyricSettingsModel::changed, this, [this] { m_displayTypeMenu->setLabels(displayTypeNames()); });
    // Both timers are single-shot, so isActive also tells whether work is still waiting; the
    // destructor, finishStatusBarWidth and savePending rely on that.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &LyricSettingsModel::savePlayer);
    m_widthTimer.setSingleShot(true);
    m_widthTimer.setInterval(widthUpdateMs);
    connect(&m_widthTimer, &QTimer::timeout, this, &LyricSettingsModel::sendWidth);
}

LyricSettingsModel::~LyricSettingsModel()
{
    // The timer dies with the model, so a width still waiting is sent now; otherwise the status
    // item would keep the older one.
    if (m_widthTimer.isActive())
        sendWidth();
    if (m_saveTimer.isActive()) {
        m_saveTimer.stop();
        savePlayer();
    }
}

void LyricSettingsModel::setScreens(SettingsScreens* screens)
{
    if (m_screens == screens)
        return;
    m_screens = screens;
    // A null screens object clears the context as well, after which player() returns null and the
    // setters do nothing.
    setContext(screens ? screens->context() : nullptr);
}

void LyricSettingsModel::setContext(std::shared_ptr<const SettingsContext> context)
{
    m_context = std::move(context);
    Q_EMIT changed();
}

// Points into the shared settings, not at a copy, so a write through it changes the group itself.
// It is null without a context or settings, which callers must test before using it.
PlayerSettings* LyricSettingsModel::player() const
{
    return m_context && m_context->settings ? &m_context->settings->playerSettings : nullptr;
}

bool LyricSettingsModel::statusBarLyric() const
{
    return player() && player()->enableStatusBarLyric;
}

int LyricSettingsModel::statusBarWidth() const
{
    // Without settings the slider sits at 300, the upper limit that moveStatusBarWidth allows.
    return player() ? player()->macStatusBarWidth : 300;
}

bool LyricSettingsModel::lockLyric() const
{
    return player() && player()->enableLockLyric;
}

bool LyricSettingsModel::ignoreShortLyrics() const
{
    return m_context && m_context->settings && m_context->settings->lyricsSettings.ignoreShortLyrics;
}

bool LyricSettingsModel::desktopLyric() const
{
    return player() && player()->enableDesktopLyric;
}

int LyricSettingsModel::displayType() const
{
    return player() ? enumIndex(player()->desktopLyricDisplayType) : 0;
}

// The order must match the enum's indexes: displayTypeName looks its text up here by
// displayType(), and setDisplayType turns a menu index back into the enum.
QStringList LyricSettingsModel::displayTypeNames() const
{
    return { displayTypeLabel(DesktopLyricDisplayType::singleLine),
        displayTypeLabel(DesktopLyricDisplayType::doubleLine),
        displayTypeLabel(DesktopLyricDisplayType::singleLineWithTranslation) };
}

double LyricSettingsModel::offset() const
{
    return player() ? player()->desktopLyricOffset : 20.0;
}

double LyricSettingsModel::opacity() const
{
    return player() ? player()->desktopLyricOpacity : 1.0;
}

double LyricSettingsModel::textSize() const
{
    return player() ? player()->desktopLyricTextSize : 14.0;
}

QColor LyricSettingsModel::textColor() const
{
    return QColor::fromRgba(player() ? player()->desktopLyricTextColor : 0xFFFFFFFF);
}

void LyricSettingsModel::pageOpened()
{
    // Without a context m_open stays false, so a later call can still open the page; a second call
    // while it is open does nothing.
    if (m_open || !m_context)
        return;
    m_open = true;
    DesktopLyricBridge* bridge = m_context->lyricDisplays.desktopLyrics();
    if (!bridge)
        return;
    // The overlay is shown only if its switch is on, but the bridge is told about the page either
    // way.
    if (desktopLyric())
        startTask(bridge, bridge->showDesktopLyrics(), std::function<void(bool)>());
    bridge->setInLyricSettingPage(true);
}

void LyricSettingsModel::pageClosed()
{
    if (!m_open)
        return;
    m_open = false;
    DesktopLyricBridge* bridge = m_context ? m_context->lyricDisplays.desktopLyrics() : nullptr;
    if (!bridge)
        return;
    // Both calls run whatever the desktop lyric switch says, so an overlay opened for the preview
    // does not outlive the page.
    bridge->setInLyricSettingPage(false);
    startTask(bridge, bridge->closeDesktopLyrics(), u"关闭桌面歌词失败："_s);
}

void LyricSettingsModel::savePlayer()
{
    if (m_context && m_context->settings)
        m_context->settings->savePlayerSettings();
}

// Starting a running QTimer restarts it, so the save comes saveDelayMs after the last step: steps
// at 0, 400 and 900 ms give one save at 1900 ms.
void LyricSettingsModel::scheduleSave()
{
    m_saveTimer.start();
}

void LyricSettingsModel::setStatusBarLyric(bool on)
{
    PlayerSettings* settings = player();
    if (!settings)
        return;
    // The switch is stored before the status item is touched, so it is kept even where there is no
    // handler.
    settings->enableStatusBarLyric = on;
    savePlayer();
    if (StatusBarChannelHandler* handler = m_context->lyricDisplays.statusBar()) {
        if (on)
            handler->showStatusBarItems(handler->buildStatusBarButtons(), double(settings->macStatusBarWidth));
        else
            handler->hideStatusBarItems();
    }
    Q_EMIT changed();
}

void LyricSettingsModel::moveStatusBarWidth(double width)
{
    PlayerSettings* settings = player();
    if (!settings || !settings->enableStatusBarLyric)
        return;
    // The fraction is cut off before the limits apply: 220.9 becomes 220, and 149.9 becomes 149
    // and then 150.
    const int whole = std::clamp(int(width), 150, 300);
    // Steps within the same whole width stop here, without starting the timer or emitting changed.
    if (whole == settings->macStatusBarWidth)
        return;
    settings->macStatusBarWidth = whole;
    // The item is made anew for each width: a drag's many steps make one.
    if (!m_widthTimer.isActive())
        m_widthTimer.start();
    Q_EMIT changed();
}

// Ends a drag: a width still waiting goes out now instead of at the timer's end, then the group is
// saved. moveStatusBarWidth itself saves nothing, so without this call the new width stays in
// memory until something else saves the group.
void LyricSettingsModel::finishStatusBarWidth()
{
    if (m_widthTimer.isActive()) {
        m_widthTimer.stop();
        sendWidth();
    }
    savePlayer();
}

// Reads the width when it runs, not when the timer was started, so the latest step of a drag wins.
// The switch is tested again because it may have been turned off in the meantime, and showing the
// item would then bring it back.
void LyricSettingsModel::sendWidth()
{
    PlayerSettings* settings = player();
    StatusBarChannelHandler* handler = m_context ? m_context->lyricDisplays.statusBar() : nullptr;
    if (settings && handler && settings->enableStatusBarLyric)
        handler->showStatusBarItems(std::nullopt, double(settings->macStatusBarWidth));
}

void LyricSettingsModel::setLockLyric(bool on)
{
    if (PlayerSettings* settings = player()) {
        settings->enableLockLyric = on;
        savePlayer();
        Q_EMIT changed();
    }
}

void LyricSettingsModel::setIgnoreShortLyrics(bool on)
{
    if (!m_context || !m_context->settings)
        return;
    // This field belongs to the lyrics group, not the player group, so it has its own save call.
    m_context->settings->lyricsSettings.ignoreShortLyrics = on;
    m_context->settings->saveLyricsSettings();
    Q_EMIT changed();
}

void LyricSettingsModel::setDesktopLyric(bool on)
{
    PlayerSettings* settings = player();
    // The bridge call below is a toggle and takes no target value, so a request for the state
    // already stored must end here or it would flip the switch the wrong way.
    if (!settings || settings->enableDesktopLyric == on)
        return;
    DesktopLyricBridge* bridge = m_context->lyricDisplays.desktopLyrics();
    if (!bridge) {
        settings->enableDesktopLyric = on;
        savePlayer();
        Q_EMIT changed();
        return;
    }
    // The bridge opens or closes the overlay and stores the switch once it did.
    QPointer<LyricSettingsModel> self(this);
    // The callback holds the context itself because it may run after this model is gone. The toast
    // can then still be shown, and only the signal is skipped through the null self.
    std::shared_ptr<const SettingsContext> context = m_context;
    startTask(bridge, bridge->toggleDesktopLyrics(), std::function<void()>([self, context, on] {
        // Without an overlay the switch stays off; the user learns why.
        if (on && context->settings && !context->settings->playerSettings.enableDesktopLyric)
            context->prompts.showFailureToast(
                QCoreApplication::translate("LyricSettings", "Desktop lyrics cannot be shown on this desktop"));
        if (self)
            Q_EMIT self->changed();
    }));
}

void LyricSettingsModel::setDisplayType(int index)
{
    PlayerSettings* settings = player();
    const std::optional<DesktopLyricDisplayType> type = enumFromIndex<DesktopLyricDisplayType>(index);
    // An index without a display type is ignored, and so is the current type, which would
    // otherwise cause a needless save and preview.
    if (!settings || !type || *type == settings->desktopLyricDisplayType)
        return;
    logInfo(u"修改桌面歌词显示类型为："_s + displayTypeLabel(*type));
    settings->desktopLyricDisplayType = *type;
    savePlayer();
    sendOverlayPreview();
    Q_EMIT changed();
}

// With a view 800 high and an offset of 20 the slider ends at 700; with a stored offset of 750 it
// ends at 750, so the handle still fits on the track.
double LyricSettingsModel::offsetMaximum(double viewHeight) const
{
    return std::max(viewHeight - 100.0, offset());
}

void LyricSettingsModel::setOffset(double value)
{
    // The overlay follows each step at once while the save waits for the drag to settle. Only the
    // lower bound is enforced here; the upper one depends on the view and comes from
    // offsetMaximum.
    if (PlayerSettings* settings = player(); settings && std::isfinite(value)) {
        settings->desktopLyricOffset = std::max(0.0, value);
        sendOverlayPreview();
        scheduleSave();
        Q_EMIT changed();
    }
}

void LyricSettingsModel::setOpacity(double value)
{
    // The finite test is needed before the clamp: NaN compares false with both limits, so
    // std::clamp would hand it on to be stored.
    if (PlayerSettings* settings = player(); settings && std::isfinite(value)) {
        settings->desktopLyricOpacity = std::clamp(value, 0.0, 1.0);
        sendOverlayPreview();
        scheduleSave();
        Q_EMIT changed();
    }
}

void LyricSettingsModel::setTextSize(double value)
{
    if (PlayerSettings* settings = player(); settings && std::isfinite(value)) {
        settings->desktopLyricTextSize = std::clamp(value, 10.0, 50.0);
        sendOverlayPreview();
        scheduleSave();
        Q_EMIT changed();
    }
}

void LyricSettingsModel::setTextColor(int paletteIndex)
{
    const QList<quint32> colours = desktopLyricPalette();
    PlayerSettings* settings = player();
    if (!settings || paletteIndex < 0 || paletteIndex >= colours.size())
        return;
    // A colour is picked in one step, unlike a slider drag, so it is saved directly without the
    // timer.
    settings->desktopLyricTextColor = colours.at(paletteIndex);
    sendOverlayPreview();
    savePlayer();
    Q_EMIT changed();
}

void LyricSettingsModel::resetDesktopLyricStyle()
{
    PlayerSettings* settings = player();
    if (!settings)
        return;
    // The defaults are those of an absent settings group. Only the five overlay style fields are
    // copied, so the switches and the status item's width keep their values.
    const PlayerSettings defaults = PlayerSettings::groupAbsent();
    settings->desktopLyricDisplayType = defaults.desktopLyricDisplayType;
    settings->desktopLyricOffset = defaults.desktopLyricOffset;
    settings->desktopLyricOpacity = defaults.desktopLyricOpacity;
    settings->desktopLyricTextSize = defaults.desktopLyricTextSize;
    settings->desktopLyricTextColor = defaults.desktopLyricTextColor;
    Q_EMIT changed();
    sendOverlayPreview();
    // A drag's save still waiting would only write the same values again.
    m_saveTimer.stop();
    savePlayer();
}

// Sends the overlay a full state with a copy of the whole player group, so each style setter can
// use it whichever field changed. It does nothing without a bridge or settings.
void LyricSettingsModel::sendOverlayPreview()
{
    DesktopLyricBridge* bridge = m_context ? m_context->lyricDisplays.desktopLyrics() : nullptr;
    PlayerSettings* settings = player();
    if (!bridge || !settings)
        return;
    OverlayLyricState state;
    state.isPlaying = m_context->playback.state().playing();
    state.inSettingPage = bridge->inLyricSettingPage();
    state.inBackground = m_context->lyricDisplays.appInBackground();
    state.useLastLyric = true;
    state.playerSettings = *settings;
    bridge->sendOverlayState(state);
}
