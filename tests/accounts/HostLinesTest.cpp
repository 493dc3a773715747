// The host lines of one server over the login flow's real registry and
// preferences file, with a Subsonic client that is never reached.

#include "accounts/HostLines.h"
#include "accounts/LoginHarness.h"
#include "accounts/ServerManagement.h"
#include "servers/MusicServerClient.h"

#include "support/TestTask.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class HostLinesTest : public testing::Test
{
protected:
    HostLinesTest()
        : harness(true)
    {
        management = std::make_unique<ServerManagement>(ServerManagementServices(harness.services));
        server = std::make_shared<ServerConfig>(MusicServerType::subsonic,
            QList<HostInfo> { HostInfo { u"http://127.0.0.1:9/"_s, false },
                HostInfo { u"http://127.0.0.1:10/"_s, true }, HostInfo { u"http://127.0.0.1:11/"_s, true } },
            QList<ServerCredential> { ServerCredential(u"alice"_s, u"pw"_s) }, u"s1"_s);
        server->setClient(harness.music.clientForServer(*server));
        harness.registry().registerServer(server, true);
        model.setManagement(management.get());
        model.setServerId(u"s1"_s);
    }

    QStringList column(const char* role) const
    {
        QStringList values;
        ListModelBase* rows = model.rows();
        for (int i = 0; i < rows->rowCount(); ++i)
            values.append(rows->data(rows->index(i), rows->roleNames().key(role)).toString());
        return values;
    }
    QStringList serverLines() const
    {
        QStringList urls;
        for (const HostInfo& line : server->hosts)
            urls.append(line.url);
        return urls;
    }

    LoginHarness harness;
    std::unique_ptr<ServerManagement> management;
    std::shared_ptr<ServerConfig> server;
    HostLinesModel model;
};

} // namespace

TEST_F(HostLinesTest, TheFirstLineIsTheMainOneWhateverTheOrderAndTheLineInUseStaysInUse)
{
    EXPECT_EQ(column("label"), (QStringList { u"Main network"_s, u"Backup network 1"_s, u"Backup network 2"_s }));
    EXPECT_EQ(column("inUse"), (QStringList { u"true"_s, u"false"_s, u"false"_s }));
    model.moveHostLine(2, 0);
    EXPECT_EQ(serverLines(),
        (QStringList { u"http://127.0.0.1:11/"_s, u"http://127.0.0.1:9/"_s, u"http://127.0.0.1:10/"_s }));
    EXPECT_EQ(column("label").first(), u"Main network"_s);
    EXPECT_EQ(server->client()->currentBaseUrl(), u"http://127.0.0.1:9/"_s);
    EXPECT_EQ(server->client()->currentHostIndex, 1);
    EXPECT_EQ(column("inUse"), (QStringList { u"false"_s, u"true"_s, u"false"_s }));

    // A line that does not answer is not switched to, and nothing moves.
    EXPECT_FALSE(runTask(model.switchNow(u"http://127.0.0.1:10/"_s)));
    EXPECT_EQ(server->client()->currentBaseUrl(), u"http://127.0.0.1:9/"_s);
    EXPECT_EQ(serverLines().first(), u"http://127.0.0.1:11/"_s);
    // Tapping the line in use does nothing.
    EXPECT_FALSE(runTask(model.switchNow(u"http://127.0.0.1:9/"_s)));
}

TEST_F(HostLinesTest, OnlyEnteredLinesOtherThanTheOneInUseAreDeleted)
{
    server->client()->currentHostIndex = 2;
    EXPECT_FALSE(model.deleteHostLine(u"http://127.0.0.1:11/"_s)) << "in use";
    EXPECT_FALSE(model.deleteHostLine(u"http://127.0.0.1:9/"_s)) << "found, not entered";
    EXPECT_TRUE(model.deleteHostLine(u"http://127.0.0.1:10/"_s));
    EXPECT_EQ(serverLines(), (QStringList { u"http://127.0.0.1:9/"_s, u"http://127.0.0.1:11/"_s }));
    EXPECT_EQ(server->client()->currentBaseUrl(), u"http://127.0.0.1:11/"_s);
    EXPECT_EQ(model.rows()->rowCount(), 2);
}

TEST_F(HostLinesTest, TypedLinesAreAddedAndEditedInTheirStoredForm)
{
    model.saveHostLine({}, u"192.168.1.9:4533"_s);
    EXPECT_EQ(serverLines().last(), u"http://192.168.1.9:4533/"_s);
    model.saveHostLine({}, u"https://music.example.org/"_s);
    EXPECT_EQ(serverLines().last(), u"https://music.example.org/"_s);
    // The same address again adds nothing.
    EXPECT_FALSE(model.addHostLine(u"https://music.example.org/"_s));
    EXPECT_TRUE(model.editHostLine(u"http://192.168.1.9:4533/"_s, u"http://192.168.1.10:4533/"_s));
    EXPECT_TRUE(serverLines().contains(u"http://192.168.1.10:4533/"_s));
    // The row keeps its first address as its key.
    EXPECT_TRUE(column("key").contains(u"http://192.168.1.9:4533/"_s));
    EXPECT_TRUE(column("url").contains(u"http://192.168.1.10:4533/"_s));
}

TEST_F(HostLinesTest, AReorderThatMovesTheLineInUseToOrFromTheTopTellsTheLineChange)
{
    QList<bool> events;
    harness.registry().onLineChanged = [&events](const LineChangedEvent& e) { events.append(e.onMainLine); };
    // The line in use (:9) leaves the top.
    model.moveHostLine(0, 2);
    EXPECT_EQ(events, (QList<bool> { false }));
    EXPECT_EQ(server->client()->currentHostIndex, 2);
    // Two backup lines change places: the line in use stays a backup.
    model.moveHostLine(0, 1);
    EXPECT_EQ(events, (QList<bool> { false }));
    // Back on top.
    model.moveHostLine(2, 0);
    EXPECT_EQ(events, (QList<bool> { false, true }));
    EXPECT_EQ(server->client()->currentBaseUrl(), u"http://127.0.0.1:9/"_s);
    EXPECT_EQ(server->client()->currentHostIndex, 0);
}

TEST_F(HostLinesTest, OnlyAPlainHttpLineToAnAddressOutsideTheOwnNetworkIsWarnedAbout)
{
    struct Case
    {
        QString address;
        bool warned;
    };
    for (const Case& c : { Case { u"http://127.0.0.1:4533/"_s, false }, Case { u"http://localhost/"_s, false },
             Case { u"http://[::1]:80/"_s, false }, Case { u"http://192.168.1.9:4533/"_s, false },
             Case { u"http://10.1.2.3/"_s, false }, Case { u"http://172.20.0.5/"_s, false },
             Case { u"http://172.32.0.5/"_s, true }, Case { u"http://nas:4040/"_s, false },
             Case { u"http://nas.local/"_s, false }, Case { u"nas.example.org:4533"_s, true },
             Case { u"http://music.example.org/"_s, true }, Case { u"http://8.8.8.8/"_s, true },
             Case { u"https://music.example.org/"_s, false }, Case { u""_s, false } })
        EXPECT_EQ(model.sendsInClear(c.address), c.warned) << c.address.toStdString();
    model.saveHostLine({}, u"http://music.example.org/"_s);
    EXPECT_EQ(column("clearText"), (QStringList { u"false"_s, u"false"_s, u"false"_s, u"true"_s }));
    // The stored form is unchanged by the warning.
    EXPECT_EQ(serverLines().last(), u"http://music.example.org/"_s);
}
