#include "library/repository/RepositoryRule.h"

#include "core/AppServices.h"
#include "library/db/LibraryDatabase.h"
#include "servers/MSError.h"
#include "servers/MusicServerClient.h"

using namespace Qt::StringLiterals;

bool shouldAskServer(const MusicServerClient& client, bool force)
{
    return force || AppServices::currentServerDirectMode(client);
}

LibraryDatabase& repositoryDatabase()
{
    AppServices* services = AppServices::current();
    LibraryDatabase* database = services ? services->libraryDatabase() : nullptr;
    if (!database)
        throw DatabaseError(u"the library database is not open"_s);
    return *database;
}

void logServerFailure(const QString& prefix, const std::exception& error)
{
    logError(prefix + errorText(error));
}

void logServerFailure(const QString& prefix, std::exception_ptr error)
{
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
