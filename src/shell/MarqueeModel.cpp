/*
 * Decides when and how far one row of text scrolls. Widths set before the component is complete
 * are only stored; after that a new text width resets the row and starts the delay timer, which
 * starts the scroll, and a second timer ends it. Each timer clears its id as it fires, so
 * cancelling touches just the pending ones.
 */
#include "shell/MarqueeModel.h"

#include <cmath>

MarqueeModel::MarqueeModel(QObject* parent)
    : QObject(parent)
    , m_ownScheduler(std::make_unique<TimerScheduler>())
    , m_scheduler(*m_ownScheduler)
{
}

MarqueeModel::MarqueeModel(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

MarqueeModel::~MarqueeModel()
{
    // Both timer callbacks capture this, and a scheduler passed in may outlive the model.
    cancelTimers();
}

int MarqueeModel::scrollDurationMs(double distance, double speed)
{
    if (speed <= 0 || distance <= 0)
        return 0;
    // Distance 100 at speed 40 gives 100 / 68.8 seconds, so 1453 ms.
    return int(std::floor(distance / (speed * 1.72) * 1000));
}

void MarqueeModel::setTextWidth(double width)
{
    if (width == m_textWidth)
        return;
    m_textWidth = width;
    measured();
}

void MarqueeModel::setAvailableWidth(double width)
{
    if (width == m_availableWidth)
        return;
    m_availableWidth = width;
    const bool fits = !overflowing();
    // Only the layout follows a resize here; a delay or scroll under way keeps running.
    m_leadingSpace = m_centerWhenFits && fits ? (m_availableWidth - m_textWidth) / 2 : 0;
    Q_EMIT layoutChanged();
}

double MarqueeModel::trailingSpace() const
{
    return std::max(0.0, m_availableWidth - m_textWidth) + gap;
}

void MarqueeModel::componentComplete()
{
    m_complete = true;
    measured();
}

void MarqueeModel::measured()
{
    if (!m_complete)
        return;
    // The same width is the same text: it never scrolls twice.
    if (m_textWidth == m_measuredWidth)
        return;
    m_measuredWidth = m_textWidth;
    cancelTimers();
    const bool wasMoved = m_scrolling || m_position != 0;
    m_scrolling = false;
    m_position = 0;
    m_leadingSpace = m_centerWhenFits && !overflowing() ? (m_availableWidth - m_textWidth) / 2 : 0;
    Q_EMIT layoutChanged();
    if (wasMoved)
        Q_EMIT scrollChanged();
    m_startTimer = m_scheduler.schedule(m_startDelayMs, [this] {
        m_startTimer = 0;
        startScroll();
    });
}

void MarqueeModel::startScroll()
{
    // Checked after the delay, so a space widened meanwhile prevents the scroll.
    if (!overflowing())
        return;
    // Text of 300 in a space of 200 moves by 100 when it stops at the end, otherwise by 310, the
    // text plus the gap.
    m_scrollTarget = m_stopAtEnd ? m_textWidth - m_availableWidth : m_textWidth + gap;
    m_scrollDuration = scrollDurationMs(m_scrollTarget, m_speed);
    m_scrolling = true;
    Q_EMIT scrollChanged();
    m_endTimer = m_scheduler.schedule(m_scrollDuration, [this] {
        m_endTimer = 0;
        endScroll();
    });
}

void MarqueeModel::endScroll()
{
    m_scrolling = false;
    // Without stopping at the end the copy now stands where the text began:
    // the jump back to the start looks like a seamless wrap.
    m_position = m_stopAtEnd ? m_scrollTarget : 0;
    Q_EMIT scrollChanged();
}

void MarqueeModel::cancelTimers()
{
    if (m_startTimer)
        m_scheduler.cancel(m_startTimer);
    if (m_endTimer)
        m_scheduler.cancel(m_endTimer);
    m_startTimer = 0;
    m_endTimer = 0;
}
