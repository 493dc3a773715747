#pragma once

#include <QString>

#include <utility>

// The common part of every item read from a server. The database forms derive
// from the entities, so the base is polymorphic: entity equality depends on the
// concrete class.
class ServerEntity
{
public:
    ServerEntity() = default;
    ServerEntity(QString serverType, QString serverId, QString sectionId)
        : serverType(std::move(serverType))
        , serverId(std::move(serverId))
        , sectionId(std::move(sectionId))
    {
    }
    ServerEntity(const ServerEntity&) = default;
    ServerEntity(ServerEntity&&) noexcept = default;
    ServerEntity& operator=(const ServerEntity&) = default;
    ServerEntity& operator=(ServerEntity&&) noexcept = default;
    virtual ~ServerEntity() = default;

    QString serverType; // the MusicServerType value name, set by the reader
    QString serverId; // id of the ServerConfig whose client read the item
    QString sectionId; // "default" for kinds without library sections
};

// The section id of kinds without library sections.
inline QString defaultSectionId()
{
    return QStringLiteral("default");
}
