#include "core/RelativeTime.h"

using namespace Qt::StringLiterals;

namespace {

struct Words
{
    QString moment, minute, minutes, hour, hours, day, days, month, months, year, years;
};

const Words& wordsOf(AppLanguage language)
{
    static const Words english { u"a moment ago"_s, u"a minute ago"_s, u"%1 minutes ago"_s, u"about an hour ago"_s,
        u"%1 hours ago"_s, u"a day ago"_s, u"%1 days ago"_s, u"about a month ago"_s, u"%1 months ago"_s,
        u"about a year ago"_s, u"%1 years ago"_s };
    static const Words chinese { u"刚刚"_s, u"1 分钟前"_s, u"%1 分钟前"_s, u"1 小时前"_s, u"%1 小时前"_s, u"1 天前"_s,
        u"%1 天前"_s, u"1 个月前"_s, u"%1 个月前"_s, u"1 年前"_s, u"%1 年前"_s };
    return language == AppLanguage::chinese ? chinese : english;
}

} // namespace

QString relativeTime(const QDateTime& time, const QDateTime& now, AppLanguage language)
{
    const Words& words = wordsOf(language);
    const qint64 seconds = std::max<qint64>(0, time.secsTo(now));
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (seconds < 45)
        return words.moment;
    if (seconds < 90)
        return words.minute;
    if (minutes < 45)
        return words.minutes.arg(std::max<qint64>(2, (seconds + 30) / 60));
    if (minutes < 90)
        return words.hour;
    if (hours < 24)
        return words.hours.arg(std::max<qint64>(2, (minutes + 30) / 60));
    if (hours < 48)
        return words.day;
    if (days < 30)
        return words.days.arg(days);
    if (days < 60)
        return words.month;
    if (days < 365)
        return words.months.arg(days / 30);
    if (days < 730)
        return words.year;
    return words.years.arg(days / 365);
}
