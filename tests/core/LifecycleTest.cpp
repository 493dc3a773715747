#include "app/AppServices.h"
#include "app/LifecycleChannel.h"
#include "core/Events.h"
#include "support/TestTask.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct LifecycleCase
{
    Qt::ApplicationState state;
    const char* text;
    bool background;
};

void PrintTo(const LifecycleCase& c, std::ostream* os)
{
    *os << c.text;
}

class Lifecycle : public testing::TestWithParam<LifecycleCase>
{
};

} // namespace

TEST_P(Lifecycle, ApplicationStateBecomesTheMessageAndTheBackgroundFlag)
{
    const LifecycleCase c = GetParam();
    EXPECT_EQ(lifecycleText(c.state), QString::fromUtf8(c.text));

    AppServices services;
    // Start from the opposite so that every case shows a change.
    services.setAppInBackground(!c.background);
    services.holdLifecycleChannel(std::make_unique<LifecycleChannel>(services));
    QStringList heard;
    Subscription s
        = services.eventBus().on<AppLifecycleEvent>([&](const AppLifecycleEvent& e) { heard.append(e.state); });

    Q_EMIT qGuiApp->applicationStateChanged(c.state);
    EXPECT_EQ(services.appInBackground(), c.background);
    EXPECT_TRUE(heard.isEmpty()) << "published inside the state change";
    ASSERT_TRUE(waitUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList { QString::fromUtf8(c.text) });
}

INSTANTIATE_TEST_SUITE_P(States, Lifecycle,
    testing::Values(LifecycleCase { Qt::ApplicationActive, "AppLifecycleState.resumed", false },
        LifecycleCase { Qt::ApplicationInactive, "AppLifecycleState.inactive", true },
        LifecycleCase { Qt::ApplicationSuspended, "AppLifecycleState.paused", true },
        LifecycleCase { Qt::ApplicationHidden, "AppLifecycleState.hidden", false }),
    [](const testing::TestParamInfo<LifecycleCase>& info) {
        return QString::fromUtf8(info.param.text).section(u'.', 1).toStdString();
    });

TEST(LifecycleMessage, AnswersTheTextAndComparesExactly)
{
    AppServices services;
    EXPECT_EQ(onLifecycleMessage(services, u"AppLifecycleState.paused"_s), u"AppLifecycleState.paused"_s);
    EXPECT_TRUE(services.appInBackground());
    onLifecycleMessage(services, u"AppLifecycleState.Paused"_s);
    EXPECT_FALSE(services.appInBackground());
}

namespace {

QStringList heardAfter(AppServices& services, const std::function<void()>& act, int count)
{
    QStringList heard;
    Subscription s
        = services.eventBus().on<AppLifecycleEvent>([&](const AppLifecycleEvent& e) { heard.append(e.state); });
    act();
    waitUntil([&] { return heard.size() >= count; });
    return heard;
}

} // namespace

// Leaving the window is this platform's "paused": the window hidden (closed)
// or minimised at once, another window active for a while later; coming back
// is "resumed". Nothing is said before a window was shown at all.
TEST(LifecycleChannel, LeavingTheWindowIsPausedAndComingBackIsResumed)
{
    AppServices services;
    services.holdLifecycleChannel(std::make_unique<LifecycleChannel>(services));
    QWindow window;
    window.resize(300, 200);
    window.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(heardAfter(
                  services, [&] { window.hide(); }, 2),
        (QStringList { u"AppLifecycleState.inactive"_s, u"AppLifecycleState.paused"_s }));
    EXPECT_TRUE(services.appInBackground());
    // Shown again, whether or not it has the focus, the user is back.
    EXPECT_EQ(heardAfter(
                  services, [&] { window.show(); }, 1),
        QStringList { u"AppLifecycleState.resumed"_s });
    EXPECT_FALSE(services.appInBackground());

    EXPECT_EQ(heardAfter(
                  services, [&] { window.showMinimized(); }, 2),
        (QStringList { u"AppLifecycleState.inactive"_s, u"AppLifecycleState.paused"_s }));
    EXPECT_EQ(heardAfter(
                  services, [&] { window.showNormal(); }, 1),
        QStringList { u"AppLifecycleState.resumed"_s });

    // Another window takes the focus: inactive at once, paused once it stays so.
    QElapsedTimer away;
    away.start();
    EXPECT_EQ(heardAfter(
                  services, [&] { Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive); }, 2),
        (QStringList { u"AppLifecycleState.inactive"_s, u"AppLifecycleState.paused"_s }));
    EXPECT_GE(away.elapsed(), LifecycleChannel::awayAfterMs - 50);
    // A moment away is not leaving.
    heardAfter(
        services, [&] { Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive); }, 1);
    const QStringList moment = heardAfter(
        services,
        [&] {
            Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
            Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        },
        2);
    EXPECT_EQ(moment, (QStringList { u"AppLifecycleState.inactive"_s, u"AppLifecycleState.resumed"_s }));
    QTest::qWait(LifecycleChannel::awayAfterMs + 200);
    EXPECT_FALSE(services.appInBackground());
}
