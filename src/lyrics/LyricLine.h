#pragma once

#include <QList>
#include <QString>

#include <limits>
#include <optional>

// The current line of the playing song, as everything that shows a single
// line (the media controls, the control bar) takes it.
struct LyricLine
{
    // Of the line in the song's timed-line model; -1 in the empty line.
    int index = -1;
    QString songId;
    // The nearest earlier line with a text.
    std::optional<QString> previous;
    std::optional<QString> current;
    std::optional<QString> translation;
    // The following line with a text, the translation, or the ending text.
    std::optional<QString> next;

    bool isEmpty() const { return index < 0; }
    friend bool operator==(const LyricLine&, const LyricLine&) = default;
};

// One timed line: from its start to the next line's start.
struct TimedLyricLine
{
    qint64 startMs = 0;
    qint64 endMs = std::numeric_limits<qint64>::max();
    QString text;
    QString translation;

    friend bool operator==(const TimedLyricLine&, const TimedLyricLine&) = default;
};

// The timed lines of a split lyric (sung text and translation, both LRC),
// sorted by start. Lines at one time keep their order; the translation of a
// time goes with its first line.
class LyricLineModel
{
public:
    LyricLineModel() = default;
    static LyricLineModel build(const QString& main, const QString& translation, bool ignoreEmptyLine);

    const QList<TimedLyricLine>& lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    int size() const { return int(m_lines.size()); }

    // The line whose start <= position < end; past the last line's end the
    // last one; before the first line (or without lines) 0.
    int currentIndex(qint64 positionMs) const;

private:
    QList<TimedLyricLine> m_lines;
};

// The model of the lyric texts last asked for, kept until the texts change, so
// a position event does not read the lyric again.
class CachedLyricLineModel
{
public:
    const LyricLineModel& modelFor(const QString& main, const QString& translation, bool ignoreEmptyLine);
    int builds() const { return m_builds; }

private:
    std::optional<QString> m_key;
    LyricLineModel m_model;
    int m_builds = 0;
};

// "(" + the ending tips, or "End", with "{nTitle}", "{nArtist}" and
// "{nAlbum}" replaced by the next song's (each "无" when there is none).
struct NextSongTexts
{
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
};
QString lyricEndingText(const std::optional<QString>& endingTips, const std::optional<NextSongTexts>& next);

// What the tracker reads of the settings.
struct LyricLineSettings
{
    bool ignoreShortLyrics = false;
    bool preferTranslationLyricBar = false;
    std::optional<QString> lyricEndingTips;
    bool ignoreEmptyLine = true;
};

// The song the tracker follows.
struct LyricLineSong
{
    QString id;
    QString mainLyric;
    QString translationLyric;
    int lyricOffsetMs = 0;
};

// The line-change rule: given the song, the position and the last published
// line, the line to publish now. Keeps the last line between calls and
// answers a publication only when the line index or the song changed, or when
// the lyric went away.
class LyricLineRule
{
public:
    // What one position asks to publish.
    struct Publication
    {
        // None: a lyricLine event without a line (no current song).
        std::optional<LyricLine> line;
    };

    // None: nothing changed, publish nothing.
    std::optional<Publication> onPosition(const std::optional<LyricLineSong>& song, qint64 positionMs,
        const LyricLineSettings& settings, const std::optional<NextSongTexts>& nextSong);

    const std::optional<LyricLine>& lastLine() const { return m_last; }
    const CachedLyricLineModel& cache() const { return m_cache; }

private:
    std::optional<Publication> forget(std::optional<LyricLine> publish);

    std::optional<LyricLine> m_last;
    CachedLyricLineModel m_cache;
    // What was published last: nothing yet, no line, the empty line, a line.
    enum class Shown { nothing, none, empty, line };
    Shown m_shown = Shown::nothing;
};
