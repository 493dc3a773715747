#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <optional>
#include <utility>

// One element of an XML answer with its attributes and child elements, so that
// a reader can look at one item whole and a bad item can be skipped on its own.
struct XmlElement
{
    QString name;
    QList<std::pair<QString, QString>> attributes;
    QString text; // the element's own character data
    QList<XmlElement> children;

    std::optional<QString> attribute(QStringView key) const;
    QString attributeOr(QStringView key, const QString& fallback = {}) const;
    bool hasAttribute(QStringView key) const { return attribute(key).has_value(); }
    QList<const XmlElement*> childrenNamed(QStringView childName) const;
    const XmlElement* firstChild(QStringView childName) const;
};

// Elements nested deeper than this make a document unreadable.
constexpr int maxXmlDepth = 64;

// Reads the element the reader stands on (just after its StartElement) up to
// and including its EndElement; `depth` counts the elements around it. Past
// maxXmlDepth the reader is put into its error state.
XmlElement readXmlElement(QXmlStreamReader& reader, int depth = 0);
// The root element of a document; none when the text is not well-formed XML.
std::optional<XmlElement> parseXmlDocument(const QByteArray& data);
