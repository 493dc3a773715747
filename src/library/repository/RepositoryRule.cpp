/*
 * Decides whether an operation goes to the server or the library database, and writes the log
 * lines for failed server calls and stopped paging loops.
 */
#include "library/repository/RepositoryRule.h"

#include "servers/MusicServerClient.h"
#include "servers/http/MSError.h"

using namespace Qt::StringLiterals;

bool shouldAskServer(const MusicServerClient& client, bool force)
{
    return force || client.server().directMode;
}

void logServerFailure(const QString& prefix, const std::exception& error)
{
    logError(prefix + errorText(error));
}

void logServerFailure(const QString& prefix, std::exception_ptr error)
{
    // Rethrowing is how the stored exception's type is found. The pointer must not be null, which
    // std::rethrow_exception does not allow.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        logServerFailure(prefix, failure);
    } catch (...) {
        logError(prefix + u"unknown error"_s);
    }
}

namespace repository_detail {
void logPagingStop(const QString& why, int page)
{
    logWarning(u"paging stopped at page %1: "_s.arg(page) + why);
}
} // namespace repository_detail
