/*
 * Gives an Artist its text forms: a short debug text, the letter it is listed under, and a JSON
 * object. The debug operator prints debugText, while artistToMap writes its times through
 * timeJson.
 */
#include "model/Artist.h"

#include "core/Pinyin.h"
#include "model/EntityText.h"

QString Artist::debugText() const
{
    entity_text::Builder b(QStringLiteral("Artist{"), u'}');
    b.field(u"type", serverType).field(u"serverId", serverId).field(u"itemId", itemId).field(u"name", name);
    return b.finish();
}

// The empty name is handled first because front() needs a character. Only the first UTF-16 unit is
// examined, so a character stored as a surrogate pair is judged by its first half.
QString artistIndexType(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("#");
    const char16_t initial = QChar(pinyinInitial(name.front().unicode())).toUpper().unicode();
    if (initial >= u'A' && initial <= u'Z')
        return QString(QChar(initial));
    return QStringLiteral("#");
}

namespace {

// A missing time and an invalid one both become JSON null, so playDate and starred are present in
// the object either way.
OrderedJson timeJson(const std::optional<QDateTime>& time)
{
    if (!time || !time->isValid())
        return nullptr;
    return entity_text::isoDateTime(*time);
}

} // namespace

OrderedJson artistToMap(const Artist& artist)
{
    return OrderedJson::object({
        { QStringLiteral("serverType"), artist.serverType },
        { QStringLiteral("serverId"), artist.serverId },
        { QStringLiteral("sectionId"), artist.sectionId },
        { QStringLiteral("itemId"), artist.itemId },
        { QStringLiteral("name"), artist.name },
        { QStringLiteral("biography"), artist.biography },
        { QStringLiteral("albumCount"), artist.albumCount },
        { QStringLiteral("songCount"), artist.songCount },
        { QStringLiteral("playCount"), artist.playCount },
        { QStringLiteral("rating"), artist.rating },
        { QStringLiteral("size"), artist.size },
        { QStringLiteral("artistImageUrl"), artist.artistImageUrl },
        { QStringLiteral("indexType"), artist.indexType },
        { QStringLiteral("playDate"), timeJson(artist.playDate) },
        { QStringLiteral("starred"), timeJson(artist.starred) },
    });
}

QDebug operator<<(QDebug debug, const Artist& artist)
{
    // Restores the stream's quoting and spacing on return, so the caller's later output is not
    // affected.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << artist.debugText();
    return debug;
}
