#include "model/LyricConverters.h"

#include "core/Numbers.h"

#include <QJsonObject>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Both servers count in ticks of 100 ns.
constexpr qint64 ticksPerMillisecond = 10000;

QString ticksLinesToLrc(const QJsonArray& entries, QStringView startKey)
{
    QStringList lines;
    lines.reserve(entries.size());
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        const QString text = object.value(u"Text"_s).toString();
        const QJsonValue start = object.value(startKey);
        // A time that fits no time tag leaves the line untimed.
        const std::optional<qint64> ticks = numberAs<qint64>(start.toDouble(NAN));
        if (ticks)
            lines.append(lrcTimeTag(*ticks / ticksPerMillisecond) + u' ' + text);
        else
            lines.append(text);
    }
    return lines.join(u'\n');
}

} // namespace

QString embyLyricsToLrc(const QJsonArray& trackEvents)
{
    return ticksLinesToLrc(trackEvents, u"StartPositionTicks");
}

QString jellyfinLyricsToLrc(const QJsonArray& lyrics)
{
    return ticksLinesToLrc(lyrics, u"Start");
}

QString plexLyricsToLrc(const QList<XmlElement>& lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const XmlElement& line : lines) {
        QString text;
        for (const XmlElement* span : line.childrenNamed(u"Span"))
            text += span->attributeOr(u"text");
        // A malformed offset counts as the start rather than losing the line.
        const qint64 offset = line.attributeOr(u"startOffset", u"0"_s).toLongLong();
        texts.append(lrcTimeTag(offset) + u' ' + text);
    }
    return texts.join(u'\n');
}
