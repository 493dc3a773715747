/*
 * Both hooks act only on requests whose extras carry the Subsonic type. A bad reply leaves
 * onResponse as the exception of the check, while onError rewrites the failure through its
 * reference and never supplies a substitute response.
 */
#include "servers/subsonic/SubsonicResponseInterceptor.h"

#include "servers/subsonic/SubsonicProtocol.h"
#include "servers/subsonic/SubsonicResponse.h"

using namespace Qt::StringLiterals;

namespace {

bool isSubsonic(const HttpRequest& request)
{
    return request.extras.type == u"subsonic";
}

} // namespace

QCoro::Task<void> SubsonicResponseInterceptor::onResponse(HttpResponse& response)
{
    if (isSubsonic(response.request))
        checkSubsonicReply(response);
    co_return;
}

QCoro::Task<std::optional<HttpResponse>> SubsonicResponseInterceptor::onError(HttpError& error)
{
    // An error that already carries info, like those the reply check throws, keeps its kind and
    // message.
    if (!isSubsonic(error.request()) || error.info())
        co_return std::nullopt;
    const std::optional<HttpResponse>& response = error.response();
    if (!response)
        co_return std::nullopt;
    // Tested before the page text, so the heading of an HTML 404 page does not replace "Not
    // found".
    if (response->statusCode == 404) {
        error = error.recognised(MSErrorInfo(MSExceptionType::notFound), u"Not found"_s);
        co_return std::nullopt;
    }
    if (const std::optional<QString> message = subsonic::htmlErrorMessage(response->body))
        error = error.recognised(MSErrorInfo(MSExceptionType::unknown), *message);
    co_return std::nullopt;
}
