#pragma once

#include "model/ServerConfig.h"
#include "servers/CurrentServer.h"

#include <optional>

// A current server of the kind a test sets; none while `type` is empty.
class FakeCurrentServer final : public CurrentServer
{
public:
    std::optional<MusicServerType> type;
    bool direct = false;
    // The record's id and user name; the record's own while empty.
    QString id;
    QString username;
    std::shared_ptr<MusicServerClient> currentClient;
    // A record the test made, answered as it is while set.
    std::shared_ptr<ServerConfig> record;

    std::shared_ptr<ServerConfig> server() const override
    {
        if (record)
            return record;
        if (!type)
            return nullptr;
        if (!m_record || m_record->serverType != *type)
            m_record = std::make_shared<ServerConfig>(*type, QList<HostInfo> {}, QList<ServerCredential> {});
        m_record->directMode = direct;
        if (!id.isEmpty())
            m_record->id = id;
        if (!username.isEmpty())
            m_record->username = username;
        return m_record;
    }
    std::shared_ptr<MusicServerClient> client() const override { return currentClient; }

private:
    mutable std::shared_ptr<ServerConfig> m_record;
};
