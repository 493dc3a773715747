#include "PlaybackTestSupport.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/http/HttpBody.h"
#include "playback/StreamCaching.h"
#include "support/FakeStreamCacheQueue.h"
#include "support/TestTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An answer whose end is known only when the test says so, after its bytes
// have all been read: the order a network reply can report them in.
class LateEndBody : public HttpBodySource
{
public:
    explicit LateEndBody(QByteArray data)
        : m_data(std::move(data))
    {
    }
    QByteArray read(qint64 maxBytes) override
    {
        const QByteArray chunk = m_data.left(maxBytes);
        m_data.remove(0, chunk.size());
        return chunk;
    }
    bool atEnd() const override { return m_data.isEmpty() && m_ended; }
    QString errorString() const override { return m_broken; }
    void end() { m_ended = true; }
    void breakOff() { m_broken = u"cut"_s; }

private:
    QByteArray m_data;
    bool m_ended = false;
    QString m_broken;
};

struct Outcome
{
    bool ended;
    bool kept;
};

class StreamCachingEnd : public testing::TestWithParam<Outcome>
{
};

// The server lets the body go as soon as it sees the end; a whole body is
// kept even though nobody reads after the end was reported, a cut one never.
TEST_P(StreamCachingEnd, AWholeBodyLetGoAfterItsEndIsKept)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(u"song.mp3"_s);
    EventBus bus;
    QStringList cached;
    Subscription events = bus.on<SongCachedEvent>([&](const SongCachedEvent& e) { cached.append(e.songId); });
    FakeStreamCacheQueue queue;
    queue.path = path;
    queue.folder = folder.path();
    StreamCachingContext context;
    context.bus = &bus;
    context.queue = &queue;

    // Audio starts with binary bytes; a body of letters alone is a page.
    const QByteArray data = QByteArray("ID3\x04\x00", 5) + QByteArray(300000, 'x');
    std::shared_ptr<LateEndBody> upstream = makeBodySource<LateEndBody>(data);
    HttpHandler origin = [upstream, data](std::shared_ptr<HttpServerRequest>) -> QCoro::Task<HttpServerResponse> {
        HttpServerResponse answer;
        answer.headers = { { "Content-Length", QByteArray::number(data.size()) } };
        answer.stream = upstream;
        co_return answer;
    };
    HttpHandler handler = streamCachingStep(context, std::make_shared<CacheWriters>())(origin);
    auto request = std::make_shared<HttpServerRequest>();
    request->method = "GET";
    request->headers = { { savePathHeader, path.toUtf8().toPercentEncoding() }, { audioIdHeader, "s1" } };
    HttpServerResponse answer = runTask(handler(request));
    ASSERT_TRUE(answer.stream);
    EXPECT_EQ(answer.stream->read(1 << 20), data);
    EXPECT_FALSE(answer.stream->atEnd());

    if (GetParam().ended)
        upstream->end();
    else
        upstream->breakOff();
    answer.stream.reset();
    waitUntil([&] { return !cached.isEmpty(); }, std::chrono::milliseconds(500));

    EXPECT_EQ(QFile::exists(path), GetParam().kept);
    EXPECT_EQ(cached, GetParam().kept ? QStringList { u"s1"_s } : QStringList {});
    EXPECT_FALSE(QFile::exists(cachingMarkerOf(path)));
    if (GetParam().kept) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), data);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, StreamCachingEnd, testing::Values(Outcome { true, true }, Outcome { false, false }),
    [](const testing::TestParamInfo<Outcome>& info) { return info.param.ended ? "whole" : "cut"; });

} // namespace
