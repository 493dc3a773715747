/*
 * Reads LRC text into texts grouped by millisecond time, writes such groups back, splits a lyric
 * from its translation and shifts its tags. Parsing matches tags with two patterns, turns their
 * digits into times and collects the texts through TimedTexts. Splitting works on that parsed
 * form, so timed lines come out with newly written tags, while shifting replaces tags inside the
 * given string. Both build their tags with lrcTimeTag.
 */
#include "model/Lrc.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The separator before the fraction may be a dot or a colon, so "[00:12.34]" and "[00:12:34]" give
// the same time.
const QRegularExpression& fractionTagPattern()
{
    static const QRegularExpression pattern(u"\\[([0-9]+):([0-9]+)[:.]([0-9]+)\\]"_s);
    return pattern;
}

const QRegularExpression& plainTagPattern()
{
    static const QRegularExpression pattern(u"\\[([0-9]+):([0-9]+)\\]"_s);
    return pattern;
}

// Minutes beyond this are no time a lyric line can have; a longer run of
// digits would overflow, so such a tag is not read as a time at all.
constexpr qsizetype maxWholeDigits = 9;

std::optional<qint64> wholeNumber(QStringView digits)
{
    // Leading zeros go first so they don't count towards the digit limit; one digit stays, so
    // "000" reads as 0.
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.sliced(1);
    if (digits.size() > maxWholeDigits)
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The fraction digits as a decimal fraction of the second, in milliseconds;
// digits past the third are below a millisecond and dropped.
qint64 fractionMilliseconds(QStringView digits)
{
    qint64 value = 0;
    // Missing digits count as zeros: "5" gives 500, "34" gives 340, and "1239" gives 123.
    for (qsizetype i = 0; i < 3; ++i)
        value = value * 10 + (i < digits.size() ? digits[i].unicode() - u'0' : 0);
    return value;
}

// Seconds are not held below 60: "[00:75.5]" is 75500 ms. With at most nine digits in each number
// the sum stays far inside qint64.
std::optional<qint64> tagTime(const QRegularExpressionMatch& match, bool withFraction)
{
    const std::optional<qint64> minutes = wholeNumber(match.capturedView(1));
    const std::optional<qint64> seconds = wholeNumber(match.capturedView(2));
    if (!minutes || !seconds)
        return std::nullopt;
    const qint64 fraction = withFraction ? fractionMilliseconds(match.capturedView(3)) : 0;
    return *minutes * 60000 + *seconds * 1000 + fraction;
}

QList<qint64> tagTimes(const QString& tagPart, const QRegularExpression& pattern, bool withFraction)
{
    QList<qint64> times;
    auto it = pattern.globalMatch(tagPart);
    while (it.hasNext()) {
        if (const std::optional<qint64> time = tagTime(it.next(), withFraction))
            times.append(*time);
    }
    return times;
}

// Groups texts by time while keeping the order in which times were first met. The hash holds
// positions in the list, which stay valid because entries are only ever appended.
class TimedTexts
{
public:
    void add(qint64 time, const QString& text)
    {
        const auto found = m_index.constFind(time);
        if (found != m_index.cend()) {
            m_entries[*found].second.append(text);
            return;
        }
        m_index.insert(time, m_entries.size());
        m_entries.append({ time, QStringList { text } });
    }
    // Call this last: it moves the entries out, but the index still holds their old positions.
    QList<std::pair<qint64, QStringList>> take() { return std::move(m_entries); }

private:
    QList<std::pair<qint64, QStringList>> m_entries;
    QHash<qint64, qsizetype> m_index;
};

} // namespace

QList<std::pair<qint64, QStringList>> ParsedLrc::sortedByTime() const
{
    QList<std::pair<qint64, QStringList>> sorted = textsByTime;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return sorted;
}

ParsedLrc parseLrc(const QString& text, bool ignoreEmptyLine)
{
    ParsedLrc parsed;
    TimedTexts timed;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (line.isEmpty() || !line.startsWith(u'['))
            continue;
        const qsizetype close = line.lastIndexOf(u']');
        const QString tagPart = close < 0 ? QString() : line.first(close + 1).toString();
        QString lineText = (close < 0 ? line : line.sliced(close + 1)).trimmed().toString();
        if (lineText.isEmpty()) {
            if (ignoreEmptyLine)
                continue;
            lineText = u" "_s;
        }
        // Plain tags are tried only when the line gave no fractional time, so in
        // "[00:01][00:02.50]la" only 2500 ms counts.
        QList<qint64> times = tagTimes(tagPart, fractionTagPattern(), true);
        if (times.isEmpty())
            times = tagTimes(tagPart, plainTagPattern(), false);
        if (times.isEmpty()) {
            parsed.untimedLines.append(line.toString());
            continue;
        }
        // A repeated line may carry several tags: "[00:01.00][00:05.00]la" files "la" under both
        // 1000 and 5000.
        for (const qint64 time : std::as_const(times))
            timed.add(time, lineText);
    }
    parsed.textsByTime = timed.take();
    return parsed;
}

// Minutes are not wrapped into hours: 3723004 ms gives "62:03.004".
QString formatLrcTime(qint64 milliseconds)
{
    milliseconds = std::max<qint64>(milliseconds, 0);
    const qint64 minutes = milliseconds / 60000;
    const qint64 seconds = (milliseconds / 1000) % 60;
    const qint64 millis = milliseconds % 1000;
    return u"%1:%2.%3"_s.arg(minutes, 2, 10, QChar(u'0'))
        .arg(seconds, 2, 10, QChar(u'0'))
        .arg(millis, 3, 10, QChar(u'0'));
}

QString lrcTimeTag(qint64 milliseconds)
{
    return u'[' + formatLrcTime(milliseconds) + u']';
}

// A translation is written only if its time also occurs in mainByTime. It gets the same tag as the
// main text before it, which is how splitLrcTranslation pairs the two when reading them back.
QString writeLrcLines(const QStringList& untimedLines, const QList<std::pair<qint64, QStringList>>& mainByTime,
    const QHash<qint64, QString>& translationByTime)
{
    QList<std::pair<qint64, QStringList>> sorted = mainByTime;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList lines = untimedLines;
    for (const auto& [time, texts] : std::as_const(sorted)) {
        const QString tag = lrcTimeTag(time);
        for (const QString& text : texts)
            lines.append(tag + text);
        const auto translation = translationByTime.constFind(time);
        if (translation != translationByTime.cend())
            lines.append(tag + *translation);
    }
    return lines.join(u'\n');
}

SplitLyric splitLrcTranslation(const QString& text, bool ignoreEmptyLine)
{
    const ParsedLrc parsed = parseLrc(text, ignoreEmptyLine);
    if (!parsed.hasTimedLines())
        return { text, QString() };
    QStringList mainLines = parsed.untimedLines;
    QStringList translationLines;
    for (const auto& [time, texts] : parsed.sortedByTime()) {
        const QString tag = lrcTimeTag(time);
        // With three or more texts at one time there is no telling which is the translation, so
        // all stay in the main lyric.
        if (texts.size() >= 3) {
            for (const QString& line : texts)
                mainLines.append(tag + line);
        } else if (texts.size() == 2) {
            mainLines.append(tag + texts[0]);
            translationLines.append(tag + texts[1]);
        } else {
            // TimedTexts creates each entry with a text, so there is a first one here.
            const QString& line = texts[0];
            const qsizetype open = line.indexOf(u'【');
            const qsizetype close = line.indexOf(u'】');
            // The first closing bracket must be the last character: "Hello【Bonjour】" splits into
            // "Hello" and "Bonjour", while a line with two bracket pairs stays whole. Parsing has
            // already trimmed the text, so trailing spaces don't hide the bracket.
            if (open >= 0 && open < close && close == line.size() - 1) {
                mainLines.append(tag + line.first(open).trimmed());
                translationLines.append(tag + line.sliced(open + 1, close - open - 1));
            } else {
                mainLines.append(tag + line);
            }
        }
    }
    return { mainLines.join(u'\n'), translationLines.join(u'\n') };
}

QString shiftLrcTags(const QString& text, qint64 offsetMs)
{
    if (offsetMs == 0)
        return text;
    struct Tag
    {
        qsizetype start;
        qsizetype length;
        qint64 time;
        qint64 shifted = 0;
    };
    QList<Tag> tags;
    // Plain "[mm:ss]" tags don't match, and a tag whose numbers are too long yields no time; both
    // are copied through as they stand.
    auto it = fractionTagPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (const std::optional<qint64> time = tagTime(match, true))
            tags.append({ match.capturedStart(), match.capturedLength(), *time });
    }
    if (tags.isEmpty())
        return text;

    // Sorting pointers leaves tags in text order, which the rebuild below needs. They point into
    // the list, so nothing may be appended to it from here on.
    QList<Tag*> byTime;
    byTime.reserve(tags.size());
    for (Tag& tag : tags)
        byTime.append(&tag);
    std::stable_sort(byTime.begin(), byTime.end(), [](const Tag* a, const Tag* b) { return a->time < b->time; });
    // The floor is the lowest time still free. With an offset of 1000, times 500, 800 and 2000
    // become 0, 1 and 1000; a tag landing exactly on 0 after those two would become 2.
    qint64 floor = 0;
    for (Tag* tag : std::as_const(byTime)) {
        tag->shifted = tag->time - offsetMs;
        if (tag->shifted < floor)
            tag->shifted = floor++;
    }

    QString result;
    result.reserve(text.size() + tags.size() * 2);
    // End of the last replaced tag in the source; the text from there to the next tag is copied
    // unchanged.
    qsizetype copied = 0;
    for (const Tag& tag : std::as_const(tags)) {
        result += QStringView(text).sliced(copied, tag.start - copied);
        result += lrcTimeTag(tag.shifted);
        copied = tag.start + tag.length;
    }
    result += QStringView(text).sliced(copied);
    return result;
}
