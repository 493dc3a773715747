#pragma once

#include "core/Enums.h"
#include "servers/http/HttpRequest.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <span>

class HttpClient;
class HttpInterceptor;
class MusicServerClient;
class MusicServerSettings;
class ServerConfig;
class ServerCredential;
struct SortOption;

// What a new client is handed besides its server record.
struct ClientContext
{
    HttpClient* http = nullptr;
    // Where Plex accounts sign in: the preference read at start; empty for the
    // public service.
    QString plexAccountUrl;
};

// What the rest of the system knows of one server kind. Each kind defines its
// record beside its client; the kind table (ServerKinds.cpp) lists the six.
struct ServerKind
{
    MusicServerType type;
    std::shared_ptr<MusicServerClient> (*makeClient)(ServerConfig& server, const ClientContext& context);
    // The kind's link in the shared server client's chain; null for none.
    std::shared_ptr<HttpInterceptor> (*makeInterceptor)();
    // The headers that identify the user; `device` is the identity of the
    // registry holding the credential's server (empty without one).
    HttpHeaders (*credentialHeaders)(const ServerCredential& credential, const MusicServerSettings& device);
    // The login parameters, in the order the server sees them.
    HttpFields (*loginBody)(const ServerCredential& credential, const MusicServerSettings& device);
    // The words for an order and for its direction.
    QString (*sortWord)(Sort sort);
    QString (*directionWord)(bool descending);
    // The "format" word of a stream of the file as it is.
    QStringView originFormat;
    // The token travels in the stream URL, so the player sends no headers.
    bool streamUrlCarriesCredential = false;
    // A query key of stream URLs that changes with every login; a stream is
    // known again without it. Empty for none.
    QStringView streamSessionKey;
    // Whether the keep-alive checks its connected clients.
    bool keptAlive = true;
};

// The six kinds, in the order of their links in the shared server client's chain.
std::span<const ServerKind* const> serverKinds();
const ServerKind& serverKind(MusicServerType type);

// The same, for one kind, through its record. Header values are kept to one
// line whatever a setting holds.
HttpHeaders credentialHeaders(const ServerCredential& credential, MusicServerType kind);
HttpFields loginBody(const ServerCredential& credential, MusicServerType kind);
QString sortKeyParam(Sort sort, MusicServerType kind);
QString sortOrderParam(const SortOption& option, MusicServerType kind);
// The "format" word of a stream request.
QString streamFormatParam(AudioFormat format, MusicServerType kind);
