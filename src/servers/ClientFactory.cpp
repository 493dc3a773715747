/*
 * Keeps two tables filled by registration, one from server kind to client maker and one from slot
 * to interceptor maker, and answers lookups from them.
 */
#include "servers/ClientFactory.h"

#include "servers/http/HttpInterceptor.h"

#include <map>

namespace {

// A function-local table: registrations run during static initialisation, in
// an order between files that nothing fixes.
std::map<MusicServerType, ClientMaker> &makers()
{
    static std::map<MusicServerType, ClientMaker> table;
    return table;
}

} // namespace

void registerClientKind(MusicServerType kind, ClientMaker maker)
{
    // A second registration of the same kind replaces the first.
    makers()[kind] = std::move(maker);
}

// The pointer aims into the table; map entries stay put when other kinds are added.
const ClientMaker *clientMakerFor(MusicServerType kind)
{
    const auto it = makers().find(kind);
    return it == makers().end() ? nullptr : &it->second;
}

namespace {

std::map<InterceptorSlot, InterceptorMaker> &interceptorMakers()
{
    static std::map<InterceptorSlot, InterceptorMaker> table;
    return table;
}

} // namespace

void registerServerInterceptor(InterceptorSlot slot, InterceptorMaker maker)
{
    interceptorMakers()[slot] = std::move(maker);
}

std::vector<std::shared_ptr<HttpInterceptor>> registeredServerInterceptors()
{
    std::vector<std::shared_ptr<HttpInterceptor>> chain;
    // The map iterates in key order, so slot numbers, not registration order, decide the chain.
    for (const auto &[slot, maker] : interceptorMakers()) {
        if (auto interceptor = maker())
            chain.push_back(std::move(interceptor));
    }
    return chain;
}
