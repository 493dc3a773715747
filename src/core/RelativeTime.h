#pragma once

#include "core/Texts.h"

#include <QDateTime>
#include <QString>

// How long ago the time was, in words of the language: "a moment ago",
// "5 minutes ago", "about a month ago", "2 years ago"; "刚刚", "5 分钟前",
// "1 个月前", "2 年前". A time after `now` (a clock that runs ahead) counts as
// a moment ago.
QString relativeTime(const QDateTime& time, const QDateTime& now, AppLanguage language);
