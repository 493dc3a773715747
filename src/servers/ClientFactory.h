#pragma once

#include "model/Enums.h"

#include <functional>
#include <memory>
#include <vector>

class HttpClient;
class MusicServerClient;
class ServerConfig;

// Each server kind registers how its client is made, once, at static
// initialisation, in its own .cpp:
//
//   static const ClientKindRegistration registration(MusicServerType::subsonic,
//       [](ServerConfig &server, HttpClient *http) { return std::make_shared<SubsonicClient>(server, http); });
//
// createServerClient (MusicServerClient.h) looks the kind up here; a kind
// without a registration has no client yet and gets null.
using ClientMaker = std::function<std::shared_ptr<MusicServerClient>(ServerConfig &, HttpClient *)>;

void registerClientKind(MusicServerType kind, ClientMaker maker);
// Null when the kind has not registered.
const ClientMaker *clientMakerFor(MusicServerType kind);

struct ClientKindRegistration
{
    ClientKindRegistration(MusicServerType kind, ClientMaker maker) { registerClientKind(kind, std::move(maker)); }
};

class HttpInterceptor;

// The places of the kinds' interceptors in the shared server client's chain;
// the token refresh comes first and the error log last.
enum class InterceptorSlot { navidromeErrors = 2, subsonicReplies = 3, audioStation = 4, plexErrors = 5 };
using InterceptorMaker = std::function<std::shared_ptr<HttpInterceptor>()>;

// Registered like the clients, at static initialisation:
//   static const InterceptorRegistration registration(InterceptorSlot::subsonicReplies,
//       [] { return std::make_shared<SubsonicResponseInterceptor>(); });
void registerServerInterceptor(InterceptorSlot slot, InterceptorMaker maker);
// The registered interceptors, ordered by slot.
std::vector<std::shared_ptr<HttpInterceptor>> registeredServerInterceptors();

struct InterceptorRegistration
{
    InterceptorRegistration(InterceptorSlot slot, InterceptorMaker maker)
    {
        registerServerInterceptor(slot, std::move(maker));
    }
};
