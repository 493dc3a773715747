/*
 * Each lyric is measured against the view's width, and a text that does not fit starts a one-shot
 * timer whose timeout publishes the scroll distance. A change of text passes through setLyricText,
 * which clears the scroll state before scrollIfOverflowing decides anew. Nothing moves here: the
 * drawing side follows the signals and properties.
 */
#include "launcher/MarqueeView.h"

#include <QFontMetricsF>
#include <QMetaObject>

using namespace Qt::StringLiterals;

MarqueeView::MarqueeView(QFont font, QObject* parent)
    : QObject(parent)
    , m_font(std::move(font))
{
    m_pendingStart.setSingleShot(true);
    m_pendingStart.setInterval(startDelayMs);
    connect(&m_pendingStart, &QTimer::timeout, this, [this] { startScrolling(m_pendingWidth); });
}

void MarqueeView::setViewWidth(double width)
{
    // qFuzzyCompare is no use when one side is 0, which is the initial width, so both sides are
    // shifted by 1.
    if (qFuzzyCompare(width + 1.0, m_viewWidth + 1.0))
        return;
    m_viewWidth = width;
    Q_EMIT geometryChanged();
}

void MarqueeView::viewDidMoveToSuperview()
{
    // Moving between superviews keeps the text.
    if (m_hasTextField)
        return;
    m_hasTextField = true;
    m_text = u"Tolvane"_s;
    Q_EMIT textChanged();
    scrollIfOverflowing();
}

double MarqueeView::measure(const QString& text) const
{
    return QFontMetricsF(m_font).horizontalAdvance(text);
}

void MarqueeView::setLyricText(const QString& text)
{
    if (m_hasTextField) {
        m_text = text;
        Q_EMIT textChanged();
    }
    stopScrolling();
    // Queued, so it is emitted from the event loop, after textChanged and scrollingChanged have
    // gone out.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT scrolledToStart(); }, Qt::QueuedConnection);
    scrollIfOverflowing();
}

void MarqueeView::scrollIfOverflowing()
{
    if (!m_hasTextField)
        return;
    const double width = measure(m_text);
    // A new text withdraws the start scheduled for the one before: that start
    // would scroll by a width measured for a text no longer shown.
    m_pendingStart.stop();
    if (m_viewWidth < width + margin) {
        m_pendingWidth = width;
        m_pendingStart.start();
    }
}

void MarqueeView::startScrolling(double textWidth)
{
    // With a text of 350 in a view of 272 the distance is 82, which the header's speed turns into
    // 1171 ms.
    m_scrollDistance = textWidth - m_viewWidth + margin;
    m_scrolling = true;
    Q_EMIT scrollingChanged();
}

void MarqueeView::stopScrolling()
{
    m_pendingStart.stop();
    if (!m_scrolling && m_scrollDistance == 0)
        return;
    m_scrolling = false;
    m_scrollDistance = 0;
    Q_EMIT scrollingChanged();
}
