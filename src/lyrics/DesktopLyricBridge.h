#pragma once

#include "lyrics/OverlayLyricState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class OverlayWindowService;

// The channel on which the launcher's tray item asks for "toggleDesktopLyrics".
inline const QString desktopLyricsChannelName = QStringLiteral("cn.qelmor.tolvane/desktop_lyrics");

// What the desktop lyrics read of the rest of the program.
struct DesktopLyricContext
{
    std::function<bool()> playing;
    // "title - artist" of the current song; empty without one.
    std::function<QString()> songLine;
    std::function<PlayerSettings*()> settings;
    std::function<void()> saveSettings;
    std::function<bool()> appInBackground;
    // Publishes the playback state to the media controls.
    std::function<void()> updateMediaSessionState;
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

    OverlayWindowService* m_service;
    DesktopLyricContext m_context;
    bool m_overlayOpen = false;
    // An open on its way: a second request meanwhile does not open a second window.
    bool m_opening = false;
    bool m_inLyricSettingPage = false;
    bool m_lastOverlayPlaying = false;
    QTimer m_closeAfterPause;
};
