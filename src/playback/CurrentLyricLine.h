#pragma once

#include "lyrics/LyricLine.h"
#include "playback/LyricLineTracker.h"

#include <QObject>

#include <functional>
#include <optional>

struct MediaItem;
struct AudioInfo;

// What the tracker reads of the running program; empty members read as no
// song, no next song and the settings' defaults.
struct LyricTrackerContext
{
    std::function<std::optional<LyricLineSong>()> currentSong;
    std::function<std::optional<NextSongTexts>()> nextSong;
    std::function<LyricLineSettings()> settings;
};

// Turns the position events of the current player into the current lyric
// line and announces it once per change of line or song.
class CurrentLyricLineTracker : public QObject, public LyricLineTracker
{
    Q_OBJECT
public:
    explicit CurrentLyricLineTracker(LyricTrackerContext context, QObject* parent = nullptr);

    void trackLyricLine(const PositionInfo& position) override;
    // The line last announced; none (or the empty line) when there is no line to show.
    const std::optional<LyricLine>& line() const { return m_line; }
    bool hasLine() const { return m_line && !m_line->isEmpty(); }
    const LyricLineRule& rule() const { return m_rule; }

Q_SIGNALS:
    void lyricLineChanged();

private:
    LyricTrackerContext m_context;
    LyricLineRule m_rule;
    std::optional<LyricLine> m_line;
};

// The queue entry as the tracker follows it.
LyricLineSong lyricLineSongOf(const AudioInfo& entry);
NextSongTexts nextSongTextsOf(const AudioInfo& entry);

// What the media controls show for a line.
struct LyricMediaSettings
{
    bool enableLockLyric = false;
    bool enableSystemStatusBarLyric = false;
};
// The media item with the line: with the lock-screen lyric on, the line as
// its title and the song as its artist; with the status-bar lyric on, the
// line under "current_lyrics" of its extras (the key is there without a
// value when it is off).
MediaItem lyricMediaItem(
    const MediaItem& item, const AudioInfo& song, const std::optional<LyricLine>& line, LyricMediaSettings settings);
