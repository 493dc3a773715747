#include "launcher/MarqueeView.h"
#include "launcher/StatusBarControlView.h"
#include "support/ModelRows.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QList<double> slotXs(const StatusBarControlView& view)
{
    QList<double> xs;
    for (const QVariant& placed : rowsOf(view.buttonSlots()))
        xs.append(placed.toMap().value(u"x"_s).toDouble());
    return xs;
}

// A text of at least `width` points in the marquee's font.
QString textOfWidth(const MarqueeView& marquee, double width)
{
    QString text;
    while (marquee.measure(text) < width)
        text += u'x';
    return text;
}

} // namespace

TEST(StatusBarControlView, LaysTheButtonsOutRightAlignedBeforeTheApplicationButton)
{
    StatusBarControlView view(QRectF(0, 0, 300, 22), 22.0);
    EXPECT_DOUBLE_EQ(view.buttonWidth(), 26.0);
    EXPECT_EQ(view.appButtonRect(), QRectF(274, 0, 26, 22));
    EXPECT_EQ(view.lyricRect(), QRectF(0, -3, 274, 22));
    EXPECT_TRUE(view.lyricInView());

    // No buttons listed: on hover only the application button is left.
    view.mouseEntered();
    EXPECT_FALSE(view.lyricInView());
    EXPECT_EQ(view.buttonSlots()->count(), 0);
    view.mouseExited();

    view.setDisplayedButtons({ u"previous"_s, u"pause"_s, u"next"_s, u"unlove"_s });
    view.mouseEntered();
    EXPECT_EQ(slotXs(view), (QList<double> { 154, 184, 214, 244 }));
    EXPECT_FALSE(view.lyricViewVisible());
    view.mouseExited();
    EXPECT_EQ(view.buttonSlots()->count(), 0);
    EXPECT_TRUE(view.lyricInView());
    EXPECT_TRUE(view.lyricViewVisible());

    // An unknown name keeps its slot empty.
    view.setDisplayedButtons({ u"previous"_s, u"stop"_s, u"next"_s });
    view.mouseEntered();
    EXPECT_EQ(slotXs(view), (QList<double> { 300 - 26.0 * 4 - 12 + 0, 300 - 26.0 * 4 - 12 + 60 }));
}

TEST(StatusBarControlView, AnExitWithoutAnEntryOnlyBringsBackTheLyricLine)
{
    StatusBarControlView view(QRectF(0, 0, 300, 22), 22.0);
    view.setDisplayedButtons({ u"play"_s });
    view.mouseExited();
    EXPECT_TRUE(view.lyricInView());
    EXPECT_EQ(view.buttonSlots()->count(), 0);
    EXPECT_EQ(view.displayedButtons(), QStringList { u"play"_s });
}

TEST(MarqueeView, ScrollsAnOverflowingTextOnceAfterASecondAtSeventyPointsASecond)
{
    MarqueeView marquee;
    marquee.viewDidMoveToSuperview();
    EXPECT_EQ(marquee.text(), u"Tolvane"_s);
    marquee.setViewWidth(200);

    // Not wider than the view less the margin: never scrolls.
    marquee.setLyricText(u"short"_s);
    EXPECT_FALSE(marquee.startPending());

    const QString wide = textOfWidth(marquee, 300);
    const double width = marquee.measure(wide);
    QSignalSpy scrolls(&marquee, &MarqueeView::scrollingChanged);
    QElapsedTimer clock;
    clock.start();
    marquee.setLyricText(wide);
    EXPECT_TRUE(marquee.startPending());
    EXPECT_FALSE(marquee.scrolling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return marquee.scrolling(); }, 3000));
    // A coarse timer may fire up to 5 % early, and both clocks round to whole milliseconds.
    EXPECT_GE(clock.elapsed(), 945);
    EXPECT_DOUBLE_EQ(marquee.scrollDistance(), width - 200 + 4.0);

    // 100 points wider than the view: 104 points in about 1.486 s.
    marquee.setViewWidth(width - 100);
    marquee.setLyricText(wide);
    ASSERT_TRUE(QTest::qWaitFor([&] { return marquee.scrolling(); }, 3000));
    EXPECT_DOUBLE_EQ(marquee.scrollDistance(), 104.0);
    EXPECT_EQ(marquee.scrollDurationMs(), 1486);

    // A new text stops the scroll at once and starts from its beginning.
    QSignalSpy toStart(&marquee, &MarqueeView::scrolledToStart);
    marquee.setLyricText(u"next"_s);
    EXPECT_FALSE(marquee.scrolling());
    EXPECT_DOUBLE_EQ(marquee.scrollDistance(), 0.0);
    EXPECT_TRUE(toStart.wait(500));
    QTest::qWait(1200);
    EXPECT_FALSE(marquee.scrolling());
}

TEST(MarqueeView, WithoutATextFieldAChangeOnlyScrollsBackToTheStart)
{
    MarqueeView marquee;
    marquee.setViewWidth(10);
    QSignalSpy toStart(&marquee, &MarqueeView::scrolledToStart);
    marquee.setLyricText(u"a long text that would overflow"_s);
    EXPECT_FALSE(marquee.hasTextField());
    EXPECT_TRUE(marquee.text().isEmpty());
    EXPECT_FALSE(marquee.startPending());
    EXPECT_TRUE(toStart.wait(500));
    // Entering a superview later makes the field once, with "Tolvane".
    marquee.viewDidMoveToSuperview();
    marquee.setLyricText(u"kept"_s);
    marquee.viewDidMoveToSuperview();
    EXPECT_EQ(marquee.text(), u"kept"_s);
}
