/*
 * Converts the last known server status to and from its stored JSON form and prints it for
 * debugging. A MusicServerInfo hands its nested ScanStatus to that type's own toJson(), fromJson()
 * and stream operator. Optional fields that are unset keep their keys when written, while the
 * album, artist and playlist counts and the Plex record are not written, so they are empty again
 * after a reload.
 */
#include "model/MusicServerInfo.h"

#include "core/JsonFields.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// "lastScan" was written both as milliseconds and as a date text by earlier versions.
std::optional<QDateTime> readLastScan(const QJsonValue& value)
{
    // A fraction such as 1.5 is no millisecond count and gives std::nullopt, as do a missing key,
    // null and other JSON types.
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::trunc(number) != number)
            return std::nullopt;
        return dateFromEpochMilliseconds(value.toInteger());
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    // The ISO form is tried first and the plain "yyyy-MM-dd HH:mm:ss" form after it; text that
    // fits neither is treated as no known scan, not as an error.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

QString optionalDebug(const std::optional<QString>& text)
{
    return text ? *text : u"null"_s;
}
} // namespace

OrderedJson ScanStatus::toJson() const
{
    // scanStatus and lastScan differ from count in being built by hand: the optional has to be
    // tested before its value is dereferenced.
    return OrderedJson::object({
        { u"scanning"_s, scanning },
        { u"count"_s, count },
        { u"folderCount"_s, folderCount },
        { u"lastScan"_s, lastScan ? OrderedJson(epochMilliseconds(*lastScan)) : OrderedJson() },
    });
}

ScanStatus ScanStatus::fromJson(const QJsonObject& object)
{
    const JsonFields fields(object);
    ScanStatus status;
    status.scanning = fields.boolean(u"scanning"_s);
    status.count = fields.optionalInt32(u"count"_s);
    // folderCount is a plain int and cannot say "not known" as count can, so a missing key is
    // reported here instead of being read as 0.
    if (!fields.has(u"folderCount"_s))
        fields.fail(u"folderCount"_s, u"missing"_s);
    status.folderCount = fields.int32(u"folderCount"_s, 0);
    status.lastScan = readLastScan(object.value(u"lastScan"_s));
    return status;
}

OrderedJson MusicServerInfo::toJson() const
{
    return OrderedJson::object({
        { u"status"_s, status },
        { u"version"_s, version },
        { u"type"_s, type },
        { u"serverVersion"_s, serverVersion },
        { u"scanStatus"_s, scanStatus ? scanStatus->toJson() : OrderedJson() },
    });
}

MusicServerInfo MusicServerInfo::fromJson(const QJsonObject& object)
{
    const JsonFields fields(object);
    MusicServerInfo info;
    info.status = fields.optionalText(u"status"_s);
    info.version = fields.optionalText(u"version"_s);
    info.type = fields.optionalText(u"type"_s);
    info.serverVersion = fields.optionalText(u"serverVersion"_s);
    // Without a stored scanStatus the member stays unset, which is distinct from a ScanStatus full
    // of zeros.
    if (const auto scan = fields.optionalObject(u"scanStatus"_s))
        info.scanStatus = ScanStatus::fromJson(*scan);
    return info;
}

QDebug operator<<(QDebug debug, const ScanStatus& status)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "ScanStatus{scanning: " << (status.scanning ? "true" : "false")
                              << ", count: " << (status.count ? QString::number(*status.count) : u"null"_s)
                              << ", folderCount: " << status.folderCount << ", lastScan: "
                              << (status.lastScan ? status.lastScan->toString(Qt::ISODateWithMs) : u"null"_s) << "}";
    return debug;
}

QDebug operator<<(QDebug debug, const MusicServerInfo& info)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "MusicServerInfo{status: " << optionalDebug(info.status)
                              << ", type: " << optionalDebug(info.type)
                              << ", serverVersion: " << optionalDebug(info.serverVersion)
                              << ", version: " << optionalDebug(info.version) << ", scanStatus: ";
    if (info.scanStatus)
        debug << *info.scanStatus;
    else
        debug << "null";
    debug << "}";
    return debug;
}
