/*
 * Turns LRC texts into timed lines and decides at each playback position whether a line has to be
 * published. LyricLineRule::onPosition gets the model from its cache, looks up the line index and
 * compares it with the line kept from the last publication. The rule also remembers what kind of
 * publication went out last, so that losing the song or the lyric is told once and not at every
 * position.
 */
#include "lyrics/LyricLine.h"

#include "model/Lrc.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

LyricLineModel LyricLineModel::build(const QString& main, const QString& translation, bool ignoreEmptyLine)
{
    LyricLineModel model;
    const ParsedLrc parsedMain = parseLrc(main, ignoreEmptyLine);
    for (const auto& [time, texts] : parsedMain.sortedByTime()) {
        for (const QString& text : texts)
            model.m_lines.append(TimedLyricLine { time, std::numeric_limits<qint64>::max(), text, {} });
    }
    // Lines at one time get no length, except the last of them: starts 1000, 1000, 3000 give ends
    // 1000, 3000 and the maximum, which the final line keeps from its construction.
    for (qsizetype i = 0; i + 1 < model.m_lines.size(); ++i)
        model.m_lines[i].endMs = model.m_lines[i + 1].startMs;

    if (!translation.isEmpty() && !model.m_lines.isEmpty()) {
        QHash<qint64, QString> byTime;
        // Translations are matched by exact start time, so one stamped a millisecond off its line
        // is not used. Of several texts at one time the first counts.
        for (const auto& [time, texts] : parseLrc(translation, ignoreEmptyLine).textsByTime) {
            if (!byTime.contains(time) && !texts.isEmpty())
                byTime.insert(time, texts.first());
        }
        qint64 lastTime = -1;
        for (TimedLyricLine& line : model.m_lines) {
            if (line.startMs == lastTime)
                continue;
            lastTime = line.startMs;
            line.translation = byTime.value(line.startMs);
        }
    }
    return model;
}

int LyricLineModel::currentIndex(qint64 positionMs) const
{
    if (m_lines.isEmpty())
        return 0;
    // The last line that has started; lines at one time leave only the last of
    // them current, the earlier ones end where they start.
    const auto after = std::upper_bound(m_lines.cbegin(), m_lines.cend(), positionMs,
        [](qint64 position, const TimedLyricLine& line) { return position < line.startMs; });
    if (after == m_lines.cbegin())
        return 0;
    // upper_bound gives the first line that starts after the position, so the line before it is
    // the last started: with starts 1000 and 3000, position 1500 gives 0 and position 3000 gives
    // 1.
    const int index = int(std::distance(m_lines.cbegin(), after)) - 1;
    if (index == m_lines.size() - 1)
        return index;
    return positionMs < m_lines.at(index).endMs ? index : 0;
}

const LyricLineModel& CachedLyricLineModel::modelFor(
    const QString& main, const QString& translation, bool ignoreEmptyLine)
{
    // The flag belongs to the key because it changes which lines the parser returns for the same
    // texts.
    QString key = main + u'\n' + translation + (ignoreEmptyLine ? u'1' : u'0');
    if (!m_key || *m_key != key) {
        m_model = LyricLineModel::build(main, translation, ignoreEmptyLine);
        m_key = std::move(key);
        ++m_builds;
    }
    // The reference points into the cache; a later call with other texts overwrites what it refers
    // to.
    return m_model;
}

QString lyricEndingText(const std::optional<QString>& endingTips, const std::optional<NextSongTexts>& next)
{
    const auto value = [&next](std::optional<QString> NextSongTexts::*field) {
        if (!next || !((*next).*field))
            return u"无"_s;
        return *((*next).*field);
    };
    // Only absent tips become "End"; tips that are present but empty give "()". Without a next
    // song, "Next: {nTitle}" becomes "(Next: 无)".
    QString text = endingTips.value_or(u"End"_s);
    text.replace(u"{nTitle}"_s, value(&NextSongTexts::title));
    text.replace(u"{nArtist}"_s, value(&NextSongTexts::artist));
    text.replace(u"{nAlbum}"_s, value(&NextSongTexts::album));
    return u"("_s + text + u")"_s;
}

namespace {

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// Drops the kept line, so the next position with a usable lyric publishes even at the same index.
// Answers a publication only when the kind changes: the first call without a song publishes an
// event with no line, the following ones nothing.
std::optional<LyricLineRule::Publication> LyricLineRule::forget(std::optional<LyricLine> publish)
{
    m_last.reset();
    const Shown shown = publish ? Shown::empty : Shown::none;
    if (m_shown == shown)
        return std::nullopt;
    m_shown = shown;
    return Publication { std::move(publish) };
}

std::optional<LyricLineRule::Publication> LyricLineRule::onPosition(const std::optional<LyricLineSong>& song,
    qint64 positionMs, const LyricLineSettings& settings, const std::optional<NextSongTexts>& nextSong)
{
    if (!song)
        return forget(std::nullopt);
    const LyricLineModel& model = m_cache.modelFor(song->mainLyric, song->translationLyric, settings.ignoreEmptyLine);
    // Blank lines in the model count too: four lines are treated as no lyric, five are shown.
    if (settings.ignoreShortLyrics && model.size() < 5)
        return forget(LyricLine {});

    // At the start of a song, or without timed lines, the empty line goes out only if a real line
    // was kept before.
    if (model.isEmpty() || positionMs <= 0) {
        if (!m_last)
            return std::nullopt;
        return forget(LyricLine {});
    }

    // A positive offset makes lines come earlier: with 500, the line starting at 10500 is current
    // from position 10000.
    const int index = model.currentIndex(positionMs + song->lyricOffsetMs);
    if (index < 0)
        return std::nullopt;
    // The song id is compared as well, since the next song may be at the same index.
    if (m_last && m_last->index == index && m_last->songId == song->id)
        return std::nullopt;
    if (!m_last)
        m_last = LyricLine {};
    LyricLine& line = *m_last;
    line.index = index;
    line.songId = song->id;

    const QList<TimedLyricLine>& lines = model.lines();
    const TimedLyricLine& at = lines.at(index);
    // The kept line is updated in place, so at a blank line the text and translation shown before
    // it stay on display.
    if (!isBlank(at.text)) {
        line.current = at.text;
        line.translation = at.translation.isEmpty() ? std::nullopt : std::optional<QString>(at.translation);
    }
    if (settings.preferTranslationLyricBar && !isBlank(at.translation)) {
        line.next = at.translation;
    } else if (index < lines.size() - 1) {
        for (qsizetype i = index + 1; i < lines.size(); ++i) {
            if (!isBlank(lines.at(i).text)) {
                line.next = lines.at(i).text;
                break;
            }
        }
    } else {
        // Reached only at the last line, so the ending text is announced while that line is being
        // sung.
        line.next = lyricEndingText(settings.lyricEndingTips, nextSong);
    }
    if (index > 0) {
        for (int i = index - 1; i >= 0; --i) {
            if (!isBlank(lines.at(i).text)) {
                line.previous = lines.at(i).text;
                break;
            }
        }
    }
    m_shown = Shown::line;
    return Publication { line };
}
