/*
 * Turns the gap between two times into a rough phrase by walking up a ladder of limits, where the
 * first limit not reached picks the text. The order of the tests matters, as each relies on the
 * smaller gaps having returned. Counted phrases get 2 or more, since their English sources exist
 * in the plural only.
 */
#include "core/RelativeTime.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

QString relativeTime(const QDateTime& time, const QDateTime& now, AppLanguage language)
{
    const auto say = [language](const char* source, qint64 count = -1) {
        return translatedText(language, "RelativeTime", source, nullptr, int(count));
    };
    const qint64 seconds = std::max<qint64>(0, time.secsTo(now));
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (seconds < 45)
        return say(QT_TRANSLATE_NOOP("RelativeTime", "a moment ago"));
    if (seconds < 90)
        return say(QT_TRANSLATE_NOOP("RelativeTime", "a minute ago"));
    // Rounds to the nearest minute: 150 s gives (150 + 30) / 60 = 3, and 2699 s, still 44 whole
    // minutes, reads as 45.
    if (minutes < 45)
        return say(QT_TRANSLATE_N_NOOP("RelativeTime", "%n minutes ago"), std::max<qint64>(2, (seconds + 30) / 60));
    if (minutes < 90)
        return say(QT_TRANSLATE_NOOP("RelativeTime", "about an hour ago"));
    if (hours < 24)
        return say(QT_TRANSLATE_N_NOOP("RelativeTime", "%n hours ago"), std::max<qint64>(2, (minutes + 30) / 60));
    if (hours < 48)
        return say(QT_TRANSLATE_NOOP("RelativeTime", "a day ago"));
    if (days < 30)
        return say(QT_TRANSLATE_N_NOOP("RelativeTime", "%n days ago"), days);
    if (days < 60)
        return say(QT_TRANSLATE_NOOP("RelativeTime", "about a month ago"));
    if (days < 365)
        return say(QT_TRANSLATE_N_NOOP("RelativeTime", "%n months ago"), days / 30);
    if (days < 730)
        return say(QT_TRANSLATE_NOOP("RelativeTime", "about a year ago"));
    return say(QT_TRANSLATE_N_NOOP("RelativeTime", "%n years ago"), days / 365);
}
