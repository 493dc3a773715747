#pragma once

#include "nowplaying/NowPlayingWindow.h"
#include "shell/UserPrompts.h"

class AppSettings;
class PlayerGlobals;
class SleepTimer;

// The speed of what plays now.
class PlaybackRate
{
public:
    virtual ~PlaybackRate() = default;

    // 1.0 without a player or without a speed control.
    virtual double currentRate() const = 0;
    // Nothing without a player. Not awaited.
    virtual void applyRate(double rate) = 0;

    // One without a player.
    static PlaybackRate& none();
};

// The program's one: the current player of the players.
class PlayerGlobalsRate final : public PlaybackRate
{
public:
    explicit PlayerGlobalsRate(PlayerGlobals* players)
        : m_players(players)
    {
    }
    double currentRate() const override;
    void applyRate(double rate) override;

private:
    PlayerGlobals* m_players;
};

// What the speed and sleep-timer panels reach of the player side.
struct PlaybackPanelSources
{
    PlaybackRate& rate = PlaybackRate::none();
    // Where a new sleep timer starts; none starts without one.
    SleepTimer* sleepTimer = nullptr;
    // "stopWhenSongFinished" of the player settings; the switch saves them.
    // Off without settings.
    AppSettings* settings = nullptr;
    UserPrompts& prompts = UserPrompts::none();
    // Whether TV mode is on; the panel the sheets close.
    NowPlayingWindow& window = NowPlayingWindow::none();
};
