/*
 * Turns XML text into a tree of elements and answers lookups in that tree. parseXmlDocument hands
 * the first start element to readXmlElement, which calls itself for each child on the same reader.
 * Errors stay in that reader, so one check at the end covers syntax errors, excess depth and
 * trailing garbage. Name lookups are exact and case-sensitive.
 */
#include "model/XmlElement.h"

std::optional<QString> XmlElement::attribute(QStringView key) const
{
    for (const auto& [name, value] : attributes) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

QString XmlElement::attributeOr(QStringView key, const QString& fallback) const
{
    return attribute(key).value_or(fallback);
}

// The pointers lead into this element's own children list, so they hold only while the element
// lives and that list is unchanged.
QList<const XmlElement*> XmlElement::childrenNamed(QStringView childName) const
{
    QList<const XmlElement*> result;
    for (const XmlElement& child : children) {
        if (child.name == childName)
            result.append(&child);
    }
    return result;
}

const XmlElement* XmlElement::firstChild(QStringView childName) const
{
    for (const XmlElement& child : children) {
        if (child.name == childName)
            return &child;
    }
    return nullptr;
}

XmlElement readXmlElement(QXmlStreamReader& reader, int depth)
{
    XmlElement element;
    // The root has depth 0, so 64 levels (0 to 63) are read; the error ends the loops of all outer
    // calls through atEnd().
    if (depth >= maxXmlDepth) {
        // Every level costs a stack frame: a deeper answer is refused, not read.
        reader.raiseError(QStringLiteral("elements nested too deeply"));
        return element;
    }
    element.name = reader.name().toString();
    const QXmlStreamAttributes attributes = reader.attributes();
    element.attributes.reserve(attributes.size());
    // Attributes keep their prefix while element names lose it: "a:b" is found as "a:b" on an
    // attribute but as "b" on an element.
    for (const QXmlStreamAttribute& attribute : attributes)
        element.attributes.append({ attribute.qualifiedName().toString(), attribute.value().toString() });
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            element.children.append(readXmlElement(reader, depth + 1));
            break;
        case QXmlStreamReader::Characters:
            // Indentation between children is dropped, and text around them is joined:
            // "<a>x<b/>y</a>" gives "xy".
            if (!reader.isWhitespace())
                element.text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            return element;
        default:
            break;
        }
    }
    return element;
}

std::optional<XmlElement> parseXmlDocument(const QByteArray& data)
{
    QXmlStreamReader reader(data);
    std::optional<XmlElement> root;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            root = readXmlElement(reader);
            break;
        }
    }
    // Read to the end so that trailing garbage is noticed as well.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError() || !root)
        return std::nullopt;
    return root;
}
