#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// LRC text: lines led by time tags "[mm:ss.xx]". The digits after the seconds are
// a decimal fraction of the second ("[00:12.34]" is 12.34 s, "[00:12.5]" 12.5 s),
// so texts written with two-digit hundredths by other programs keep their
// timing; what this system writes always has three digits ("[mm:ss.SSS]").

struct ParsedLrc
{
    // Lines starting with "[" that hold no time tag ("[ti:...]"), as they stood.
    QStringList untimedLines;
    // Time in milliseconds and the texts met at it, in the order each time was
    // first met; each list keeps line order.
    QList<std::pair<qint64, QStringList>> textsByTime;

    bool hasTimedLines() const { return !textsByTime.isEmpty(); }
    // The entries sorted by time, ascending.
    QList<std::pair<qint64, QStringList>> sortedByTime() const;
};

// The split lyric: the sung text and its translation (empty when none), both LRC.
struct SplitLyric
{
    QString main;
    QString translation;

    friend bool operator==(const SplitLyric&, const SplitLyric&) = default;
};

// Drops empty lines and plain text lines. A line whose text is empty is dropped
// when ignoreEmptyLine is on and kept as " " otherwise.
ParsedLrc parseLrc(const QString& text, bool ignoreEmptyLine);

// "mm:ss.SSS": whole minutes (at least two digits, 61 stays 61), seconds and
// milliseconds. Negative times count as 0.
QString formatLrcTime(qint64 milliseconds);
// "[" + formatLrcTime + "]".
QString lrcTimeTag(qint64 milliseconds);

// Two texts at one time, or one text with its translation in "【...】" at its end,
// become the main line and its translation. A text without any time tag comes
// back as the main text unchanged.
SplitLyric splitLrcTranslation(const QString& text, bool ignoreEmptyLine);

// Moves every fractional time tag earlier by offset milliseconds (later for a
// negative offset). Tags pushed below zero become 0, 1, 2 ... ms in time order so
// they stay distinct; everything else in the text is kept byte for byte.
QString shiftLrcTags(const QString& text, qint64 offsetMs);

// The lines of a lyric as the lyric writers put them out: the metadata lines,
// then per time, ascending, each main text and after them the translation.
QString writeLrcLines(const QStringList& untimedLines, const QList<std::pair<qint64, QStringList>>& mainByTime,
    const QHash<qint64, QString>& translationByTime);
