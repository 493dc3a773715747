#pragma once

#include "shell/Scheduler.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The decisions of a one-line text that scrolls once when it is wider than
// its space: where the text sits, whether it overflows, and when and how far
// the row scrolls. The row scrolls once per new text (a new measured width),
// after the start delay; the view runs the animation it is told.
class MarqueeModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(double textWidth READ textWidth WRITE setTextWidth NOTIFY layoutChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(double speed MEMBER m_speed NOTIFY settingsChanged)
    Q_PROPERTY(bool stopAtEnd MEMBER m_stopAtEnd NOTIFY settingsChanged)
    Q_PROPERTY(int startDelay MEMBER m_startDelayMs NOTIFY settingsChanged)
    Q_PROPERTY(bool centerWhenFits MEMBER m_centerWhenFits NOTIFY settingsChanged)
    Q_PROPERTY(bool overflowing READ overflowing NOTIFY layoutChanged)
    Q_PROPERTY(double leadingSpace READ leadingSpace NOTIFY layoutChanged)
    Q_PROPERTY(double trailingSpace READ trailingSpace NOTIFY layoutChanged)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY scrollChanged)
    Q_PROPERTY(double scrollTarget READ scrollTarget NOTIFY scrollChanged)
    Q_PROPERTY(int scrollDuration READ scrollDuration NOTIFY scrollChanged)
    Q_PROPERTY(double position READ position NOTIFY scrollChanged)
public:
    // Between the end of the text and its copy.
    static constexpr double gap = 10;

    explicit MarqueeModel(QObject* parent = nullptr);
    // On a clock the caller moves (tests).
    explicit MarqueeModel(Scheduler& scheduler, QObject* parent = nullptr);
    ~MarqueeModel() override;

    // floor(distance / (speed x 1.72) x 1000) milliseconds.
    static int scrollDurationMs(double distance, double speed);

    double textWidth() const { return m_textWidth; }
    void setTextWidth(double width);
    double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);
    void setSpeed(double speed) { m_speed = speed; }
    void setStopAtEnd(bool stop) { m_stopAtEnd = stop; }
    void setStartDelay(int ms) { m_startDelayMs = ms; }
    void setCenterWhenFits(bool center) { m_centerWhenFits = center; }

    bool overflowing() const { return m_textWidth > m_availableWidth; }
    double leadingSpace() const { return m_leadingSpace; }
    double trailingSpace() const;
    bool scrolling() const { return m_scrolling; }
    double scrollTarget() const { return m_scrollTarget; }
    int scrollDuration() const { return m_scrollDuration; }
    // Where the row rests while it does not scroll.
    double position() const { return m_position; }

    // Made by QML, it measures once all its settings are in.
    void classBegin() override { m_complete = false; }
    void componentComplete() override;

Q_SIGNALS:
    void layoutChanged();
    void settingsChanged();
    void scrollChanged();

private:
    void measured();
    void startScroll();
    void endScroll();
    void cancelTimers();

    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler& m_scheduler;
    double m_textWidth = 0;
    double m_measuredWidth = 0;
    double m_availableWidth = 0;
    double m_speed = 40;
    bool m_stopAtEnd = true;
    int m_startDelayMs = 1000;
    bool m_centerWhenFits = false;
    double m_leadingSpace = 0;
    bool m_scrolling = false;
    double m_scrollTarget = 0;
    int m_scrollDuration = 0;
    double m_position = 0;
    bool m_complete = true;
    quint64 m_startTimer = 0;
    quint64 m_endTimer = 0;
};
