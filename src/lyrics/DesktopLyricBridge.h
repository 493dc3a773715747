#pragma once

#include "lyrics/OverlayLyricState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <optional>

class OverlayWindowService;

// The channel on which the launcher's tray item asks for "toggleDesktopLyrics".
inline const QString desktopLyricsChannelName = QStringLiteral("cn.qelmor.tolvane/desktop_lyrics");

class AppSettings;

// What the desktop lyrics read of the playback and of the window. The
// program's one reads the playback once the start-up made it.
class DesktopLyricPlayback
{
public:
    virtual ~DesktopLyricPlayback() = default;

    virtual bool playing() const = 0;
    // "title - artist" of the current song; empty without one.
    virtual QString songLine() const = 0;
    // The last lifecycle state was "paused" or "inactive".
    virtual bool appInBackground() const = 0;
    // Publishes the playback state to the media controls.
    virtual void publishPlaybackState() = 0;

    // Nothing plays, in the foreground.
    static DesktopLyricPlayback& none();
};

// What the desktop lyrics reach of the rest of the program.
struct DesktopLyricContext
{
    DesktopLyricPlayback& playback = DesktopLyricPlayback::none();
    // "player_settings" holds the switch and the look; saved when the switch
    // changes. Without settings the desktop lyrics stay off.
    AppSettings* settings = nullptr;
};

// The main side of the desktop-lyrics overlay: decides when the overlay window
// opens and closes and sends it the lines to show.
class DesktopLyricBridge : public QObject
{
    Q_OBJECT
public:
    static constexpr int closeAfterPauseMs = 3000;

    DesktopLyricBridge(OverlayWindowService* service, DesktopLyricContext context, QObject* parent = nullptr);

    QCoro::Task<bool> showDesktopLyrics();
    void sendOverlayState(const OverlayLyricState& state);
    QCoro::Task<void> closeDesktopLyrics(bool force = false);
    QCoro::Task<void> toggleDesktopLyrics();

    // The listeners; each does nothing while the desktop lyrics are off.
    void onLyricLine(std::optional<QString> current, std::optional<QString> next, std::optional<QString> translation);
    void onPlayingChanged();
    void onLifecycle(const QString& state);

    bool overlayOpen() const { return m_overlayOpen; }
    bool inLyricSettingPage() const { return m_inLyricSettingPage; }
    void setInLyricSettingPage(bool open) { m_inLyricSettingPage = open; }

private:
    bool enabled() const;
    PlayerSettings* playerSettings() const;

    OverlayWindowService* m_service;
    DesktopLyricContext m_context;
    bool m_overlayOpen = false;
    // An open on its way: a second request meanwhile does not open a second window.
    bool m_opening = false;
    bool m_inLyricSettingPage = false;
    bool m_lastOverlayPlaying = false;
    QTimer m_closeAfterPause;
};
