// The connect page over the application frame: loaded with no QML warning,
// measured, driven by key events and photographed in both themes and languages.

#include "LoginHarness.h"

#include "accounts/Accounts.h"
#include "core/Texts.h"
#include "servers/plex/PlexAccountService.h"
#include "shell/Shell.h"

#include "support/FakeLinkOpener.h"
#include "support/LoopbackServer.h"
#include "support/QmlWindow.h"
#include "support/TestEnvironment.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString artifactsDir()
{
    return qmltest::artifactsDir(QStringLiteral(TOLVANE_ARTIFACTS_DIR));
}

// The application root with the shell and the login flow installed, the
// connect page up because no server is configured.
class ConnectWindow : public qmltest::WindowProbe
{
public:
    // With a server already configured the page is asked for and offers Cancel.
    ConnectWindow(AppLanguage language, bool dark, QSize size = { 1000, 640 }, bool serversExist = false)
    {
        qmltest::registerTypesOnce();
        // The language is process-wide and is set before the shell and the QML exist, so their
        // first texts are already in it. The destructor puts English back for the tests that
        // follow.
        setCurrentLanguage(language);
        Shell::Parts parts;
        parts.links = &links;
        shell = std::make_unique<Shell>(std::move(parts));
        shell->theme()->apply(QColor::fromRgba(ThemeSelection::defaultPrimaryColor), dark ? u"dark"_s : u"light"_s);
        shell->installOn(engine);
        // A copy of the harness's services with four of them swapped for the shell's own. The
        // shell must therefore exist before Accounts, or the login flow would report to objects
        // that the visible frame doesn't show.
        LoginServices services = harness.services;
        services.presence = shell->frame()->serverPresence();
        services.toasts = shell->toasts();
        services.router = shell->router();
        services.scheduler = &shell->scheduler();
        // Asked for before the QML loads, so the page is up from the first frame. With a server
        // configured it would not open by itself.
        if (serversExist)
            services.presence->openConnectPage();
        accounts = std::make_unique<Accounts>(services);
        accounts->installOn(engine);
        // Loaded last, once both the shell and the accounts have installed themselves on the
        // engine.
        engine.load(QUrl(u"qrc:/Tolvane/AppRoot.qml"_s));
        window = qmltest::showRootWindow(engine, size, true);
        settle();
    }
    ~ConnectWindow() { setCurrentLanguage(AppLanguage::english); }

    // Gives null once the page has closed, and the tests use that as the sign of closing. Ask
    // again after each step that may close it instead of keeping the pointer.
    ServerLoginModel* model() const { return accounts->loginModel(); }
    // Hides the probe's own settle to give it a default of 450 ms; a step that needs less passes
    // its own time.
    void settle(std::chrono::milliseconds time = 450ms) const { WindowProbe::settle(time); }
    void shoot(const QString& name)
    {
        // Settles once more before the picture, so a caller may change the state and shoot without
        // waiting in between.
        settle();
        WindowProbe::shoot(artifactsDir(), name);
    }

    LoginHarness harness;
    // Declared before the shell, which uses it until it goes: the links it would open.
    FakeLinkOpener links;
    // Members go in reverse order: the engine with its QML first, then the accounts, then the
    // shell whose router, toasts and scheduler the accounts borrow. Moving the engine up would
    // leave QML items alive after the objects behind them.
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Accounts> accounts;
    QQmlApplicationEngine engine;
};

using ConnectScreens = qmltest::WarningsTest;

// Real key events, one press and release per character.
void typeText(QWindow* window, const QString& text)
{
    // toLatin1 turns a character outside Latin-1 into 0, so the typed texts have to stay within
    // it.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// A failed ASSERT in here leaves this helper and not the calling test, which goes on to its next
// step.
void expectInside(const ConnectWindow& w, const QString& inner, const QString& outer)
{
    QQuickItem* a = w.find(inner);
    QQuickItem* b = w.find(outer);
    ASSERT_TRUE(a && b) << inner.toStdString() << " in " << outer.toStdString();
    // The outer box grows by half a pixel on each side, so fractional layout is no failure: an
    // edge at 640 admits an inner edge at 640.5 but not one at 641.
    EXPECT_TRUE(w.box(b).adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box(a)))
        << inner.toStdString() << " leaves " << outer.toStdString();
}

} // namespace

// Walks one page through its views in four fresh windows, two languages by two themes. The
// loading, failure and code views are reached by setting the model's state, with no server behind
// them; the address choice comes from a real login call.
TEST_F(ConnectScreens, EveryViewInBothThemesAndLanguages)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            // Goes into the picture names: dark and Chinese give "dark-zh", and so
            // "welcome-dark-zh".
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            ConnectWindow w(language, dark);
            ASSERT_TRUE(w.window);
            ASSERT_TRUE(w.model());
            ASSERT_TRUE(w.shown(u"welcomePage"_s));
            // First setup: no Cancel, and the form's button reads "Login".
            EXPECT_FALSE(w.shown(u"cancelButton"_s));
            expectInside(w, u"connectHeader"_s, u"connectPageLoader"_s);
            w.shoot(u"welcome-"_s + tag);

            w.model()->selectServerType(MusicServerType::subsonic);
            w.settle();
            // The result of the wait is dropped on purpose of the next line, which gives the
            // verdict. A slow machine gets up to 20 s, and a view that never comes still fails
            // there.
            waitUntil([&] { return bool(w.shown(u"hostField"_s)); }, 20s);
            EXPECT_TRUE(w.shown(u"hostField"_s));
            EXPECT_FALSE(w.shown(u"addressField"_s));
            // The list of kinds has slid out of the main area.
            EXPECT_LE(w.box(w.find(u"welcomePage"_s)).right(), w.box(w.find(u"connectMain"_s)).left() + 0.5);
            // pickText answers in the current language, which the window's constructor has set, so
            // one line covers both.
            EXPECT_EQ(w.find(u"loginButton"_s)->property("text").toString(), pickText(u"Login"_s, u"登录"_s));
            expectInside(w, u"loginButton"_s, u"connectMain"_s);
            w.shoot(u"form-"_s + tag);

            // The form refuses empty fields and shows why.
            QMetaObject::invokeMethod(w.find(u"loginForm"_s), "submit");
            // The state was idle before the submit as well, so a check made at once would prove
            // nothing. This pause gives a login that was wrongly started time to show.
            w.settle(100ms);
            waitUntil([&] { return (w.model()->loginState()) == (LoginState::idle); }, 20s);
            EXPECT_EQ(w.model()->loginState(), LoginState::idle);
            w.shoot(u"form-errors-"_s + tag);

            w.model()->setLoginState(LoginState::loading);
            w.settle();
            expectInside(w, u"statusView"_s, u"connectMain"_s);
            EXPECT_TRUE(w.shown(u"loadingView"_s));
            w.shoot(u"status-loading-"_s + tag);

            // The markup and the address are there for the picture: no expectation below reads the
            // message text.
            w.model()->setLoginState(LoginState::fail, u"<b>Server</b> error from http://nas.lan"_s);
            w.settle();
            waitUntil([&] { return bool(w.shown(u"outcomeView"_s)); }, 20s);
            EXPECT_TRUE(w.shown(u"outcomeView"_s));
            expectInside(w, u"outcomeButton"_s, u"statusView"_s);
            w.shoot(u"status-fail-"_s + tag);

            w.model()->setLoginState(LoginState::otp);
            w.settle();
            waitUntil([&] { return bool(w.shown(u"otpView"_s)); }, 20s);
            EXPECT_TRUE(w.shown(u"otpView"_s));
            w.shoot(u"otp-"_s + tag);

            // A bare host gives several addresses to choose from.
            w.model()->goBack();
            // The kind is chosen afresh after going back from the code view, so the request starts
            // from the form of a different kind.
            w.model()->selectServerType(MusicServerType::navidrome);
            LoginRequest request;
            // Neither scheme nor port is given, which is what leaves more than one address
            // possible.
            request.host = u"music.lan"_s;
            request.username = u"alice"_s;
            request.password = u"pw"_s;
            runTask(w.model()->loginToServer(request));
            w.settle();
            waitUntil([&] { return bool(w.shown(u"hostChoiceView"_s)); }, 20s);
            EXPECT_TRUE(w.shown(u"hostChoiceView"_s));
            expectInside(w, u"urlList"_s, u"statusView"_s);
            w.shoot(u"url-choice-"_s + tag);
        }
    }
}

// One loopback server plays the account service for the four windows, answering the sign-in and
// the list of resources from fixtures. The test ends at the choice of server and logs in to none
// of them.
TEST_F(ConnectScreens, PlexServerChoiceFromARecordedAccount)
{
    LoopbackServer account;
    // Written to the default preferences file before a window is made, so the sign-in of each
    // window goes to the loopback server and not to the public service.
    PreferencesStore(PreferencesStore::defaultFilePath())
        .writeText(plexaccount::settingKey.toString(), account.baseUrl().toString());
    account.on("POST", u"/api/v2/users/signin"_s, fixtureAnswer(u"plex/signin-ok.xml"_s));
    // The fixture carries a placeholder for the port, which has to be filled in before the answer
    // is registered.
    account.on("GET", u"/api/v2/resources"_s,
        xmlAnswer(testenv::readFixture(u"plex/resources-loopback.xml"_s).replace("@PORT@", "9")));
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            ConnectWindow w(language, dark);
            ASSERT_TRUE(w.model());
            w.model()->selectServerType(MusicServerType::plex);
            w.settle();
            // Plex asks only for the account.
            EXPECT_FALSE(w.shown(u"hostField"_s));
            EXPECT_FALSE(w.shown(u"addressField"_s));
            EXPECT_TRUE(w.shown(u"usernameField"_s));
            LoginRequest request;
            request.username = u"alice"_s;
            request.password = u"s3cr3t!"_s;
            runTask(w.model()->loginToServer(request));
            // Checked without a wait, because runTask comes back after the login call has ended.
            // It is an ASSERT since the list looked for below belongs to this state.
            ASSERT_EQ(w.model()->loginState(), LoginState::selectPlexServer);
            w.settle();
            waitUntil([&] { return bool(w.shown(u"plexView"_s)); }, 20s);
            EXPECT_TRUE(w.shown(u"plexView"_s));
            expectInside(w, u"plexList"_s, u"statusView"_s);
            w.shoot(u"plex-choice-"_s + tag);
        }
    }
}

// Goes through the whole login by keyboard: three typed fields, each ended by Return, then the
// success view, the new registry entry and the closing of the page.
TEST_F(ConnectScreens, KeysTypeTheFormAndTheOutcomeClosesThePage)
{
    LoopbackServer server;
    server.on("POST", u"/auth/login"_s, fixtureAnswer(u"navidrome/login.json"_s));
    ConnectWindow w(AppLanguage::english, false);
    ASSERT_TRUE(w.model());
    w.model()->selectServerType(MusicServerType::navidrome);
    w.settle();
    QQuickItem* host = w.find(u"hostFieldInput"_s);
    ASSERT_TRUE(host);
    // Active focus comes with an active window, so the window is waited for before the field's
    // focus is judged.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
    // On failure the message names the class and object name of the item that holds the focus
    // instead, or "none".
    EXPECT_TRUE(waitUntil([&] { return host->hasActiveFocus(); }))
        << (w.window->activeFocusItem() ? w.window->activeFocusItem()->metaObject()->className() : "none") << " "
        << (w.window->activeFocusItem() ? w.window->activeFocusItem()->objectName().toStdString() : "");

    // Return after the host leads to the user name and Return after that to the password, so the
    // order of typing must follow the order of the fields. The third Return sends the form.
    typeText(w.window, u"http://127.0.0.1:%1"_s.arg(server.port()));
    QTest::keyClick(w.window, Qt::Key_Return);
    typeText(w.window, u"alice"_s);
    QTest::keyClick(w.window, Qt::Key_Return);
    typeText(w.window, u"s3cr3t!"_s);
    QTest::keyClick(w.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return w.model()->loginState() == LoginState::success; }))
        << enumName(w.model()->loginState()).toStdString();
    w.settle();
    waitUntil([&] { return (w.harness.registry().servers().size()) == (1); }, 20s);
    ASSERT_EQ(w.harness.registry().servers().size(), 1);
    EXPECT_EQ(w.harness.registry().servers().first()->hosts.first().url, server.baseUrl().toString() + u'/');
    w.shoot(u"status-success-light-en"_s);

    QMetaObject::invokeMethod(w.model(), "enterHomeAfterLogin");
    // Leaving for home takes the login model away, so a null model is the first sign that the page
    // is closing; the frame's presence is checked after it.
    EXPECT_TRUE(waitUntil([&] { return !w.model(); }));
    w.settle();
    waitUntil([&] { return !(w.shell->frame()->serverPresence()->showConnectPage()); }, 20s);
    EXPECT_FALSE(w.shell->frame()->serverPresence()->showConnectPage());
    // Fails when the loader is visible and the welcome page is still in it. A loader that stays as
    // an empty item is accepted.
    EXPECT_FALSE(w.shown(u"connectPageLoader"_s) && w.find(u"welcomePage"_s));
    w.shoot(u"frame-after-login-light-en"_s);
}

// Logs in, then clicks the spot where the form's button lies beneath the success view. A click
// that got through would send the form a second time.
TEST_F(ConnectScreens, TheStatusViewKeepsClicksFromTheFormItCovers)
{
    LoopbackServer server;
    server.on("POST", u"/auth/login"_s, fixtureAnswer(u"navidrome/login.json"_s));
    ConnectWindow w(AppLanguage::english, false);
    ASSERT_TRUE(w.model());
    w.model()->selectServerType(MusicServerType::navidrome);
    w.settle();
    waitUntil([&] { return bool(QTest::qWaitForWindowActive(w.window)); }, 20s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
    typeText(w.window, u"http://127.0.0.1:%1"_s.arg(server.port()));
    QTest::keyClick(w.window, Qt::Key_Return);
    typeText(w.window, u"alice"_s);
    QTest::keyClick(w.window, Qt::Key_Return);
    typeText(w.window, u"s3cr3t!"_s);
    QQuickItem* login = w.find(u"loginButton"_s);
    ASSERT_TRUE(login);
    // Measured before the login is sent, while the form is still in front, and kept as a point for
    // the later click.
    const QPoint underneath = w.box(login).center().toPoint();
    QTest::keyClick(w.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return w.model()->loginState() == LoginState::success; }));
    w.settle();
    waitUntil([&] { return bool(w.box(w.find(u"statusView"_s)).contains(underneath)); }, 20s);
    // Without this the click could land beside the status view, and the test would pass without
    // having tried anything.
    ASSERT_TRUE(w.box(w.find(u"statusView"_s)).contains(underneath));

    // Where the form's button lies under the status view.
    QTest::mouseClick(w.window, Qt::LeftButton, {}, underneath);
    // Gives a second login time to begin, so that the checks below would see its change of state
    // or its extra server.
    w.settle();
    waitUntil([&] { return (w.model()->loginState()) == (LoginState::success); }, 20s);
    EXPECT_EQ(w.model()->loginState(), LoginState::success);
    EXPECT_EQ(w.harness.registry().servers().size(), 1) << "the form was sent again";
}

// Cancel is drawn whole in its slot, in both languages and themes, and the
// direct-mode tip goes when the pointer leaves its icon.
TEST_F(ConnectScreens, CancelIsWholeAndTheDirectModeTipGoesWithThePointer)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::chinese }) {
        for (const bool dark : { false, true }) {
            const QString tag
                = (dark ? u"dark-"_s : u"light-"_s) + (language == AppLanguage::chinese ? u"zh"_s : u"en"_s);
            SCOPED_TRACE(tag.toStdString());
            // The last argument stands for a configured server; without it the page is a first
            // setup and shows no Cancel.
            ConnectWindow w(language, dark, { 1000, 640 }, true);
            ASSERT_TRUE(w.model());
            QQuickItem* cancel = w.find(u"cancelButton"_s);
            ASSERT_TRUE(cancel && w.shown(u"cancelButton"_s));
            const auto* label = cancel->property("contentItem").value<QQuickItem*>();
            ASSERT_TRUE(label);
            // A label that needs more width than the button has would be cut or shortened. Half a
            // pixel is allowed for rounding.
            EXPECT_LE(label->implicitWidth(), cancel->property("availableWidth").toReal() + 0.5);
            EXPECT_EQ(cancel->property("text").toString(), pickText(u"Cancel"_s, u"取消"_s));
            expectInside(w, u"cancelButton"_s, u"connectHeader"_s);

            w.model()->selectServerType(MusicServerType::subsonic);
            w.settle();
            w.shoot(u"form-with-cancel-"_s + tag);
            QQuickItem* info = w.find(u"directModeInfo"_s);
            ASSERT_TRUE(info);
            const QPoint on = w.box(info).center().toPoint();
            QTest::mouseMove(w.window, on);
            QTest::mouseClick(w.window, Qt::LeftButton, {}, on);
            // Looked up among the icon's QObject children and watched through its "visible"
            // property, so the tip need not be a visual item.
            QObject* tip = info->findChild<QObject*>(u"directModeTip"_s);
            ASSERT_TRUE(tip);
            EXPECT_TRUE(waitUntil([&] { return tip->property("visible").toBool(); }, 2s));
            w.shoot(u"direct-mode-tip-"_s + tag);
            // Moves to a spot well away from the icon, and does not click there, so the form is
            // not sent.
            QTest::mouseMove(w.window, w.box(w.find(u"loginButton"_s)).center().toPoint());
            EXPECT_TRUE(waitUntil([&] { return !tip->property("visible").toBool(); }, 2s))
                << "the tip stays after the pointer left";

            // Cancel closes the page without a change.
            QTest::mouseClick(w.window, Qt::LeftButton, {}, w.box(cancel).center().toPoint());
            // The wait is on the model, which goes when the page closes.
            EXPECT_TRUE(waitUntil([&] { return !w.model(); }, 3s));
        }
    }
}
