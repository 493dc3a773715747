#include "accounts/DeviceTransfer.h"
#include "covers/ImageCache.h"
#include "lyrics/LyricSources.h"
#include "lyrics/UpdateCheck.h"
#include "servers/http/HttpClient.h"

#include "support/StreamingOrigin.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
// Kernel socket buffers on loopback hold some megabytes beyond what a reader took.
constexpr qint64 bufferSlack = 48 * mebibyte;

struct CallerCase
{
    const char* name;
    qint64 limit; // the largest answer the caller accepts
    // Runs the caller against the origin and checks its own outcome.
    std::function<void(HttpClient&, const QUrl&)> run;
};

} // namespace

// An origin streaming a body far longer than any of these callers accepts: each
// gives up near its own limit, with its usual outcome, instead of reading the
// whole body first.
TEST(HttpCallerLimits, EachCallerStopsReadingAtItsOwnLimit)
{
    const CallerCase cases[] = {
        { "cover cache", 32 * mebibyte,
            [](HttpClient& http, const QUrl& url) {
                ImageCache cache(testenv::homeDir() + u"/limits-covers"_s, &http);
                EXPECT_THROW(runTask(cache.getFile(u"cover-key"_s, HttpRequest("GET", url))), HttpError);
                EXPECT_FALSE(cache.cachedFile(u"cover-key"_s));
            } },
        { "update manifest", 1 * mebibyte,
            [](HttpClient& http, const QUrl& url) { EXPECT_FALSE(runTask(fetchUpdateInfo(&http, url.toString()))); } },
        { "custom lyric interface", 4 * mebibyte,
            [](HttpClient& http, const QUrl& url) {
                CustomLyricsQuery query;
                query.url = url.toString();
                query.title = u"晴天"_s;
                EXPECT_TRUE(runTask(fetchCustomLyrics(http, query)).isEmpty());
            } },
        { "transfer sender's probe", 64 * 1024,
            [](HttpClient&, const QUrl& url) {
                TransferClient sender { TransferDeviceInfo {} };
                const TransferProbeResult probe = runTask(sender.probeTransferTarget(TransferTarget { url, {}, {} }));
                EXPECT_EQ(probe.state, DataTransferState::unsupported);
            } },
    };
    for (const CallerCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamingOrigin origin({ 200, "application/json", 256 * mebibyte, std::nullopt });
        HttpClient http;
        c.run(http, origin.url(u"/answer"_s));
        EXPECT_EQ(origin.requests(), 1);
        EXPECT_LT(origin.sent(), c.limit + bufferSlack);
    }
}
