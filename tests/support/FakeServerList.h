#pragma once

#include "model/ServerConfig.h"
#include "preferences/ServerList.h"

#include <optional>

// The configured servers a test sets, the first one current unless the test
// names another.
class FakeServerList final : public ServerList
{
public:
    FakeServerList() = default;
    explicit FakeServerList(QList<std::shared_ptr<ServerConfig>> servers)
        : entries(std::move(servers))
    {
    }
    // One plain server: enough for a window that starts on its pages instead
    // of the connect page.
    static FakeServerList one()
    {
        return FakeServerList({ std::make_shared<ServerConfig>(MusicServerType::navidrome,
            QList<HostInfo> { { QStringLiteral("http://127.0.0.1:4533/") } }, QList<ServerCredential> {},
            QStringLiteral("s1"), QStringLiteral("alice")) });
    }

    QList<std::shared_ptr<ServerConfig>> entries;
    // None: the first server's.
    std::optional<QString> current;

    QList<std::shared_ptr<ServerConfig>> servers() const override { return entries; }
    QString currentServerId() const override
    {
        if (current)
            return *current;
        return entries.isEmpty() || !entries.first() ? QString() : entries.first()->id;
    }
};
