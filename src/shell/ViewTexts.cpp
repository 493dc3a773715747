/*
 * Picks the short texts of song lines and paged lists by a fixed order of fallbacks. Default
 * phrases are translated on each call, so they follow the translator installed at that moment.
 */
#include "shell/ViewTexts.h"

#include <QCoreApplication>

#include "core/Texts.h"

using namespace Qt::StringLiterals;

QString joinTitleArtist(const std::optional<QString>& title, const std::optional<QString>& artist)
{
    const QString a = title.value_or(QString());
    const QString b = artist.value_or(QString());
    // Blankness is judged on trimmed copies, but the texts are joined untrimmed: "Song" with an
    // artist of one space gives "Song ", without the dash.
    if (!a.trimmed().isEmpty() && !b.trimmed().isEmpty())
        return a + u" - "_s + b;
    return a + b;
}

QString listEndText(const std::optional<QString>& quote, const std::optional<QString>& endingTips)
{
    if (quote && !quote->isEmpty())
        return *quote;
    if (endingTips && !endingTips->isEmpty())
        return *endingTips;
    return QCoreApplication::translate("ViewTexts", "No more data");
}

QString listFooterText(bool failed, bool loading, const QString& endText)
{
    if (failed)
        return QCoreApplication::translate("ViewTexts", "Load Error");
    if (loading)
        return QCoreApplication::translate("ViewTexts", "Loading...");
    return endText;
}
