/*
 * Gives timed lyric lines their translation as a separate text. separateTranslation() cuts it out
 * of single lines in two passes, a vote and then the cutting; translateLyrics() asks a translator
 * instead. Both start from parseLrc(), collect main rows in order and translations by time, and
 * end in writeLrcLines(); a text without timed lines comes back as it is. lyricsInfoText() picks
 * the text to show and can run the separation on it.
 */
#include "lyrics/TranslationLines.h"

#include "core/Helpers.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "model/Lrc.h"
#include "servers/http/MSError.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A lone text without brackets, kept back until the vote is complete. best is positive when the
// left side of its strongest cut is the more Latin one.
struct Candidate
{
    qint64 time = 0;
    QString text;
    QList<TranslationLyrics> cuts;
    double best = 0.0;
};

// Gives one cut before each word, the first with an empty left side: "Hello world 你好" is cut
// before "Hello", before "world" and before "你好".
QList<TranslationLyrics> cutsOf(const QString& text)
{
    const QStringList words = text.split(u' ');
    QList<TranslationLyrics> cuts;
    cuts.reserve(words.size());
    for (qsizetype i = 0; i < words.size(); ++i)
        cuts.append({ words.first(i).join(u' '), words.sliced(i).join(u' ') });
    return cuts;
}

// Returns the difference of greatest size with its sign. For "Hello world 你好" the cuts give about
// -0.83, 0.29 and 1, so the result is 1; 0 means no cut told the sides apart.
double bestDifference(const QList<TranslationLyrics>& cuts)
{
    double largest = 0.0;
    double best = 0.0;
    for (const TranslationLyrics& cut : cuts) {
        const double diff = cut.diffRatio();
        if (std::abs(diff) > largest) {
            largest = std::abs(diff);
            best = diff;
        }
    }
    return best;
}

// The first "【" with a "】" after it.
std::optional<std::pair<qsizetype, qsizetype>> bracketPair(const QString& text)
{
    const qsizetype open = text.indexOf(u'【');
    if (open < 0)
        return std::nullopt;
    const qsizetype close = text.indexOf(u'】', open + 1);
    if (close < 0)
        return std::nullopt;
    return std::pair { open, close };
}

} // namespace

double latinLetterRatio(const QString& text)
{
    static const QRegularExpression whiteSpace(u"\\s"_s);
    QString rest = text;
    rest.remove(whiteSpace);
    if (rest.isEmpty())
        return 0.0;
    qsizetype latin = 0;
    for (const QChar c : std::as_const(rest)) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            ++latin;
    }
    // Only A to Z in either case count, while digits and signs still enlarge the divisor: "Hi 5!"
    // gives 2 / 4 = 0.5.
    return double(latin) / double(rest.size());
}

double TranslationLyrics::diffRatio() const
{
    return latinLetterRatio(lyric) - latinLetterRatio(translation);
}

QString TranslationLyrics::debugText() const
{
    return u"TranslationLyrics{lyric: %1, translation: %2, diffRatio: %3}"_s.arg(lyric, translation).arg(diffRatio());
}

QString separateTranslation(const QString& text, bool ignoreEmptyLine)
{
    const ParsedLrc parsed = parseLrc(text, ignoreEmptyLine);
    if (!parsed.hasTimedLines())
        return text;
    QList<std::pair<qint64, QStringList>> mainByTime;
    QHash<qint64, QString> translations;
    QList<Candidate> candidates;
    QHash<qint64, qsizetype> candidateSlot;
    int latinFirst = 0;
    int other = 0;
    for (const auto& [time, texts] : parsed.textsByTime) {
        if (texts.size() >= 3) {
            mainByTime.append({ time, texts });
        } else if (texts.size() == 2) {
            mainByTime.append({ time, { texts[0] } });
            translations.insert(time, texts[1]);
        } else if (const auto pair = bracketPair(texts[0])) {
            const QString& line = texts[0];
            mainByTime.append({ time, { line.first(pair->first).trimmed() } });
            translations.insert(time, line.sliced(pair->first + 1, pair->second - pair->first - 1));
        } else {
            Candidate candidate { time, texts[0], cutsOf(texts[0]) };
            candidate.best = bestDifference(candidate.cuts);
            if (candidate.best > 0)
                ++latinFirst;
            else
                ++other;
            // Remembers the row, so the second pass can replace the whole line stored here without
            // disturbing the order.
            candidateSlot.insert(time, mainByTime.size());
            mainByTime.append({ time, { texts[0] } });
            candidates.append(std::move(candidate));
        }
    }

    int unseparated = 0;
    // A tie counts against Latin: with 3 votes each, the sung text is taken to be the less Latin
    // side.
    const bool latinMajority = other < latinFirst;
    for (const Candidate& candidate : std::as_const(candidates)) {
        // Lines leaning the other way stay whole and do not count as unseparated. A difference of
        // 0 takes part only under a Latin majority.
        const bool takesPart = (candidate.best >= 0 && latinMajority) || (candidate.best < 0 && !latinMajority);
        if (!takesPart)
            continue;
        const TranslationLyrics* chosen = nullptr;
        for (const TranslationLyrics& cut : candidate.cuts) {
            if (!chosen || std::abs(cut.diffRatio()) > std::abs(chosen->diffRatio())
                || (std::abs(cut.diffRatio()) == std::abs(chosen->diffRatio())
                    && cut.lyric.size() > chosen->lyric.size()))
                chosen = &cut;
        }
        // A purely Latin line such as "Hello world" has its strongest cut before the first word,
        // so the left side is empty and the line stays whole.
        if (chosen && !isNullOrEmpty(chosen->lyric) && !isNullOrEmpty(chosen->translation)) {
            mainByTime[candidateSlot.value(candidate.time)].second = QStringList { chosen->lyric };
            translations.insert(candidate.time, chosen->translation);
        } else {
            ++unseparated;
        }
    }
    // The divisor counts all time tags, including those that needed no cutting: 5 of 10 still
    // gives the rewritten text, 6 of 10 the original.
    if (double(unseparated) / double(parsed.textsByTime.size()) > 0.5)
        return text;
    return writeLrcLines(parsed.untimedLines, mainByTime, translations);
}

TranslationFeedback& TranslationFeedback::none()
{
    class Silent final : public TranslationFeedback
    {
    public:
        void showProgress(const QString&, double) override { }
        void hideProgress() override { }
        void showFailure(const QString&) override { }
    };
    static Silent silent;
    return silent;
}

// The task keeps references to translator, cache and feedback, which must outlive it, while text
// is its own copy.
QCoro::Task<std::optional<QString>> translateLyrics(QString text, TargetLanguage target, Translator& translator,
    TranslationCache& cache, TranslationFeedback& feedback, bool ignoreEmptyLine)
{
    const ParsedLrc parsed = parseLrc(text, ignoreEmptyLine);
    if (!parsed.hasTimedLines())
        co_return text;
    QList<std::pair<qint64, QStringList>> mainByTime;
    QHash<qint64, QString> translations;
    const qsizetype total = parsed.textsByTime.size();
    qsizetype number = 0;
    bool loadingShown = false;
    int translated = 0;
    int failed = 0;
    for (const std::pair<qint64, QStringList>& entry : parsed.textsByTime) {
        const qint64 time = entry.first;
        const QStringList& texts = entry.second;
        ++number;
        if (texts.size() >= 3) {
            mainByTime.append({ time, texts });
            continue;
        }
        mainByTime.append({ time, { texts[0] } });
        if (texts.size() == 2) {
            translations.insert(time, texts[1]);
            continue;
        }
        const QString& line = texts[0];
        // The key is the line alone, so a repeated line is not asked again once translated, and
        // one cache must not serve two target languages. Hits count as translated below.
        const auto cached = cache.constFind(line);
        if (cached != cache.cend()) {
            translations.insert(time, *cached);
            ++translated;
            continue;
        }
        feedback.showProgress(u"%1/%2"_s.arg(number).arg(total), double(number) / double(total));
        loadingShown = true;
        try {
            const TranslationResult result = co_await translator.translate(line, target);
            // An unchanged answer counts neither as translated nor as failed and is not cached, so
            // the line is asked again next time.
            if (result.text != line) {
                cache.insert(line, result.text);
                translations.insert(time, result.text);
                ++translated;
            }
        } catch (const std::exception& error) {
            ++failed;
            logError(u"歌词API异常："_s + redact(errorText(error)));
        }
    }
    if (loadingShown)
        feedback.hideProgress();
    // One translated or cached line is enough to keep the result; unchanged answers alone raise no
    // failure.
    if (failed > 0 && translated == 0) {
        feedback.showFailure(QCoreApplication::translate("TranslationLines", "Translation failed"));
        co_return std::nullopt;
    }
    co_return writeLrcLines(parsed.untimedLines, mainByTime, translations);
}

QString lyricsInfoText(const LibrarySong& song, const LyricsInfoSwitches& switches)
{
    const std::optional<LocalSongInfo>& local = song.localSongInfo;
    QString text = local && local->savedLyrics ? *local->savedLyrics : song.lyric.value_or(QString());
    // The translation replaces the text chosen so far, so it has to come before the shift and the
    // separation, which work on whatever is then held.
    if (switches.translation && !isNullOrEmpty(switches.translatedText))
        text = switches.translatedText;
    if (switches.lyricOffset)
        text = shiftLrcTags(text, local ? local->lyricOffset.value_or(0) : 0);
    if (switches.separate)
        text = separateTranslation(text, switches.ignoreEmptyLine);
    return text;
}
