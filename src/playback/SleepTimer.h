#pragma once

// The sleep timer's state that the player globals read: whether playback stops
// once the next song becomes current.
class SleepTimer
{
public:
    bool stopAfterCurrentSong() const { return m_stopAfterCurrentSong; }
    void setStopAfterCurrentSong(bool stop) { m_stopAfterCurrentSong = stop; }

private:
    bool m_stopAfterCurrentSong = false;
};
