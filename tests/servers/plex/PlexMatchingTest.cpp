/*
 * Drives the metadata matching calls of a Plex client against prepared HTTP answers and checks the
 * parsed results, the errors and the number of requests. Each test connects its own harness and
 * registers answers before it runs a task. Answers registered for one path are used in turn, so
 * their order decides which call sees which.
 */
#include "PlexHarness.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString agentsPath = u"/system/agents/com.plexapp.agents.none/config/8"_s;

// Casting to a reference makes a client without matching support throw std::bad_cast here, instead
// of handing a null pointer to the test.
MetadataMatcher& matcher(PlexHarness& h)
{
    return dynamic_cast<MetadataMatcher&>(*h.client);
}

} // namespace

TEST(PlexMatching, AgentsLeaveOutTheFileAgentsAndAreAskedOnce)
{
    PlexHarness h;
    h.connect();
    h.media.on("GET", agentsPath, PlexHarness::answer(u"agents.xml"_s));

    const QList<PlexAgent> agents = runTask(matcher(h).listAgents());
    ASSERT_EQ(agents.size(), 1);
    EXPECT_EQ(agents.first().identifier, u"com.plexapp.agents.lastfm"_s);
    EXPECT_EQ(agents.first().name, u"Last.fm"_s);
    const RecordedRequest request = h.onlyMediaRequest();
    EXPECT_EQ(PlexHarness::queryPairs(request), QStringList { u"X-Plex-Token="_s + PlexHarness::serverToken });
    // The token travels in the query alone.
    EXPECT_FALSE(request.headers.contains("x-plex-token"));
    EXPECT_FALSE(request.headers.contains("x-plex-client-identifier"));

    // This second answer must stay unused: the list is kept after the first call, which the
    // request count of 1 proves.
    h.media.on("GET", agentsPath,
        xmlAnswer(R"(<?xml version="1.0"?><MediaContainer><Agent identifier="x"/></MediaContainer>)"));
    EXPECT_EQ(runTask(matcher(h).listAgents()).size(), 1);
    EXPECT_EQ(h.media.requests().size(), 1);
}

TEST(PlexMatching, AFailedAgentsRequestIsAskedAgain)
{
    PlexHarness h;
    h.connect();
    // The 500 goes to the first call. A failure must not be kept as the result, so the second call
    // sends its own request.
    h.media.on("GET", agentsPath, PlexHarness::answer(u"error-page.html"_s, 500));
    h.media.on("GET", agentsPath, PlexHarness::answer(u"agents.xml"_s));
    EXPECT_THROW(runTask(matcher(h).listAgents()), HttpError);
    EXPECT_EQ(runTask(matcher(h).listAgents()).size(), 1);
    EXPECT_EQ(h.media.requests().size(), 2);
}

TEST(PlexMatching, MatchesKeepAnswerOrderAndScoreZeroWhenAbsent)
{
    PlexHarness h;
    h.connect();
    const QString path = u"/library/metadata/99/matches"_s;
    h.media.on("GET", path, PlexHarness::answer(u"matches.xml"_s));
    h.media.on("GET", path,
        xmlAnswer(R"(<?xml version="1.0"?><MediaContainer><SearchResult guid="g" score="high"/></MediaContainer>)"));

    const QList<PlexMatch> matches = runTask(matcher(h).listMatches(u"com.plexapp.agents.lastfm"_s, u"99"_s));
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches.at(0).name, u"Jay Chou"_s);
    // The match without a score stays ahead of the one with 71, so the list is not sorted by
    // score.
    EXPECT_EQ(matches.at(0).score, 0);
    EXPECT_EQ(matches.at(1).guid, u"com.plexapp.agents.lastfm://Jay?lang=en"_s);
    EXPECT_EQ(matches.at(1).score, 71);

    try {
        runTask(matcher(h).listMatches(u"a"_s, u"99"_s));
        ADD_FAILURE() << "a score that is not a number must fail";
    } catch (const HttpError& error) {
        EXPECT_TRUE(error.is(MSExceptionType::responseParseError));
    }
}

TEST(PlexMatching, AMatchIsAppliedOnlyOnStatus200)
{
    PlexHarness h;
    h.connect();
    const QString path = u"/library/metadata/99/match"_s;
    h.media.on("PUT", path, xmlAnswer(""));
    h.media.on("PUT", path, ReplayAnswer { 204, {}, {} });
    h.media.on("PUT", path, PlexHarness::answer(u"error-page.html"_s, 400));
    EXPECT_TRUE(runTask(matcher(h).matchMetadata(u"g"_s, u"99"_s, u"n"_s)));
    // 204 raises no error, yet it does not count as applied; 400 throws.
    EXPECT_FALSE(runTask(matcher(h).matchMetadata(u"g"_s, u"99"_s, u"n"_s)));
    EXPECT_THROW(runTask(matcher(h).matchMetadata(u"g"_s, u"99"_s, u"n"_s)), HttpError);
}
