#pragma once

#include "lyrics/LyricLine.h"
#include "playback/LyricLineTracker.h"

#include <QObject>

#include <optional>

struct MediaItem;
struct AudioInfo;

class AppSettings;

// The queue's songs as the tracker follows them. The playback's one reads its
// queue; it answers none before the players exist.
class LyricTrackerSongs
{
public:
    virtual ~LyricTrackerSongs() = default;

    virtual std::optional<LyricLineSong> currentSong() const = 0;
    // Only read for the ending text of a last line.
    virtual std::optional<NextSongTexts> nextSong() const = 0;

    // No song and no next one.
    static LyricTrackerSongs& none();
};

// What the tracker reads of the running program, at each position.
struct LyricTrackerContext
{
    LyricTrackerSongs& songs = LyricTrackerSongs::none();
    // The lyric bar's settings; their defaults without settings.
    const AppSettings* settings = nullptr;
};

// What the tracker reads of the settings; the defaults without settings.
LyricLineSettings lyricLineSettingsOf(const AppSettings* settings);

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
