/*
 * Converts a library section to and from JSON, with scannedAt stored as epoch milliseconds, and
 * prints its key, type and title for debugging.
 */
#include "model/MSSection.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson MSSection::toJson() const
{
    return OrderedJson::object({
        { u"key"_s, key },
        { u"type"_s, type },
        { u"title"_s, title },
        { u"refreshing"_s, refreshing },
        { u"scannedAt"_s, epochMilliseconds(scannedAt) },
    });
}

MSSection MSSection::fromJson(const QJsonObject& object)
{
    const JsonFields fields(object);
    // Filled by position, so this order must match the struct's fields; swapping two texts would
    // still compile.
    return MSSection {
        fields.text(u"key"_s),
        fields.text(u"type"_s),
        fields.text(u"title"_s),
        fields.boolean(u"refreshing"_s),
        fields.date(u"scannedAt"_s),
    };
}

QDebug operator<<(QDebug debug, const MSSection& section)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "MSSection{key: " << section.key << ", type: " << section.type
                              << ", title: " << section.title << "}";
    return debug;
}
