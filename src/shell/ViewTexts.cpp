#include "shell/ViewTexts.h"

#include "core/Texts.h"

using namespace Qt::StringLiterals;

QString joinTitleArtist(const std::optional<QString>& title, const std::optional<QString>& artist)
{
    const QString a = title.value_or(QString());
    const QString b = artist.value_or(QString());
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
    return pickText(u"No more data"_s, u"到底啦"_s);
}

QString listFooterText(bool failed, bool loading, const QString& endText)
{
    if (failed)
        return pickText(u"Load Error"_s, u"加载失败"_s);
    if (loading)
        return pickText(u"Loading..."_s, u"加载中..."_s);
    return endText;
}
