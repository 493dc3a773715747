#pragma once

#include "library/LibraryRows.h"
#include "lyrics/Translators.h"
#include "model/Lrc.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

// Translations that arrive in other shapes than a second text at the same time
// tag: side by side in one line, or not at all (machine translation).

// One way of cutting a line into the sung text and its translation.
struct TranslationLyrics
{
    QString lyric;
    QString translation;

    double diffRatio() const;
    // "TranslationLyrics{lyric: ..., translation: ..., diffRatio: ...}".
    QString debugText() const;
};

// The share of Latin letters among the characters that are not white space; 0
// for a text of only white space.
double latinLetterRatio(const QString& text);

// Lines holding the sung text and its translation side by side, separated by a
// blank, become two lines at the same time. Which side is the sung text is
// decided by a majority vote over the lines; a lyric most of whose lines cannot
// be cut comes back unchanged.
QString separateTranslation(const QString& text, bool ignoreEmptyLine);

// A line text and its translation, kept by the caller between calls.
using TranslationCache = QHash<QString, QString>;

// What the line-by-line translation shows while it runs: which line of how
// many is asked, and why nothing came of it. The lyrics views show it in the
// shell's toasts.
class TranslationFeedback
{
public:
    virtual ~TranslationFeedback() = default;

    // `progress` runs from 0 to 1.
    virtual void showProgress(const QString& message, double progress) = 0;
    virtual void hideProgress() = 0;
    virtual void showFailure(const QString& text) = 0;

    // One that shows nothing.
    static TranslationFeedback& none();
};

// Asks the translator, one line after the other, for each line that has no
// translation yet and is not in the cache. A failed line stays untranslated
// and is not cached. When lines were asked and none was translated, a failure
// toast says so and the answer is none: the lyric keeps no translation.
QCoro::Task<std::optional<QString>> translateLyrics(QString text, TargetLanguage target, Translator& translator,
    TranslationCache& cache, TranslationFeedback& feedback, bool ignoreEmptyLine);

// The switches of the lyrics information page.
struct LyricsInfoSwitches
{
    bool translation = false;
    QString translatedText; // what the page holds from translateLyrics
    bool lyricOffset = false;
    bool separate = false;
    // "ignoreEmptyLine" of the theme settings.
    bool ignoreEmptyLine = true;
};

// The text the lyrics information page shows for the song with its local data.
QString lyricsInfoText(const LibrarySong& song, const LyricsInfoSwitches& switches);
