/*
 * Checks the shell's formatting and layout helpers against fixed numbers, then how startTask
 * brings the outcome of a coroutine to its owner. The helper tests are plain calls with expected
 * values. The task tests need a running event loop, which waitUntil provides: answerLater suspends
 * first, so its value or exception arrives only after startTask has returned. In between a test
 * can destroy the owner or wait for the handler.
 */
#include "core/ViewModelTask.h"
#include "shell/Formatting.h"
#include "shell/SheetLayout.h"
#include "support/TestTask.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

struct ByteSizeCase
{
    qint64 bytes;
    int decimals;
    QString text;
};
class ByteSize : public testing::TestWithParam<ByteSizeCase>
{
};

TEST_P(ByteSize, UsesPowersOf1024AndExactDecimals)
{
    EXPECT_EQ(formatByteSize(GetParam().bytes, GetParam().decimals), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Counts, ByteSize,
    testing::Values(ByteSizeCase { 0, 0, u"0 B"_s }, ByteSizeCase { -5, 2, u"0 B"_s }, ByteSizeCase { 1, 0, u"1 B"_s },
        ByteSizeCase { 512, 0, u"512 B"_s }, ByteSizeCase { 1023, 0, u"1023 B"_s }, ByteSizeCase { 1024, 0, u"1 KB"_s },
        ByteSizeCase { 1536, 2, u"1.50 KB"_s }, ByteSizeCase { 1048575, 2, u"1024.00 KB"_s },
        ByteSizeCase { 1073741824, 2, u"1.00 GB"_s }, ByteSizeCase { 5LL * 1024 * 1024 * 1024 * 1024, 1, u"5.0 TB"_s },
        // Past the last unit the count stays in TB.
        ByteSizeCase { 2LL * 1024 * 1024 * 1024 * 1024 * 1024, 0, u"2048 TB"_s }));

TEST(Helpers, AdjustLightnessKeepsHueSaturationAndAlpha)
{
    const QColor pale = adjustLightness(QColor(255, 0, 0, 128));
    // The call above names no lightness, so this pins the default of 0.8. The tolerance leaves
    // room for rounding in the colour conversions.
    EXPECT_NEAR(pale.toHsl().lightnessF(), 0.8, 0.01);
    EXPECT_EQ(pale.toHsl().hslHue(), 0);
    EXPECT_NEAR(pale.toHsl().hslSaturationF(), 1.0, 0.01);
    EXPECT_EQ(pale.alpha(), 128);
    EXPECT_EQ(adjustLightness(QColor(0, 0, 255), 0.9).toHsl().hslHue(), 240);
    // A grey stays grey.
    const QColor grey = adjustLightness(QColor(100, 100, 100), 0.5);
    EXPECT_EQ(grey.red(), grey.blue());
}

TEST(Helpers, DigestAndControlBarPadding)
{
    EXPECT_EQ(bytesDigestHex(QByteArray()), u"d41d8cd98f00b204e9800998ecf8427e"_s);
    EXPECT_EQ(bytesDigestHex("abc"), u"900150983cd24fb0d6963f7d28e17f72"_s);
    EXPECT_EQ(controlBarBottomPadding(0, 0), 76);
    // The first argument does not simply add up: 20 raises the 76 by only 4, whereas 12 in the
    // second raises it by the full 12.
    EXPECT_EQ(controlBarBottomPadding(20, 0), 80);
    EXPECT_EQ(controlBarBottomPadding(0, 12), 88);
}

TEST(SheetMeasures, FollowTheOrientation)
{
    // Portrait window 900 high, no bottom inset.
    EXPECT_EQ(SheetLayout::actionSheetHeight(3, 0, true, 900), 214);
    EXPECT_FALSE(SheetLayout::actionSheetScrolls(3, 0, 900));
    // Ten entries are too many for the sheet's own height, and 0 says so. frameHeight then falls
    // back to half of the 900, which is 450.
    EXPECT_EQ(SheetLayout::actionSheetHeight(10, 0, true, 900), 0);
    EXPECT_EQ(SheetLayout::frameHeight(SheetLayout::actionSheetHeight(10, 0, true, 900), true, 900, 900), 450);
    EXPECT_TRUE(SheetLayout::actionSheetScrolls(10, 0, 900));
    // Landscape: always the full height.
    EXPECT_EQ(SheetLayout::frameHeight(SheetLayout::actionSheetHeight(3, 0, false, 600), false, 600, 600), 600);
    EXPECT_EQ(SheetLayout::frameWidth(0, false, 1000, 1000), 400);
    // In portrait the frame takes the whole 500 and ignores the 300 asked for.
    EXPECT_EQ(SheetLayout::frameWidth(300, true, 500, 500), 500);
    // Confirm dialog in landscape.
    EXPECT_EQ(SheetLayout::confirmDialogHeight(false, 500), 300);
    // Half of 900 is 450, but the 500 high window above gets 300 and not 250.
    EXPECT_EQ(SheetLayout::confirmDialogHeight(false, 900), 450);
    // An infinite height counts as none.
    EXPECT_EQ(SheetLayout::frameHeight(std::numeric_limits<double>::infinity(), true, 800, 800), 400);
}

namespace {

QCoro::Task<int> answerLater(int value, bool fail)
{
    // Suspending first makes sure that neither the value nor the exception is there while
    // startTask is still running.
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (fail)
        throw std::runtime_error("server said no: /rest/ping?token=abc123");
    co_return value;
}

} // namespace

TEST(ViewModelTasks, ResultReachesALivingOwnerAndIsDroppedForAGoneOne)
{
    int seen = 0;
    {
        QObject owner;
        startTask<QObject*, int>(&owner, answerLater(7, false), [&](int v) { seen = v; });
        ASSERT_TRUE(waitUntil([&] { return seen == 7; }));
    }
    seen = 0;
    auto owner = std::make_unique<QObject>();
    startTask<QObject*, int>(owner.get(), answerLater(9, false), [&](int v) { seen = v; });
    // The owner goes before the 5 ms are over, so the handler must not run; if it did, `seen`
    // would become 9.
    owner.reset();
    // Long enough for the task to end.
    waitUntil([] { return false; }, std::chrono::milliseconds(40));
    EXPECT_EQ(seen, 0);

    // Here the owner is a shared pointer and the template arguments are deduced. A bare lambda
    // would not match a std::function parameter during deduction, hence the explicit wrapping.
    auto shared = std::make_shared<int>(1);
    startTask(shared, answerLater(3, false), std::function<void(int)>([&](int v) { seen = v; }));
    ASSERT_TRUE(waitUntil([&] { return seen == 3; }));
}

TEST(ViewModelTasks, FailuresBecomeTextsWithoutSecretsAndNeverEscape)
{
    QObject owner;
    std::optional<QString> failure;
    startTask<QObject*, int>(
        &owner, answerLater(1, true), [](int) {}, [&](const TaskFailure& f) { failure = f.text; });
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_TRUE(failure->contains(u"server said no"_s));
    // The thrown message carries a token in its query: the readable part must reach the handler,
    // the token's value must not.
    EXPECT_FALSE(failure->contains(u"abc123"_s));

    // A handler that throws, and a task without a handler, end in the log.
    bool ran = false;
    startTask<QObject*, int>(&owner, answerLater(1, false), [&](int) {
        ran = true;
        throw std::logic_error("handler broke");
    });
    // No owner and no handlers at all: the exception has nowhere to go and still must not reach
    // the event loop. The short wait at the end gives it time to be thrown.
    startTask<std::nullptr_t, int>(nullptr, answerLater(1, true), {});
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    waitUntil([] { return false; }, std::chrono::milliseconds(30));
}
