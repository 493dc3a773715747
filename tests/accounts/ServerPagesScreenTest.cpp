// The server list, management, alias and password pages in the application
// frame: loaded with no QML warning, driven by mouse and key events, and
// photographed in both themes and languages.

#include "LoginHarness.h"

#include "accounts/Accounts.h"
#include "accounts/DeviceTransfer.h"
#include "accounts/QrScanner.h"
#include "core/Texts.h"
#include "library/repository/FakeLibraryClient.h"
#include "shell/AppViewModels.h"
#include "shell/QrCodeView.h"
#include "shell/Shell.h"

#include "support/FakeLinkOpener.h"
#include "support/FakeTvMode.h"
#include "support/QmlWindow.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString artifactsDir()
{
    return qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
}

class ServerPagesWindow : public qmltest::WindowProbe
{
public:
    ServerPagesWindow(AppLanguage language, bool dark, bool tv = false)
        : harness(true)
    {
        qmltest::registerTypesOnce();
        setCurrentLanguage(language);
        addServer(u"home"_s, MusicServerType::navidrome, u"Home NAS"_s, true);
        addServer(u"work"_s, MusicServerType::jellyfin, std::nullopt, false);
        Shell::Parts parts(tvForm);
        parts.links = &links;
        tvForm.on = tv;
        shell = std::make_unique<Shell>(std::move(parts));
        shell->theme()->apply(QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        shell->installOn(engine);
        // Servers are configured: the frame shows no connect page.
        shell->frame()->serverPresence()->setShowConnectPage(false);
        // As the program does: a save is announced on the bus.
        harness.settings.onMusicServerSaved = [this] { harness.bus.fire(MusicServerSavedEvent {}); };
        LoginServices login = harness.services;
        login.presence = shell->frame()->serverPresence();
        login.toasts = shell->toasts();
        login.router = shell->router();
        login.scheduler = &shell->scheduler();
        accounts = std::make_unique<Accounts>(ServerManagementServices(login, shell->frame()->overlayPanel()));
        accounts->installOn(engine);
        engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        window = qmltest::showRootWindow(engine, { 1000, 1000 }, true);
        settle();
    }
    ~ServerPagesWindow() { setCurrentLanguage(AppLanguage::english); }

    void addServer(const QString& id, MusicServerType kind, std::optional<QString> nickname, bool current)
    {
        auto server = std::make_shared<ServerConfig>(kind,
            QList<HostInfo> { HostInfo { u"http://music."_s + id + u".lan:4533/"_s, true } },
            QList<ServerCredential> { ServerCredential(u"alice"_s, u"pw"_s) }, id);
        server->nickname = nickname;
        MusicServerInfo info;
        info.serverVersion = u"0.52.5"_s;
        info.scanStatus = ScanStatus {};
        info.scanStatus->count = 12480;
        info.scanStatus->albumCount = 1024;
        info.scanStatus->artistCount = 311;
        info.scanStatus->playlistCount = 9;
        server->info = info;
        auto client = std::make_shared<FakeLibraryClient>(kind, id, false);
        client->connected = true;
        server->setClient(client);
        harness.registry().registerServer(server, current);
    }

    void settle(std::chrono::milliseconds time = 450ms) const { WindowProbe::settle(time); }
    void shoot(const QString& name)
    {
        settle();
        WindowProbe::shoot(artifactsDir(), name);
    }
    // A real press and release in the middle of the item.
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, box(item).center().toPoint());
        settle();
    }
    QQuickItem* page() const
    {
        QQuickItem* stack = find(u"pageStack"_s);
        return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
    }

    LoginHarness harness;
    // The window's form; declared first, it outlives the shell.
    FakeTvMode tvForm;
    // Declared before the shell, which uses it until it goes: the links it would open.
    FakeLinkOpener links;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Accounts> accounts;
    QQmlApplicationEngine engine;
};

using ServerScreens = qmltest::WarningsTest;

} // namespace

TEST_F(ServerScreens, EveryPageInBothThemesAndLanguages)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            ServerPagesWindow w(language, dark);
            ASSERT_TRUE(w.window);
            w.shell->router()->push(u"/settings/libraries"_s);
            w.settle();
            waitUntil([&] { return (w.page()->objectName()) == (u"libraryListPage"_s); }, 20s);
            ASSERT_EQ(w.page()->objectName(), u"libraryListPage"_s);
            const QList<QQuickItem*> rows = w.findAll(u"serverRow"_s);
            ASSERT_EQ(rows.size(), 2);
            EXPECT_TRUE(w.shown(u"usingBadge"_s));
            w.shoot(u"library-list-"_s + tag);

            // The second server's row opens its page.
            w.click(rows.at(1));
            ASSERT_EQ(w.page()->objectName(), u"libraryManagementPage"_s);
            EXPECT_TRUE(w.shown(u"useThisLibraryRow"_s));
            // The frame carries the kind's logo before the title.
            EXPECT_TRUE(w.shown(u"libraryKindLogo"_s));
            EXPECT_EQ(w.find(u"songsRow"_s)->property("value").toString(), u"12480"_s);
            w.shoot(u"library-management-"_s + tag);
            w.shell->router()->pushNamed(u"libraryNicknameSettings"_s, { { u"id"_s, u"work"_s } });
            w.settle();
            w.shoot(u"library-alias-"_s + tag);
            w.shell->router()->pop();
            w.shell->router()->pushNamed(u"libraryPasswordSettings"_s, { { u"id"_s, u"work"_s } });
            w.settle();
            w.shoot(u"library-password-"_s + tag);
            w.shell->router()->pop();
            w.settle();
            w.click(w.find(u"deleteLibraryRow"_s));
            w.shoot(u"library-delete-question-"_s + tag);
        }
    }
}

// The server pages write their actions once; the TV form shows them too.
TEST_F(ServerScreens, TheServerPagesKeepTheirActionsInTvMode)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        ServerPagesWindow w(language, true, true);
        ASSERT_TRUE(w.window);
        const QString tag = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
        const auto shownActions = [&w] {
            QStringList names;
            for (QQuickItem* item : w.findAll(u"tvPageActions"_s)) {
                for (QQuickItem* button : item->childItems()) {
                    if (button->isVisible() && button->objectName().startsWith(u"tvPageAction"_s))
                        names.append(button->property("text").toString());
                }
            }
            return names;
        };
        const bool zh = language == AppLanguage::chinese;
        w.shell->router()->push(u"/settings/libraries"_s);
        w.settle();
        EXPECT_EQ(shownActions(), QStringList { zh ? u"添加"_s : u"Add"_s });
        w.shoot(u"tv-library-list-"_s + tag);
        w.shell->router()->pushNamed(u"libraryNicknameSettings"_s, { { u"id"_s, u"work"_s } });
        w.settle();
        EXPECT_EQ(shownActions().size(), 1);
        w.shoot(u"tv-library-alias-"_s + tag);
        w.shell->router()->pop();
        w.shell->router()->pushNamed(u"librarySettings"_s, { { u"id"_s, u"home"_s } });
        w.settle();
        EXPECT_GE(shownActions().size(), 1);
        w.shoot(u"tv-library-management-"_s + tag);
    }
}

// Two servers of one kind without a nickname share a title; the line under it,
// their address and user, tells them apart.
TEST_F(ServerScreens, TwoServersOfOneKindAreToldApartByTheirAddress)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SCOPED_TRACE(tag.toStdString());
            ServerPagesWindow w(language, dark);
            w.addServer(u"den"_s, MusicServerType::jellyfin, std::nullopt, false);
            w.shell->router()->push(u"/settings/libraries"_s);
            w.settle();
            const QList<QQuickItem*> rows = w.findAll(u"serverRow"_s);
            ASSERT_EQ(rows.size(), 3);
            QStringList subtitles;
            for (QQuickItem* row : rows) {
                auto* title = row->findChild<QQuickItem*>(u"rowTitle"_s);
                auto* subtitle = row->findChild<QQuickItem*>(u"rowSubtitle"_s);
                ASSERT_TRUE(title && subtitle);
                EXPECT_TRUE(subtitle->isVisible());
                EXPECT_FALSE(subtitle->property("truncated").toBool());
                EXPECT_LE(w.box(title).bottom(), w.box(subtitle).top() + 0.5);
                EXPECT_TRUE(w.box(row).contains(w.box(subtitle)));
                subtitles.append(subtitle->property("text").toString());
            }
            EXPECT_EQ(rows.at(1)->property("title"), rows.at(2)->property("title"));
            EXPECT_EQ(subtitles.at(1), u"music.work.lan:4533 · alice"_s);
            EXPECT_EQ(subtitles.at(2), u"music.den.lan:4533 · alice"_s);
            w.shoot(u"library-list-same-kind-"_s + tag);
        }
    }
}

TEST_F(ServerScreens, ClicksAndKeysUseALibraryAndRenameIt)
{
    ServerPagesWindow w(AppLanguage::english, false);
    w.shell->router()->push(u"/settings/libraries"_s);
    w.settle();
    w.click(w.findAll(u"serverRow"_s).at(1));
    ASSERT_EQ(w.page()->objectName(), u"libraryManagementPage"_s);

    w.click(w.find(u"useThisLibraryRow"_s));
    EXPECT_EQ(w.harness.registry().currentServerId, u"work"_s);
    EXPECT_EQ(w.harness.servers.playbackCleared, 1);
    EXPECT_FALSE(w.shown(u"useThisLibraryRow"_s));
    // The question whether to go home; Cancel stays on the page.
    ASSERT_TRUE(w.shown(u"cancelButton"_s));
    w.click(w.find(u"cancelButton"_s));
    EXPECT_EQ(w.page()->objectName(), u"libraryManagementPage"_s);

    w.click(w.find(u"aliasRow"_s));
    ASSERT_EQ(w.page()->objectName(), u"libraryAliasPage"_s);
    for (const char c : QByteArray("Office"))
        QTest::keyClick(w.window, c);
    QTest::keyClick(w.window, Qt::Key_Return);
    w.settle();
    waitUntil([&] { return (w.harness.registry().server(u"work"_s)->nickname) == (u"Office"_s); }, 20s);
    EXPECT_EQ(w.harness.registry().server(u"work"_s)->nickname, u"Office"_s);
    EXPECT_EQ(w.page()->objectName(), u"libraryManagementPage"_s);
    EXPECT_EQ(w.find(u"aliasRow"_s)->property("value").toString(), u"Office"_s);

    // Direct mode of this page's server, switched by a click.
    w.click(w.find(u"directModeRow"_s));
    EXPECT_TRUE(w.harness.registry().server(u"work"_s)->directMode);
    EXPECT_FALSE(w.shown(u"syncNowRow"_s));
}

TEST_F(ServerScreens, TheReceivePageShowsAReadableCodeAndAsksWhenASenderWaits)
{
    qputenv("TOLVANE_TRANSFER_ADDRESS", "127.0.0.1");
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            ServerPagesWindow w(language, dark);
            w.shell->router()->push(u"/qrcode/services"_s);
            w.settle();
            waitUntil([&] { return (w.page()->objectName()) == (u"receiveDataPage"_s); }, 20s);
            ASSERT_EQ(w.page()->objectName(), u"receiveDataPage"_s);
            ASSERT_TRUE(w.shown(u"qrCode"_s));
            EXPECT_GE(w.box(w.find(u"qrSquare"_s)).width(), 200);
            w.shoot(u"receive-"_s + tag);
            const QString qrText = w.find(u"qrCode"_s)->property("text").toString();

            // The code on screen reads back as the address with its secret.
            QProcess zbar;
            zbar.start(u"zbarimg"_s, { u"--quiet"_s, u"--raw"_s, artifactsDir() + u"/receive-"_s + tag + u".png"_s });
            ASSERT_TRUE(zbar.waitForFinished(20000));
            EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), qrText);

            // Portrait puts the texts under the code; landscape beside it, in
            // the middle of the page's height.
            QQuickItem* texts = w.find(u"receiveTextBlock"_s);
            ASSERT_NE(texts, nullptr);
            EXPECT_GE(w.box(texts).top(), w.box(w.find(u"qrSquare"_s)).bottom());
            if (!dark) {
                w.window->resize(1400, 800);
                EXPECT_TRUE(
                    waitUntil([&] { return w.box(texts).left() >= w.box(w.find(u"qrSquare"_s)).right(); }, 20s));
                QQuickItem* scroller = texts->parentItem();
                while (scroller && !scroller->inherits("QQuickFlickable"))
                    scroller = scroller->parentItem();
                ASSERT_NE(scroller, nullptr);
                const QRectF body = w.box(scroller);
                EXPECT_TRUE(waitUntil([&] { return std::abs(w.box(texts).center().y() - body.center().y()) < 2; }, 20s))
                    << w.box(texts).center().y() << " " << body.center().y();
                w.shoot(u"receive-landscape-"_s + tag);
                w.window->resize(1000, 1000);
                EXPECT_TRUE(
                    waitUntil([&] { return w.box(texts).top() >= w.box(w.find(u"qrSquare"_s)).bottom(); }, 20s));
            }

            // A sender's poll raises the question over the code; its probe is told first.
            const auto target = parseTransferTarget(qrText, true);
            ASSERT_TRUE(target);
            TransferClient sender(TransferDeviceInfo { u"Tolvane"_s, u"1"_s, u"999999"_s, u"BraveOtter"_s });
            EXPECT_FALSE(runTask(sender.probeTransferTarget(*target)).state);
            w.settle();
            ASSERT_TRUE(w.shown(u"textToast"_s));
            EXPECT_EQ(w.shell->toasts()->textToast(),
                language == AppLanguage::chinese ? u"有新设备加入"_s : u"A new device has joined"_s);
            w.shoot(u"receive-joined-"_s + tag);
            const std::optional<QString> code = runTask(sender.requestPairingCode(*target));
            ASSERT_TRUE(code);
            EXPECT_EQ(runTask(sender.waitForTransferAcceptance(*target, *code, 0)), DataTransferState::reject);
            w.settle();
            waitUntil([&] { return bool(w.shown(u"consentOverlay"_s)); }, 20s);
            ASSERT_TRUE(w.shown(u"consentOverlay"_s));
            EXPECT_TRUE(w.find(u"consentText"_s)->property("text").toString().startsWith(u"BraveOtter"_s));
            w.shoot(u"receive-consent-"_s + tag);
            w.click(w.find(u"rejectButton"_s));
            EXPECT_FALSE(w.shown(u"consentOverlay"_s));

            // A sender whose page closes while it waits takes its question with it.
            auto* model = w.page()->property("model").value<ReceiveDataModel*>();
            ASSERT_NE(model, nullptr);
            model->receiver()->senderGoneGrace = 100ms;
            auto leaving = std::make_unique<TransferClient>(
                TransferDeviceInfo { u"Tolvane"_s, u"1"_s, u"999999"_s, u"QuietRiver"_s });
            const std::optional<QString> second = runTask(leaving->requestPairingCode(*target));
            ASSERT_TRUE(second);
            EXPECT_EQ(runTask(leaving->waitForTransferAcceptance(*target, *second, 0)), DataTransferState::reject);
            w.settle();
            ASSERT_TRUE(w.shown(u"consentOverlay"_s));
            leaving.reset();
            EXPECT_TRUE(waitUntil([&] { return !w.shown(u"consentOverlay"_s); }));
        }
    }
    qunsetenv("TOLVANE_TRANSFER_ADDRESS");
}

TEST_F(ServerScreens, TheDataTransferPageShowsTheTargetBeforeSendAndTheHostsBeforeSave)
{
    qputenv("TOLVANE_TRANSFER_ADDRESS", "127.0.0.1");
    const QString payload
        = uR"({"customApi":{"lyricUrl":"https://lyrics.example.lan/api"},"servers":[)"
          uR"({"id":"n1","serverType":1,"nickname":"Basement NAS","hosts":[{"url":"http://192.168.1.20:4533/","canModify":true},{"url":"https://music.example.org/","canModify":true}],"credentials":[{"username":"bob","password":"pw"}],"username":"bob"},)"
          uR"({"id":"j1","serverType":2,"hosts":[{"url":"http://10.0.0.7:8096/","canModify":true}],"credentials":[{"username":"bob","password":"pw"}],"username":"bob"}]})"_s;
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            ServerPagesWindow w(language, dark);
            w.shell->router()->pushNamed(u"dataTransfer"_s, {},
                { { u"targetUrl"_s, u"http://127.0.0.1:41234/#k=AAAAAAAAAAAAAAAAAAAAAA"_s },
                    { u"targetName"_s, u"CalmHeron"_s }, { u"isSender"_s, u"true"_s } });
            w.settle();
            waitUntil([&] { return (w.page()->objectName()) == (u"dataTransferPage"_s); }, 20s);
            ASSERT_EQ(w.page()->objectName(), u"dataTransferPage"_s);
            EXPECT_EQ(w.find(u"targetRow"_s)->property("value").toString(), u"127.0.0.1:41234"_s);
            ASSERT_EQ(w.findAll(u"transferServerRow"_s).size(), 2);
            EXPECT_FALSE(w.find(u"actionRow"_s)->isEnabled());
            // A click on a server's row ticks it; Send can then be pressed.
            w.click(w.findAll(u"transferServerRow"_s).at(0));
            EXPECT_TRUE(w.find(u"actionRow"_s)->isEnabled());
            w.shoot(u"transfer-send-"_s + tag);

            w.shell->router()->replace(u"data_transfer"_s, payload);
            w.settle();
            waitUntil([&] { return (w.page()->objectName()) == (u"dataTransferPage"_s); }, 20s);
            ASSERT_EQ(w.page()->objectName(), u"dataTransferPage"_s);
            const QList<QQuickItem*> hosts = w.findAll(u"serverHosts"_s);
            ASSERT_EQ(hosts.size(), 2);
            EXPECT_EQ(
                hosts.at(0)->property("text").toString(), u"http://192.168.1.20:4533/\nhttps://music.example.org/"_s);
            EXPECT_TRUE(w.shown(u"customApiAddresses"_s));
            EXPECT_FALSE(w.find(u"actionRow"_s)->isEnabled());
            w.click(w.findAll(u"transferServerRow"_s).at(1));
            EXPECT_TRUE(w.find(u"actionRow"_s)->isEnabled());
            w.shoot(u"transfer-receive-"_s + tag);
        }
    }
    qunsetenv("TOLVANE_TRANSFER_ADDRESS");
}

TEST_F(ServerScreens, TheScannerReadsAPickedPictureOfTheCodeAndOpensTheSendPage)
{
    qputenv("TOLVANE_TRANSFER_ADDRESS", "127.0.0.1");
    TransferReceiver receiver(ownTransferDeviceInfo(), QHostAddress::LocalHost, [](const QString&) {});
    ASSERT_TRUE(receiver.start());
    QTemporaryDir dir;
    const QString picture = dir.filePath(u"code.png"_s);
    ASSERT_TRUE(qrCodeImage(receiver.receiverUrlText(), 400).save(picture));
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            ServerPagesWindow w(language, dark);
            w.shell->router()->pushNamed(u"qrcodeScanners"_s);
            w.settle();
            waitUntil([&] { return (w.page()->objectName()) == (u"qrScannerPage"_s); }, 20s);
            ASSERT_EQ(w.page()->objectName(), u"qrScannerPage"_s);
            EXPECT_FALSE(w.find(u"openButton"_s)->isEnabled());
            w.shoot(u"scanner-"_s + tag);
            auto* scanner = w.page()->property("model").value<QrScannerModel*>();
            ASSERT_NE(scanner, nullptr);
            scanner->openImageFile(QUrl::fromLocalFile(picture));
            for (int i = 0; i < 400 && !scanner->hasValue(); ++i)
                w.settle(10ms);
            waitUntil([&] { return bool(scanner->hasValue()); }, 20s);
            ASSERT_TRUE(scanner->hasValue());
            EXPECT_TRUE(w.find(u"openButton"_s)->isEnabled());
            w.shoot(u"scanner-result-"_s + tag);
            if (language != AppLanguage::english || dark)
                continue;
            // Open probes the address and puts the send page in the scanner's place.
            w.click(w.find(u"openButton"_s));
            for (int i = 0; i < 100 && w.page()->objectName() != u"dataTransferPage"_s; ++i)
                w.settle(50ms);
            waitUntil([&] { return (w.page()->objectName()) == (u"dataTransferPage"_s); }, 20s);
            ASSERT_EQ(w.page()->objectName(), u"dataTransferPage"_s);
            EXPECT_EQ(w.find(u"targetRow"_s)->property("title").toString(), receiver.deviceInfo().friendlyName);
            EXPECT_EQ(w.shell->router()->depth(), 2);
        }
    }
    qunsetenv("TOLVANE_TRANSFER_ADDRESS");
}

TEST_F(ServerScreens, ALongListOfHostLinesScrollsToItsLastLine)
{
    ServerPagesWindow w(AppLanguage::english, false);
    const std::shared_ptr<ServerConfig> home = w.harness.registry().server(u"home"_s);
    for (int i = 0; i < 30; ++i)
        home->hosts.append(HostInfo { u"http://10.0.0.%1:4533/"_s.arg(i + 10), false });
    home->setClient(nullptr);
    home->setClient(w.harness.music.clientForServer(*home));
    w.shell->router()->pushNamed(u"librarySettings"_s, { { u"id"_s, u"home"_s } });
    w.settle();
    w.click(w.find(u"serverUrlsRow"_s));
    ASSERT_EQ(w.page()->objectName(), u"hostLinesPage"_s);
    QQuickItem* lines = w.find(u"hostLines"_s);
    ASSERT_NE(lines, nullptr);
    ASSERT_GT(lines->property("contentHeight").toReal(), lines->height());
    const auto atEnd = [lines] { return lines->property("atYEnd").toBool(); };
    EXPECT_TRUE(w.shown(u"hostLinesScrollBar"_s));
    const QPoint inside = lines->mapToScene(QPointF(lines->width() / 2, lines->height() / 2)).toPoint();
    for (int i = 0; i < 100 && !atEnd(); ++i) {
        QWheelEvent wheel(inside, w.window->mapToGlobal(inside), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w.window, &wheel);
        w.settle(10ms);
    }
    EXPECT_TRUE(atEnd()) << "the last line can be reached";
    w.shoot(u"host-lines-long-light-en"_s);
}

TEST_F(ServerScreens, TheHostLinesPageListsTheLinesAndTakesATypedOne)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            ServerPagesWindow w(language, dark);
            const std::shared_ptr<ServerConfig> home = w.harness.registry().server(u"home"_s);
            home->hosts.prepend(HostInfo { u"http://nas.local:4533/"_s, false });
            home->setClient(nullptr);
            home->setClient(w.harness.music.clientForServer(*home));
            w.shell->router()->pushNamed(u"librarySettings"_s, { { u"id"_s, u"home"_s } });
            w.settle();
            w.click(w.find(u"serverUrlsRow"_s));
            ASSERT_EQ(w.page()->objectName(), u"hostLinesPage"_s);
            ASSERT_EQ(w.findAll(u"hostLineRow"_s).size(), 2);
            EXPECT_TRUE(w.shown(u"inUseMark"_s));
            w.shoot(u"host-lines-"_s + tag);
            // Only the entered line has a menu.
            const QList<QQuickItem*> more = w.findAll(u"hostLineMore"_s);
            ASSERT_EQ(more.size(), 2);
            EXPECT_FALSE(more.at(0)->isVisible());
            w.click(more.at(1));
            EXPECT_TRUE(w.shown(u"deleteHostLine"_s));
            w.shoot(u"host-lines-menu-"_s + tag);
            QTest::keyClick(w.window, Qt::Key_Escape);
            w.settle();

            w.shell->router()->push(
                u"settings/host/edit"_s, QVariant::fromValue(w.page()->property("model").value<QObject*>()));
            w.settle();
            waitUntil([&] { return (w.page()->objectName()) == (u"hostLineEditPage"_s); }, 20s);
            ASSERT_EQ(w.page()->objectName(), u"hostLineEditPage"_s);
            w.shoot(u"host-line-edit-"_s + tag);
            w.click(w.find(u"hostLineField"_s));
            for (const char c : QByteArray("10.0.0.5:4533"))
                QTest::keyClick(w.window, c);
            QTest::keyClick(w.window, Qt::Key_Return);
            w.settle();
            waitUntil([&] { return (w.page()->objectName()) == (u"hostLinesPage"_s); }, 20s);
            ASSERT_EQ(w.page()->objectName(), u"hostLinesPage"_s);
            EXPECT_EQ(w.findAll(u"hostLineRow"_s).size(), 3);
            EXPECT_EQ(home->hosts.last().url, u"http://10.0.0.5:4533/"_s);

            // A line to a public address over plain http is warned about while typed and in the list.
            w.shell->router()->push(
                u"settings/host/edit"_s, QVariant::fromValue(w.page()->property("model").value<QObject*>()));
            w.settle();
            w.click(w.find(u"hostLineField"_s));
            for (const char c : QByteArray("music.example.org"))
                QTest::keyClick(w.window, c);
            w.settle();
            waitUntil([&] { return bool(w.shown(u"clearTextWarning"_s)); }, 20s);
            EXPECT_TRUE(w.shown(u"clearTextWarning"_s));
            w.shoot(u"host-line-edit-warning-"_s + tag);
            QTest::keyClick(w.window, Qt::Key_Return);
            w.settle();
            waitUntil([&] { return (w.page()->objectName()) == (u"hostLinesPage"_s); }, 20s);
            ASSERT_EQ(w.page()->objectName(), u"hostLinesPage"_s);
            const QList<QQuickItem*> warnings = w.findAll(u"clearTextWarning"_s);
            EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), [](QQuickItem* i) { return i->isVisible(); }), 1);
            w.shoot(u"host-lines-warning-"_s + tag);
        }
    }
}
