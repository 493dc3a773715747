// The data-transfer page's model: one device sends its server to a receiver on
// 127.0.0.1, and a second device's page shows what arrived and imports it into
// its own registry, preferences file and credential store.

#include "accounts/Accounts.h"
#include "accounts/DataTransferModel.h"
#include "accounts/LoginHarness.h"
#include "accounts/ServerManagement.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Router.h"

#include "support/TestTask.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One device: its registry over a real preferences file, an in-memory
// credential store and a panel whose questions the test answers.
struct Device
{
    // The lambda below and the management object keep pointers into this Device, so it must stay
    // where it was made and not be copied or moved.
    explicit Device(bool withServer)
        : harness(withServer)
    {
        // Stands in for the link from saved settings to the event bus. Each device has a bus of
        // its own, so events of the sender never count for the importing one.
        harness.settings.onMusicServerSaved = [this] { harness.bus.fire(MusicServerSavedEvent {}); };
        management = std::make_unique<ServerManagement>(ServerManagementServices(harness.services, &panel));
    }

    std::shared_ptr<ServerConfig> addServer(const QString& id, const QString& host, bool current = true)
    {
        // One host and one credential are enough for a transfer. The password is the text looked
        // for later in the registry, the preferences file and the credential store.
        auto server
            = std::make_shared<ServerConfig>(MusicServerType::subsonic, QList<HostInfo> { HostInfo { host, true } },
                QList<ServerCredential> { ServerCredential(u"alice"_s, u"s3cr3t!"_s) }, id);
        server->nickname = u"Attic"_s;
        harness.registry().registerServer(server, current);
        return server;
    }

    std::unique_ptr<DataTransferModel> page(const DataTransferRoute& route)
    {
        auto model = std::make_unique<DataTransferModel>();
        // Given before the route, so the model already has its device's registry and panel when
        // the route tells it what to show.
        model->setManagement(management.get());
        model->setRoute(route);
        return model;
    }

    QString preferencesText() const
    {
        QFile file(harness.dir.filePath(u"preferences.ini"_s));
        // Reads the file anew on each call. A file that can't be opened gives an empty text, so a
        // check that something is absent needs a second one that something is present.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    LoginHarness harness;
    OverlayPanelViewModel panel;
    // Declared last and so destroyed first, while the harness and the panel it was built on still
    // exist.
    std::unique_ptr<ServerManagement> management;
};

QString payloadOf(const QJsonArray& servers, const QJsonObject& customApi = {})
{
    QJsonObject payload { { u"servers"_s, servers } };
    // An empty object is left out altogether: servers alone give {"servers":[...]} with no
    // customApi key.
    if (!customApi.isEmpty())
        payload.insert(u"customApi"_s, customApi);
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

QJsonObject serverRecord(const QString& id, const QString& host)
{
    // Built through ServerConfig's own JSON, so the record has the shape that a sending device
    // writes.
    ServerConfig server(
        MusicServerType::subsonic, { HostInfo { host, true } }, { ServerCredential(u"bob"_s, u"hunter2"_s) }, id);
    return server.toJson(true).toJsonObject();
}

// Loopback addresses are transfer targets while this lives, as in the program tests.
struct LoopbackTransfers
{
    LoopbackTransfers() { qputenv("TOLVANE_TRANSFER_ADDRESS", "127.0.0.1"); }
    ~LoopbackTransfers() { qunsetenv("TOLVANE_TRANSFER_ADDRESS"); }
    // A copy going out of scope would unset the variable while the first one still needs it.
    Q_DISABLE_COPY_MOVE(LoopbackTransfers)
};

} // namespace

// Runs the whole path between two devices in one process: tick and send, compare the check and
// accept, then show the arrived text on the second device, import it, and look at what its
// registry, file, credential store and reload events hold.
TEST(DataTransferPage, ASentServerArrivesWithItsCredentialAndIsImportedAsTheCurrentOne)
{
    const LoopbackTransfers loopback;
    Device sender(true);
    sender.addServer(u"s1"_s, u"http://127.0.0.1:4040/"_s);
    // Declared before the receiver, whose callback writes to it by reference.
    QStringList arrived;
    TransferReceiver receiver(
        ownTransferDeviceInfo(), QHostAddress::LocalHost, [&arrived](const QString& text) { arrived.append(text); });
    ASSERT_TRUE(receiver.start());

    auto send
        = sender.page({ .targetUrl = receiver.receiverUrlText(), .targetName = u"CalmHeron"_s, .isSender = true });
    // Shortens the pause between the sender's polls, so the accepted transfer is noticed quickly.
    send->client()->pollInterval = 20ms;
    // The address shown is host and port; the rest of the receiver's URL, with the key, is left
    // out.
    EXPECT_EQ(send->targetAddress(), u"127.0.0.1:"_s + QString::number(receiver.port()));
    EXPECT_TRUE(send->showsCustomApiRow());
    EXPECT_FALSE(send->canSendOrSave()) << "nothing ticked";
    send->tick(u"s1"_s, true);
    EXPECT_TRUE(send->canSendOrSave());
    EXPECT_EQ(send->actionText(), u"Send to CalmHeron"_s);

    // While the sender waits, its row says so and is disabled; the receiver accepts.
    QString waitingText;
    bool enabledWhileWaiting = true;
    QString senderCheck;
    // Connected before the send starts, since runTask does not return until the transfer is over
    // and the acceptance has to happen during it.
    QObject::connect(&receiver, &TransferReceiver::changed, &receiver, [&] {
        // The signal also comes for other changes of the receiver, when there is nothing to
        // accept.
        if (!receiver.hasPending())
            return;
        // Read before accepting, while the sender is still waiting.
        waitingText = send->actionText();
        enabledWhileWaiting = send->canSendOrSave();
        senderCheck = send->check();
        // Both ends must show the same check, six characters long, for the user to compare.
        EXPECT_EQ(senderCheck, receiver.pendingCheck());
        receiver.acceptTransfer();
    });
    EXPECT_TRUE(runTask(send->sendTransferData()));
    EXPECT_EQ(waitingText, u"Waiting for CalmHeron to receive..."_s);
    EXPECT_FALSE(enabledWhileWaiting);
    EXPECT_EQ(senderCheck.size(), 6);
    EXPECT_EQ(send->actionText(), u"Send to CalmHeron"_s);
    ASSERT_EQ(arrived.size(), 1);

    // The second device: it has a library of its own and plays from it.
    Device other(true);
    // Registered as the current server, so the import has to take that place from it.
    other.addServer(u"mine"_s, u"http://127.0.0.1:4533/"_s);
    auto save = other.page({ .isSender = false, .payload = arrived.first() });
    ASSERT_EQ(save->servers()->rowCount(), 1);
    EXPECT_FALSE(save->showsCustomApiRow());
    const QModelIndex row = save->servers()->index(0);
    // Roles are found by name, as QML does it; the numbers behind them may change.
    const QHash<int, QByteArray> roles = save->servers()->roleNames();
    EXPECT_EQ(save->servers()->data(row, roles.key("hosts")).toString(), u"http://127.0.0.1:4040/"_s);
    EXPECT_EQ(save->servers()->data(row, roles.key("name")).toString(), u"Attic"_s);
    // The id "s1" is new to this registry, which holds "mine".
    EXPECT_FALSE(save->servers()->data(row, roles.key("known")).toBool());
    EXPECT_FALSE(save->canSendOrSave());
    save->tick(u"s1"_s, true);
    ASSERT_TRUE(save->canSendOrSave());
    // The result is the number of servers imported.
    EXPECT_EQ(runTask(save->saveReceivedData()), 1);

    MusicServerSettings& registry = other.harness.registry();
    EXPECT_EQ(registry.servers().size(), 2);
    EXPECT_EQ(registry.currentServerId, u"s1"_s);
    ASSERT_TRUE(registry.currentServer()->hasClient());
    EXPECT_EQ(registry.currentServer()->activeCredential()->password, u"s3cr3t!"_s);
    // The current server changed from "mine" to "s1", so playback from the old one is cleared
    // once.
    EXPECT_EQ(other.harness.servers.playbackCleared, 1);
    EXPECT_FALSE(other.harness.presence.showConnectPage());
    // The secret went to the credential store, not into the file.
    runTask(other.harness.settings.saveMusicServerSettingsConfirmed());
    // The next line rules out an unread file: it has to contain the new address, so the missing
    // password means something.
    EXPECT_FALSE(other.preferencesText().contains(u"s3cr3t!"_s));
    EXPECT_TRUE(other.preferencesText().contains(u"127.0.0.1:4040"_s));
    EXPECT_TRUE(other.harness.credentials.entries().values().contains(u"s3cr3t!"_s));
    // The library reloads: cleared at once, reloaded 200 ms later.
    QCoreApplication::processEvents();
    ASSERT_EQ(other.harness.reloadEvents.size(), 1);
    EXPECT_FALSE(other.harness.reloadEvents.at(0).reloadOnly);
    // The harness's scheduler is moved on by hand, so the 200 ms cost no real time.
    other.harness.scheduler.advance(200);
    QCoreApplication::processEvents();
    ASSERT_EQ(other.harness.reloadEvents.size(), 2);
    EXPECT_TRUE(other.harness.reloadEvents.at(1).reloadOnly);
}

TEST(DataTransferPage, ATargetOutsideTheLocalRangesCannotBeSentTo)
{
    Device sender(true);
    sender.addServer(u"s1"_s, u"http://127.0.0.1:4040/"_s);
    const QString secret = u"#k=AAAAAAAAAAAAAAAAAAAAAA"_s;
    // Each address breaks a rule: a public host, loopback without the variable set, https in place
    // of http, and no port.
    for (const QString& url : { u"http://8.8.8.8:4000/"_s + secret, u"http://127.0.0.1:4000/"_s + secret,
             u"https://192.168.1.2:4000/"_s + secret, u"http://192.168.1.2/"_s + secret }) {
        auto send = sender.page({ .targetUrl = url, .isSender = true });
        // With a server ticked, the target is what keeps the send from being possible.
        send->tick(u"s1"_s, true);
        EXPECT_TRUE(send->targetAddress().isEmpty()) << url.toStdString();
        EXPECT_FALSE(send->canSendOrSave()) << url.toStdString();
    }
    // The counterpart with the same key: http, a local host and a port together are accepted.
    auto send = sender.page({ .targetUrl = u"http://192.168.1.2:4000/"_s + secret, .isSender = true });
    EXPECT_EQ(send->targetAddress(), u"192.168.1.2:4000"_s);
}

// Imports a record whose id is already taken, once with each answer to the question. Either way
// the received server becomes the current one.
TEST(DataTransferPage, AReceivedIdAlreadyHereIsReplacedOnlyWhenTheUserSaysSo)
{
    for (const bool replace : { false, true }) {
        Device device(true);
        device.addServer(u"s1"_s, u"http://127.0.0.1:4533/"_s);
        auto save = device.page({ .payload = payloadOf({ serverRecord(u"s1"_s, u"https://music.example.lan/"_s) }) });
        EXPECT_TRUE(
            save->servers()->data(save->servers()->index(0), save->servers()->roleNames().key("known")).toBool());
        save->tick(u"s1"_s, true);
        // Queued, so the answer is given after the signal that announced the question has
        // returned, not from inside it.
        QObject::connect(
            &device.panel, &OverlayPanelViewModel::changed, &device.panel,
            [&device, replace] { device.panel.completePanel(QVariant(replace)); }, Qt::QueuedConnection);
        EXPECT_EQ(runTask(save->saveReceivedData()), 1);
        MusicServerSettings& registry = device.harness.registry();
        // Replacing leaves one server; declining keeps the old one and adds the received one,
        // which makes two.
        EXPECT_EQ(registry.servers().size(), replace ? 1 : 2);
        EXPECT_EQ(registry.currentServer()->hosts.first().url, u"https://music.example.lan/"_s);
        // A replaced record keeps the id "s1", while one added beside it gets another id. The
        // comparison with !replace covers both cases.
        EXPECT_EQ(registry.currentServerId != u"s1"_s, !replace);
        // The old record stays as it was unless it was replaced.
        if (!replace) {
            EXPECT_EQ(registry.server(u"s1"_s)->hosts.first().url, u"http://127.0.0.1:4533/"_s);
        }
    }
}

TEST(DataTransferPage, APeersAddressesOfOtherSchemesAreLeftOut)
{
    // Of four entries the http one stays: the file and javascript addresses and the bare number
    // are dropped. The custom addresses are judged one by one, so a bad cover address doesn't take
    // the lyric address with it.
    const QString text
        = payloadOf({ serverRecord(u"a"_s, u"http://10.0.0.5:4533/"_s), serverRecord(u"b"_s, u"file:///etc/passwd"_s),
                        serverRecord(u"c"_s, u"javascript:alert(1)"_s), QJsonValue(3) },
            { { u"lyricUrl"_s, u"https://lyrics.example/"_s }, { u"coverUrl"_s, u"file:///home/me/.ssh/id_rsa"_s } });
    const ReceivedPayload payload = readReceivedPayload(text);
    ASSERT_EQ(payload.servers.size(), 1);
    EXPECT_EQ(payload.servers.first()->id, u"a"_s);
    ASSERT_TRUE(payload.customApi);
    EXPECT_EQ(payload.customApi->lyricUrl, u"https://lyrics.example/"_s);
    EXPECT_FALSE(payload.customApi->coverUrl);

    // Only the custom interfaces: their row shows, no server row, and Save cannot be pressed.
    Device device(false);
    auto save = device.page({ .payload = u"{\"customApi\":{\"lyricUrl\":\"https://lyrics.example/\"}}"_s });
    EXPECT_TRUE(save->showsCustomApiRow());
    EXPECT_EQ(save->customApiAddresses(), u"https://lyrics.example/"_s);
    EXPECT_FALSE(save->hasServers());
    save->setCustomApiSwitch(true);
    EXPECT_FALSE(save->canSendOrSave());
    // Text that isn't JSON, an array at the top and an object with neither key each give an empty
    // page and no crash.
    for (const QString& broken : { u"not json"_s, u"[1,2]"_s, u"{}"_s }) {
        auto empty = device.page({ .payload = broken });
        EXPECT_FALSE(empty->hasServers());
        EXPECT_FALSE(empty->showsCustomApiRow());
    }
}

TEST(DataTransferPage, TheReceivePageGoingOnArrivalStillConfirmsTheSendAndTakesNoOther)
{
    const LoopbackTransfers loopback;
    // Held by pointer because the test destroys the page from inside one of its own signals.
    auto page = std::make_unique<ReceiveDataModel>();
    ASSERT_TRUE(page->serving());
    const auto target = parseTransferTarget(page->qrText(), true);
    ASSERT_TRUE(target);
    // Turns null if the receiver goes with its page, and the test relies on it outliving the page.
    QPointer<TransferReceiver> receiver = page->receiver();
    QObject::connect(page.get(), &ReceiveDataModel::changed, page.get(), [&page] {
        // reset() empties the pointer before it deletes the page, so a change signalled during the
        // destruction finds it null.
        if (page && page->pending())
            page->accept();
    });
    // As the page does: it replaces itself by the data page at once.
    QString arrived;
    // The text is copied before the page goes, because the reference may point into it. Nothing of
    // the page is touched after the reset.
    QObject::connect(page.get(), &ReceiveDataModel::received, page.get(), [&page, &arrived](const QString& text) {
        arrived = text;
        page.reset();
    });
    TransferClient sender(ownTransferDeviceInfo());
    sender.pollInterval = 20ms;
    // The sender learns of its success from a later answer, which the receiver must still give
    // although the page is gone.
    EXPECT_TRUE(runTask(sender.sendTransferData(*target, "{\"servers\":[]}")));
    EXPECT_EQ(arrived, u"{\"servers\":[]}"_s);
    ASSERT_FALSE(page);
    ASSERT_TRUE(receiver);
    // The receiver that lingers for that answer gives no new code.
    EXPECT_FALSE(runTask(sender.requestPairingCode(*target)));
    // Its page no longer exists, so the test ends the receiver here instead of waiting for it.
    delete receiver.data();
}

TEST(DataTransferPage, TheSidebarTakesOnlyAddressesWithAKeyAndRefusesThoseOutsideTheRanges)
{
    LoginHarness harness(true);
    Accounts accounts(harness.services);
    // False means that the text was not taken as a transfer address. A plain word and an address
    // without a key both get this answer, while one with a key is taken even when it is then
    // refused.
    EXPECT_FALSE(accounts.openTransferTarget(u"jazz"_s));
    EXPECT_FALSE(accounts.openTransferTarget(u"http://192.168.1.2:4000/"_s));
    // Taken, and refused: a public address, or a key of the wrong length.
    EXPECT_TRUE(accounts.openTransferTarget(u"http://8.8.8.8:4000/#k=AAAAAAAAAAAAAAAAAAAAAA"_s));
    EXPECT_TRUE(accounts.openTransferTarget(u"http://192.168.1.2:4000/#k=AAAA"_s));
}

// A receiver's address typed into the search box takes the place of the page
// the user was on: Back leads past the send page, not to a search of it.
TEST(DataTransferPage, AnAddressFromTheSearchBoxReplacesThePageByTheSendPage)
{
    const LoopbackTransfers loopback;
    ReceiveDataModel receiving;
    ASSERT_TRUE(receiving.serving());
    LoginHarness harness(true);
    Router router(
        harness.bus, [] { return false; }, [](const QString&) { return true; });
    // Set before Accounts is made from these services, so it navigates with this router.
    harness.services.router = &router;
    Accounts accounts(harness.services);
    ASSERT_TRUE(router.go(u"/"_s));
    ASSERT_TRUE(router.push(u"/search/jazz"_s));
    // Taken with the search page on top and compared later: the same depth means that page was
    // replaced, one more would mean it was covered.
    const int depth = router.depth();
    ASSERT_TRUE(accounts.openTransferTarget(receiving.qrText()));
    // The location may change after the call has returned, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation().startsWith(u"/data_transfer"_s); }));
    EXPECT_EQ(router.depth(), depth);
    EXPECT_TRUE(router.currentLocation().contains(u"isSender=true"_s)) << router.currentLocation().toStdString();

    // Typed on the first page, the send page goes over it, so that it has a
    // page to close to once the data is sent.
    ASSERT_TRUE(router.go(u"/"_s));
    ASSERT_TRUE(accounts.openTransferTarget(receiving.qrText()));
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation().startsWith(u"/data_transfer"_s); }));
    // Going to "/" leaves one page, so 2 means that the send page was put on top of it.
    EXPECT_EQ(router.depth(), 2);
    EXPECT_TRUE(router.canPop());
}

TEST(DataTransferPage, AServerWithoutHostLinesIsListedAndSavedUnderTheLoadingMark)
{
    // A kind that finds its own lines (QuickConnect, a Plex resource) may send none.
    ServerConfig hostless(MusicServerType::audioStation, {}, { ServerCredential(u"bob"_s, u"hunter2"_s) }, u"qc"_s);
    const QString text = payloadOf({ hostless.toJson(true).toJsonObject() });
    Device device(false);
    auto save = device.page({ .payload = text });
    ASSERT_EQ(save->servers()->rowCount(), 1);
    save->tick(u"qc"_s, true);

    // Collects each change of the loading mark. The list must be exactly true, then false: shown
    // once and taken away once.
    QList<bool> loading;
    Toasts& toasts = device.harness.toasts;
    QObject::connect(&toasts, &Toasts::loadingChanged, &toasts, [&] { loading.append(toasts.loadingVisible()); });
    EXPECT_EQ(runTask(save->saveReceivedData()), 1);
    EXPECT_EQ(device.harness.registry().currentServerId, u"qc"_s);
    EXPECT_EQ(loading, (QList<bool> { true, false }));
}

TEST(DataTransferPage, TheReceivePageTellsOfAJoiningDeviceAndOfAFailedReceipt)
{
    const LoopbackTransfers loopback;
    LoginHarness harness(false);
    ReceiveDataModel page;
    page.setToasts(&harness.toasts);
    // Not const, since the key in it is replaced further down.
    auto target = parseTransferTarget(page.qrText(), true);
    ASSERT_TRUE(target);
    TransferClient sender(ownTransferDeviceInfo());
    sender.pollInterval = 20ms;
    // The probe brings back no transfer state, as nothing was sent yet, but the contact alone is
    // enough for the message.
    EXPECT_FALSE(runTask(sender.probeTransferTarget(*target)).state);
    EXPECT_EQ(harness.toasts.textToast(), u"A new device has joined"_s);

    // Accepted, then a payload that does not open.
    QObject::connect(&page, &ReceiveDataModel::changed, &page, [&page] {
        if (page.pending())
            page.accept();
    });
    // A key other than the one in the page's code: the transfer is still announced and accepted,
    // and it fails when the payload is opened.
    target->secret = QByteArray(16, 'x');
    // The failure reaches both ends: the sender gets false and the receiving page shows one error
    // message.
    EXPECT_FALSE(runTask(sender.sendTransferData(*target, "{}")));
    ASSERT_EQ(harness.toasts.rowCount(), 1);
    EXPECT_EQ(harness.toasts.data(harness.toasts.index(0), Toasts::TextRole).toString(), u"Failed"_s);
    EXPECT_EQ(harness.toasts.data(harness.toasts.index(0), Toasts::KindRole).toInt(), int(ToastKind::error));
}
