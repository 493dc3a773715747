#pragma once

#include "core/Subscription.h"
#include "nowplaying/BlurredCoverModel.h"
#include "nowplaying/ControlBarViewModel.h"
#include "nowplaying/NowPlayingPanelModel.h"
#include "nowplaying/NowPlayingWindow.h"
#include "nowplaying/PlaybackPanelSources.h"
#include "shell/CoverPalette.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;
class PlayerGlobals;
class Scheduler;

// The now-playing side of one window: the control bar's view model, the
// now-playing panel's state, the bar's backdrop colour, and what the
// now-playing pages are made from. QML reaches it as the singleton
// `NowPlaying` of the engine it was installed on.
class NowPlaying : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ControlBarViewModel* bar READ bar CONSTANT)
    Q_PROPERTY(NowPlayingPanelModel* panel READ panel CONSTANT)
    // The current cover's colour at lightness 0.32; changes only with a new cover.
    Q_PROPERTY(QColor backdropColor READ backdropColor NOTIFY backdropColorChanged)
    // The lyric views' accent: the cover's light vivid colour, white without one.
    Q_PROPERTY(QColor lyricAccent READ lyricAccent NOTIFY lyricAccentChanged)
    // The TV time strip's played part: the cover's dark muted, dark vivid, muted
    // or vivid colour, the first it has; transparent without any.
    Q_PROPERTY(QColor playedColor READ playedColor NOTIFY playedColorChanged)
    // The cover shows on a turning disc (true) or a square card.
    Q_PROPERTY(bool circleCoverStyle READ circleCoverStyle NOTIFY appearanceChanged)
    // Playing marks stand still instead of moving.
    Q_PROPERTY(bool powerSaveMode READ powerSaveMode NOTIFY appearanceChanged)
public:
    struct Sources
    {
        // Its settings also hold the appearance: the power-save mode, the
        // cover's style and whether the panel keeps the screen on.
        ControlBarViewModel::Sources bar;
        // The timers of the cover backgrounds; a timer-driven one when null.
        Scheduler* scheduler = nullptr;
        // The overlay panel and the screen lock.
        NowPlayingWindow& window = NowPlayingWindow::none();
        // The default background, blurred once per model.
        QByteArray fallbackBackground;
        // Blurs on the models' own worker when empty.
        BlurredCoverModel::Blur blur;
        // What the speed and sleep-timer sheets act on.
        PlaybackPanelSources playbackPanels;
    };

    explicit NowPlaying(Sources sources, QObject* parent = nullptr);
    ~NowPlaying() override;

    // Makes this the singleton of the engine and gives it the blurred covers'
    // image provider; the engine does not own it.
    void installOn(QQmlEngine& engine);
    static NowPlaying* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    ControlBarViewModel* bar() const { return m_bar; }
    NowPlayingPanelModel* panel() const { return m_panel; }
    QColor backdropColor() const { return m_backdropColor; }
    QColor lyricAccent() const { return m_lyricAccent; }
    QColor playedColor() const { return m_playedColor; }

    // A song tile's arrow key (a Qt key code) in its focus grid: 0 left to the
    // toolkit, 1 leaves the tile, 2 keeps the focus on the recorded cell.
    Q_INVOKABLE static int songTileKey(int key, int focusRow, int focusColumn, bool hasTap);
    // The TV queue list's arrow key that left a tile: the entry to focus and
    // what else to do ("moveFocus", "scrollToStart", "up", "toControls").
    Q_INVOKABLE static QVariantMap tvQueueKey(int key, int focusedIndex, int count);

    // What the controllers and the panel are made from.
    std::unique_ptr<BlurredCoverModel> makeBlurredCover();
    bool playing() const { return m_bar->playing(); }
    bool powerSaveMode() const;
    bool circleCoverStyle() const;
    bool autoWakeScreen() const;
    void keepScreenOn(const void* owner, bool keepOn) { m_sources.window.keepScreenOn(owner, keepOn); }
    const PlaybackPanelSources& playbackPanelSources() const { return m_sources.playbackPanels; }
    Scheduler& scheduler() const { return *m_sources.scheduler; }
    PlayerGlobals* players() const { return m_sources.bar.players; }
    bool overlayShowing() const { return m_sources.window.overlayShowing(); }
    // The sleep timer's remaining time; empty while none runs.
    QString sleepTimerText() const;
    // The current song's cover file, empty without one.
    QString coverFile() const;
    // The colour drawn from a cover's colours: lightness 0.32 of its muted
    // swatch, else of its vivid one, else of the default blue.
    static QColor backdropColorOf(const std::optional<CoverColors>& colors);
    static QColor lyricAccentOf(const std::optional<CoverColors>& colors);
    static QColor playedColorOf(const CoverPalette& palette);

Q_SIGNALS:
    void backdropColorChanged();
    void lyricAccentChanged();
    void playedColorChanged();
    // The appearance settings changed: rotations are decided again.
    void appearanceChanged();

private:
    void readBackdrop();
    // The swatches of the cover file, read on a worker once per new cover.
    QCoro::Task<void> readPlayedColor(QString coverFile);

    Sources m_sources;
    std::unique_ptr<Scheduler> m_ownScheduler;
    std::shared_ptr<BlurredCoverStore> m_store;
    ControlBarViewModel* m_bar;
    NowPlayingPanelModel* m_panel = nullptr;
    QColor m_backdropColor;
    QColor m_lyricAccent = Qt::white;
    QColor m_playedColor = Qt::transparent;
    QString m_paletteFile;
    Subscription m_themeApplied;
    Subscription m_settingsSaved;
    Subscription m_appearance;
};
