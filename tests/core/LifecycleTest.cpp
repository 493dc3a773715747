#include "app/AppServices.h"
#include "app/LifecycleChannel.h"
#include "core/Events.h"
#include "support/TestTask.h"

#include <QGuiApplication>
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
