#pragma once

#include <memory>

class MusicServerClient;
class ServerConfig;
struct ServerKind;

// The server the user is on now, as screens ask it: its record, its client,
// its kind and whether lists are asked of it directly.
class CurrentServer
{
public:
    virtual ~CurrentServer() = default;

    // The current server's record; null without one.
    virtual std::shared_ptr<ServerConfig> server() const = 0;
    // Its client; null without a current server or before its client exists.
    virtual std::shared_ptr<MusicServerClient> client() const = 0;

    // The current server's kind record; null without a current server.
    const ServerKind* kind() const;
    // Lists are asked of the server instead of the library database.
    bool directMode() const;

    // One without a server.
    static CurrentServer& none();
};
