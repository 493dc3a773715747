/*
 * Maps one library entry, from an Emby-style JSON view or a Plex XML element, onto the same five
 * MSSection fields.
 */
#include "model/SectionReaders.h"

#include "model/ReaderFields.h"

using namespace reader_fields;

MSSection sectionFromEmby(const QJsonObject& view)
{
    MSSection section;
    section.key = text(view, u"Id");
    section.type = text(view, u"CollectionType");
    section.title = text(view, u"Name");
    section.refreshing = false;
    // No scan time is read from the view, so the moment of reading stands in for it.
    section.scannedAt = QDateTime::currentDateTime();
    return section;
}

MSSection sectionFromPlex(const XmlElement& directory)
{
    MSSection section;
    section.key = attr(directory, u"key");
    section.type = attr(directory, u"type");
    section.title = attr(directory, u"title");
    section.refreshing = directory.attribute(u"refreshing") == u"1";
    section.scannedAt = epochAttr(directory, u"scannedAt").value_or(QDateTime::currentDateTime());
    return section;
}
