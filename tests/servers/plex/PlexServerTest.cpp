/*
 * Checks four areas of the Plex client: mapping and printing of errors, reading of server
 * information, choice of a library section, and building of media URLs. The interceptor tests
 * build their HttpError by hand and contact no server. The others connect a PlexHarness, prepare
 * answers on its media server where a call needs them, and then compare the result with the
 * harness's config record and the requests received. What a test needs unset in that record it
 * resets after connecting and before the call.
 */
#include "PlexHarness.h"

#include "model/MSSection.h"
#include "model/MusicServerInfo.h"
#include "servers/plex/PlexErrorInterceptor.h"
#include "servers/plex/PlexRecords.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One failed answer and what the stage should make of it. With twoFactor set the error must change
// its type and message; prints is the number of console lines expected, 0 when the request is of
// another kind.
struct InterceptCase
{
    const char* name;
    QString kind;
    int status;
    QByteArray body;
    bool twoFactor;
    int prints;
};

class PlexErrorStage : public testing::TestWithParam<InterceptCase>
{
};

// Shared by the case that matches and by two that must not, which shows that the body alone does
// not decide.
const QByteArray twoFactorBody = testenv::readFixture(u"plex/signin-two-factor.xml"_s);

} // namespace

TEST_P(PlexErrorStage, MapsOnlyAPlexTwoFactorRefusal)
{
    const InterceptCase& c = GetParam();
    // The query carries a token so that the last loop can prove it stays out of the console.
    HttpRequest request("POST", QUrl(u"http://127.0.0.1:9/api/v2/users/signin?X-Plex-Token=secret"_s));
    request.extras.type = c.kind;
    HttpResponse response;
    response.statusCode = c.status;
    response.body = c.body;
    response.request = request;
    HttpError error(HttpErrorKind::badResponse, request, u"Http status error"_s, response);

    ConsoleCapture console;
    PlexErrorInterceptor stage;
    // The stage changes the error object in place and returns false in every case, also when it
    // has recognised the refusal.
    EXPECT_FALSE(runTask(stage.onError(error)));
    EXPECT_EQ(error.is(MSExceptionType::twoFactorRequired), c.twoFactor);
    if (c.twoFactor)
        EXPECT_EQ(error.message(), u"Please enter the verification code"_s);
    else
        EXPECT_EQ(error.message(), u"Http status error"_s);
    // The change of type and message must leave the HTTP status readable.
    EXPECT_EQ(error.statusCode(), c.status);
    // The printed line holds the method, the path and the status but not the query.
    EXPECT_EQ(
        console.count(u"Plex Error [POST] /api/v2/users/signin ["_s + QString::number(c.status) + u']'), c.prints);
    for (const QString& line : console.lines())
        EXPECT_FALSE(line.contains(u"secret"_s));
}

// The failing cases depart from TwoFactor in the content of the body, the status or the kind of
// request. A plex failure that is not recognised is still printed once; one of another kind is not
// printed at all.
INSTANTIATE_TEST_SUITE_P(Failures, PlexErrorStage,
    testing::Values(InterceptCase { "TwoFactor", u"plex"_s, 401, twoFactorBody, true, 1 },
        InterceptCase {
            "OtherCode", u"plex"_s, 401, testenv::readFixture(u"plex/signin-wrong-password.xml"_s), false, 1 },
        InterceptCase { "NotXml", u"plex"_s, 401, "<html>1029</html>", false, 1 },
        InterceptCase { "NotA401", u"plex"_s, 500, twoFactorBody, false, 1 },
        InterceptCase { "AnotherKind", u"emby"_s, 401, twoFactorBody, false, 0 }),
    [](const testing::TestParamInfo<InterceptCase>& info) { return std::string(info.param.name); });

TEST(PlexErrorStage, PrintsNullWithoutAnAnswer)
{
    HttpRequest request("GET", QUrl(u"http://127.0.0.1:9/library/sections"_s));
    request.extras.type = u"plex"_s;
    // No HttpResponse is passed, so there is no status to print and the brackets hold "null"
    // instead.
    HttpError error(HttpErrorKind::connectionError, request, u"Connection refused"_s);
    ConsoleCapture console;
    PlexErrorInterceptor stage;
    EXPECT_FALSE(runTask(stage.onError(error)));
    EXPECT_EQ(console.count(u"Plex Error [GET] /library/sections [null]"_s), 1);
    EXPECT_EQ(console.count(u"null"_s), 1);
}

TEST(PlexServerInfo, ReadsTheRootTheSectionsAndTheTrackCount)
{
    PlexHarness h;
    h.connect();
    // Known sections would be answered from the record, so both fields are cleared to make the
    // client ask for the sections and pick a key. It picks 3, which gives the path of the track
    // request below.
    h.config->sections.reset();
    h.config->selectedSectionKey.reset();
    h.media.on("GET", u"/"_s, PlexHarness::answer(u"server-root.xml"_s));
    h.media.on("GET", u"/library/sections"_s, PlexHarness::answer(u"sections.xml"_s));
    h.media.on("GET", u"/library/sections/3/all"_s, PlexHarness::answer(u"tracks-page.xml"_s));

    const MusicServerInfo info = runTask(h.client->getServerInfo());
    EXPECT_EQ(info.status, u"ok"_s);
    EXPECT_EQ(info.type, u"Plex Media Server"_s);
    EXPECT_EQ(info.serverVersion, u"1.40.1.8227-c0dd5a73e"_s);
    EXPECT_FALSE(info.version);
    ASSERT_TRUE(info.scanStatus);
    EXPECT_TRUE(info.scanStatus->scanning);
    // The track request asks for a single item, so 250 is a reported total and not a number of
    // items read.
    EXPECT_EQ(info.scanStatus->count, 250);
    EXPECT_EQ(info.scanStatus->folderCount, 0);
    ASSERT_TRUE(info.scanStatus->lastScan);
    EXPECT_EQ(info.scanStatus->lastScan->toSecsSinceEpoch(), 1700000100);
    ASSERT_TRUE(info.plexServerInfo);
    EXPECT_EQ(info.plexServerInfo->machineIdentifier, u"machine-home"_s);
    EXPECT_EQ(
        info.plexServerInfo->ownerFeatures, (QStringList { u"adaptive_bitrate"_s, u"lyrics"_s, u"music_videos"_s }));
    EXPECT_EQ(info.plexServerInfo->transcoderVideoBitrates.size(), 3);
    EXPECT_TRUE(info.plexServerInfo->requestParametersInCookie);
    EXPECT_FALSE(info.plexServerInfo->diagnostics); // "logs,..." is not "1"
    EXPECT_EQ(info.plexServerInfo->updatedAt.toSecsSinceEpoch(), 1700000000);
    ASSERT_TRUE(h.config->info);
    // The same information is returned and kept in the config record.
    EXPECT_EQ(h.config->info->plexServerInfo, info.plexServerInfo);
    const QString debug = info.plexServerInfo->debugText();
    EXPECT_TRUE(debug.startsWith(u"PlexServerInfo{allowCameraUpload: "_s)) << debug.toStdString();
    EXPECT_TRUE(debug.contains(u", machineIdentifier: machine-home, "_s)) << debug.toStdString();
    EXPECT_TRUE(debug.contains(u", ownerFeatures: [adaptive_bitrate, lyrics, music_videos], "_s))
        << debug.toStdString();
    EXPECT_TRUE(debug.contains(u", requestParametersInCookie: true, "_s)) << debug.toStdString();
    EXPECT_TRUE(debug.endsWith(u", voiceSearch: "_s + (info.plexServerInfo->voiceSearch ? u"true}"_s : u"false}"_s)));
    // Counts the name and value separators, so a field added to or dropped from the debug text
    // changes this number, as would a value that contains one itself.
    EXPECT_EQ(debug.count(u": "_s), 41);

    const QList<RecordedRequest> requests = h.media.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.at(0).path, u"/"_s);
    EXPECT_TRUE(requests.at(0).query.isEmpty());
    EXPECT_EQ(requests.at(1).path, u"/library/sections"_s);
    // A container size of 1 keeps the answer small, as just the total is wanted. The comparison
    // covers the order of the keys too.
    EXPECT_EQ(PlexHarness::queryPairs(requests.at(2)),
        (QStringList { u"type=10"_s, u"X-Plex-Container-Start=0"_s, u"X-Plex-Container-Size=1"_s }));
}

// The stored info may be replaced only after the whole sequence has worked. Here the root answer
// is good and a later step fails, so a client that stored the info early would lose "earlier".
TEST(PlexServerInfo, AFailedStepLeavesTheStoredInfo)
{
    PlexHarness h;
    h.connect();
    MusicServerInfo before;
    before.status = u"earlier"_s;
    h.config->info = before;
    h.media.on("GET", u"/"_s, PlexHarness::answer(u"server-root.xml"_s));
    h.media.on("GET", u"/library/sections"_s, PlexHarness::answer(u"error-page.html"_s, 500));
    EXPECT_THROW(runTask(h.client->getServerInfo()), HttpError);
    EXPECT_EQ(h.config->info->status, u"earlier"_s);
}

namespace {

// One sections answer with the selection before and after it. An empty optional means that nothing
// is selected; sections counts the music sections the call should return.
struct SectionCase
{
    const char* name;
    std::optional<QString> selectedBefore;
    QByteArray answer;
    std::optional<QString> selectedAfter;
    int sections;
};

class PlexSections : public testing::TestWithParam<SectionCase>
{
};

const QByteArray musicAndFilms = testenv::readFixture(u"plex/sections.xml"_s);
// Two music sections, so that a selection of 5 can survive although 3 comes first.
const QByteArray twoMusic = R"(<?xml version="1.0"?><MediaContainer>
<Directory key="3" type="artist" title="Music"/><Directory key="5" type="artist" title="More music"/>
<Directory key="1" type="movie" title="Films"/></MediaContainer>)";
const QByteArray filmsOnly
    = R"(<?xml version="1.0"?><MediaContainer><Directory key="1" type="movie"/></MediaContainer>)";

} // namespace

TEST_P(PlexSections, KeepsAChoiceTheServerStillOffers)
{
    PlexHarness h;
    h.connect();
    h.config->sections.reset();
    h.config->selectedSectionKey = GetParam().selectedBefore;
    h.media.on("GET", u"/library/sections"_s, xmlAnswer(GetParam().answer));

    const QList<MSSection> sections = runTask(h.plex().listLibraryViews());
    EXPECT_EQ(sections.size(), GetParam().sections);
    EXPECT_EQ(h.config->selectedSectionKey, GetParam().selectedAfter);
    // An answer without music leaves the record alone, so nothing is saved either.
    EXPECT_EQ(h.saves > 0, GetParam().sections > 0);
    for (const MSSection& section : sections)
        EXPECT_EQ(section.type, u"artist"_s);

    // Known sections are answered from the record.
    h.media.clearRequests();
    // After an answer without music there is nothing to reuse, so the second call asks again and
    // one request is counted.
    runTask(h.plex().listLibraryViews());
    EXPECT_EQ(h.media.requests().size(), GetParam().sections > 0 ? 0 : 1);
}

// GoneSelection holds 5 while the answer offers 3 as its music section, so the choice moves to 3.
// KeptSelection finds 5 in the answer and must not jump to the first section.
INSTANTIATE_TEST_SUITE_P(Answers, PlexSections,
    testing::Values(SectionCase { "NothingSelected", std::nullopt, musicAndFilms, u"3"_s, 1 },
        SectionCase { "GoneSelection", u"5"_s, musicAndFilms, u"3"_s, 1 },
        SectionCase { "KeptSelection", u"5"_s, twoMusic, u"5"_s, 2 },
        SectionCase { "NoMusicKeepsTheRecord", std::nullopt, filmsOnly, std::nullopt, 0 }),
    [](const testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

namespace {

// The query is taken fully encoded, so an escaped "&" or "=" inside a value cannot split it into
// more items.
QUrlQuery queryOf(const QString& url)
{
    return QUrlQuery(QUrl(url).query(QUrl::FullyEncoded));
}

} // namespace

TEST(PlexMediaUrls, TranscodeStreamQueryInOrder)
{
    PlexHarness h;
    h.connect();
    const QString url = h.client->streamUrl(u"42"_s, AudioFormat::aac, std::nullopt, AudioQuality::high);
    ASSERT_TRUE(url.startsWith(h.mediaUrl() + u"music/:/transcode/universal/start?"_s)) << url.toStdString();
    const QString rawQuery = url.mid(url.indexOf(u'?') + 1);
    // Compared as raw text, because the slashes of the path must arrive escaped:
    // /library/metadata/42 becomes %2Flibrary%2Fmetadata%2F42.
    EXPECT_TRUE(rawQuery.startsWith(u"path=%2Flibrary%2Fmetadata%2F42&directPlay=0&musicBitrate=320&session="_s))
        << rawQuery.toStdString();
    const auto items = queryOf(url).queryItems();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items.at(3).first, u"session"_s);
    EXPECT_TRUE(QRegularExpression(u"^[A-Za-z0-9]{16}$"_s).match(items.at(3).second).hasMatch());
    EXPECT_EQ(items.at(4), (std::pair<QString, QString> { u"X-Plex-Token"_s, PlexHarness::serverToken }));
    EXPECT_EQ(items.at(5), (std::pair<QString, QString> { u"X-Plex-Platform"_s, u"iOS"_s }));

    // Paired with the qualities by index: high gives 320 and higher 256, while unknown gets 192,
    // the same as standard.
    const QStringList rates { u"320"_s, u"256"_s, u"192"_s, u"128"_s, u"192"_s };
    const QList<AudioQuality> qualities { AudioQuality::high, AudioQuality::higher, AudioQuality::standard,
        AudioQuality::low, AudioQuality::unknown };
    for (int i = 0; i < qualities.size(); ++i)
        EXPECT_EQ(queryOf(h.client->streamUrl(u"1"_s, AudioFormat::mp3, std::nullopt, qualities.at(i)))
                      .queryItemValue(u"musicBitrate"_s),
            rates.at(i));
    // Equal arguments still give another URL, because the session value is made anew for each one.
    EXPECT_NE(h.client->streamUrl(u"42"_s, AudioFormat::aac, std::nullopt, AudioQuality::high), url);
}

TEST(PlexMediaUrls, OriginalStreamIsThePartFile)
{
    PlexHarness h;
    h.connect();
    // The source id holds more than the path: the part up to the first comma is used and
    // ",901,902" is dropped. Its leading slash goes too, as mediaUrl() already ends in one.
    EXPECT_EQ(h.client->streamUrl(
                  u"42"_s, AudioFormat::origin, u"/library/parts/77/file.flac,901,902"_s, AudioQuality::origin),
        h.mediaUrl() + u"library/parts/77/file.flac?X-Plex-Token=HOME-SERVER-TOKEN&X-Plex-Platform=MacOSX"_s);
    // Without a source id there is no file to point to, and the call throws at once instead of
    // returning an empty URL.
    EXPECT_THROW(h.client->streamUrl(u"42"_s, AudioFormat::origin, std::nullopt, AudioQuality::origin), HttpError);
}

TEST(PlexMediaUrls, CoverIsTheTranscodedImageOrOneEmptyText)
{
    PlexHarness h;
    h.connect();
    // A missing cover gives a list with one empty string, not an empty list, so callers can still
    // take the first element.
    EXPECT_EQ(h.client->coverUrls(u"1"_s, {}, {}, QString()), QStringList { QString() });
    const QStringList urls = h.client->coverUrls(u"1"_s, u"a"_s, u"b"_s, u"/library/metadata/100/thumb/169"_s);
    ASSERT_EQ(urls.size(), 1);
    EXPECT_TRUE(urls.first().startsWith(h.mediaUrl() + u"photo/:/transcode?"_s));
    const auto items = queryOf(urls.first()).queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items.at(0), (std::pair<QString, QString> { u"width"_s, u"600"_s }));
    EXPECT_EQ(items.at(3), (std::pair<QString, QString> { u"upscale"_s, u"1"_s }));
    // The inner image path carries its own token. It must be escaped as a value, or its "?" and
    // "=" would mix with the outer query; six items show that it stayed whole.
    EXPECT_EQ(items.at(4),
        (std::pair<QString, QString> {
            u"url"_s, u"/library/metadata/100/thumb/169?X-Plex-Token=HOME-SERVER-TOKEN"_s }));
    EXPECT_EQ(items.at(5), (std::pair<QString, QString> { u"X-Plex-Token"_s, PlexHarness::serverToken }));
}
