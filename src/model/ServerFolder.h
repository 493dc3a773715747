#pragma once

#include "model/ServerEntity.h"
#include "model/Song.h"

#include <QString>

#include <variant>

// An entry of a folder listing that is itself a folder.
class ServerFolder : public ServerEntity
{
public:
    ServerFolder() = default;
    ServerFolder(QString serverType, QString serverId, QString sectionId)
        : ServerEntity(std::move(serverType), std::move(serverId), std::move(sectionId))
    {
    }

    QString id;
    QString title;
    QString path;
};

// One entry of a folder listing: a folder or a song.
struct FolderEntry
{
    std::variant<ServerFolder, Song> item;

    bool isFolder() const { return std::holds_alternative<ServerFolder>(item); }
    const ServerFolder* folder() const { return std::get_if<ServerFolder>(&item); }
    const Song* song() const { return std::get_if<Song>(&item); }
};
