// The password change against a real Subsonic server: a password the server
// takes is stored and then reported, one it refuses and a line that does not
// answer each say so and leave the stored password as it was, and a
// credential store that cannot keep the new one leaves it in memory for the
// run, as every other secret is kept then.

#include "accounts/LoginHarness.h"
#include "accounts/ServerManagement.h"
#include "servers/MusicServerClient.h"

#include "support/SupysonicPeer.h"

#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString lastToast(const Toasts& toasts)
{
    const int rows = toasts.rowCount();
    return rows ? toasts.data(toasts.index(rows - 1), Toasts::TextRole).toString() : QString();
}

// A loopback port on which nothing listens.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

class ServerPasswordLive : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::optional<QUrl> address = supysonicPeerUrl();
        ASSERT_TRUE(address) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
        peerLine = address->toString() + u'/';
    }

    std::shared_ptr<ServerConfig> addServer(const QString& line)
    {
        auto server
            = std::make_shared<ServerConfig>(MusicServerType::subsonic, QList<HostInfo> { HostInfo { line, true } },
                QList<ServerCredential> { ServerCredential(u"alice"_s, u"stale-password"_s) }, u"peer"_s);
        server->directMode = true;
        server->setClient(harness.music.clientForServer(*server));
        harness.registry().registerServer(server, true);
        return server;
    }

    QByteArray preferencesText() const
    {
        QFile file(harness.dir.filePath(u"preferences.ini"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString storedSecret() const
    {
        for (auto it = harness.credentials.entries().cbegin(); it != harness.credentials.entries().cend(); ++it) {
            if (it.key().endsWith(u"/password"_s))
                return it.value();
        }
        return {};
    }

    QString peerLine;
    LoginHarness harness { true };
};

} // namespace

TEST_F(ServerPasswordLive, ATakenPasswordIsStoredBeforeItIsReportedAndARefusedOneChangesNothing)
{
    const auto server = addServer(peerLine);
    ServerManagement management(ServerManagementServices(harness.services));

    EXPECT_FALSE(runTask(management.saveLibraryPassword(u"peer"_s, u"not-it"_s)));
    EXPECT_EQ(lastToast(harness.toasts), u"Wrong password"_s);
    EXPECT_EQ(server->activeCredential()->password, u"stale-password"_s);

    // An empty field is tried as an empty password.
    EXPECT_FALSE(runTask(management.saveLibraryPassword(u"peer"_s, QString())));
    EXPECT_EQ(lastToast(harness.toasts), u"Wrong password"_s);

    ASSERT_TRUE(runTask(management.saveLibraryPassword(u"peer"_s, u"s3cr3t!"_s)));
    EXPECT_EQ(lastToast(harness.toasts), u"Save Success"_s);
    EXPECT_EQ(server->activeCredential()->password, u"s3cr3t!"_s);
    EXPECT_EQ(storedSecret(), u"s3cr3t!"_s);
    EXPECT_TRUE(preferencesText().contains("peer"));
    EXPECT_FALSE(preferencesText().contains("s3cr3t")) << preferencesText().toStdString();
}

TEST_F(ServerPasswordLive, ALineThatDoesNotAnswerIsToldApartFromAWrongPassword)
{
    const auto server = addServer(u"http://127.0.0.1:%1/"_s.arg(closedPort()));
    ServerManagement management(ServerManagementServices(harness.services));

    EXPECT_FALSE(runTask(management.saveLibraryPassword(u"peer"_s, u"s3cr3t!"_s)));
    EXPECT_EQ(lastToast(harness.toasts), u"Could not reach the server; the password is unchanged"_s);
    EXPECT_EQ(server->activeCredential()->password, u"stale-password"_s);
}

TEST_F(ServerPasswordLive, APasswordTheCredentialStoreCouldNotKeepIsUsedForThisRunAndSaidSo)
{
    const auto server = addServer(peerLine);
    ServerManagement management(ServerManagementServices(harness.services));
    harness.credentials.failWritesAfter(0);

    EXPECT_TRUE(runTask(management.saveLibraryPassword(u"peer"_s, u"s3cr3t!"_s)));
    EXPECT_EQ(lastToast(harness.toasts), u"No credential store took the new password: it is kept for this run only"_s);
    EXPECT_EQ(server->activeCredential()->password, u"s3cr3t!"_s);
    EXPECT_NE(storedSecret(), u"s3cr3t!"_s);
}
