#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QTimer>

// The lyric line of the status item. It shows one line; when the line is wider
// than the view it waits one second after each change and then scrolls once,
// at 70 points a second, until its end (plus a 4-point margin) shows at the
// right edge, and stays there until the next change. The scroll itself is one
// animation run by the view that draws this model.
class MarqueeView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool hasTextField READ hasTextField NOTIFY textChanged)
    Q_PROPERTY(double viewWidth READ viewWidth NOTIFY geometryChanged)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY scrollingChanged)
    Q_PROPERTY(double scrollDistance READ scrollDistance NOTIFY scrollingChanged)
    Q_PROPERTY(int scrollDurationMs READ scrollDurationMs NOTIFY scrollingChanged)
    Q_PROPERTY(QFont font READ font CONSTANT)
public:
    static constexpr double margin = 4.0;
    static constexpr int startDelayMs = 1000;
    static constexpr double speed = 70.0;

    explicit MarqueeView(QFont font = QFont(), QObject* parent = nullptr);

    QString text() const { return m_text; }
    bool hasTextField() const { return m_hasTextField; }
    double viewWidth() const { return m_viewWidth; }
    void setViewWidth(double width);
    bool scrolling() const { return m_scrolling; }
    double scrollDistance() const { return m_scrollDistance; }
    int scrollDurationMs() const { return int(m_scrollDistance / speed * 1000.0 + 0.5); }
    QFont font() const { return m_font; }

    // The view entered a superview: the text field is made once, with "Tolvane".
    void viewDidMoveToSuperview();
    void setLyricText(const QString& text);
    double measure(const QString& text) const;
    // Whether a start is waiting for its second to pass.
    bool startPending() const { return m_pendingStart.isActive(); }

Q_SIGNALS:
    void textChanged();
    void geometryChanged();
    void scrollingChanged();
    // The line goes back to its start at once (a change of text).
    void scrolledToStart();

private:
    void scrollIfOverflowing();
    void startScrolling(double textWidth);
    void stopScrolling();

    QFont m_font;
    QString m_text;
    bool m_hasTextField = false;
    double m_viewWidth = 0;
    bool m_scrolling = false;
    double m_scrollDistance = 0;
    double m_pendingWidth = 0;
    QTimer m_pendingStart;
};
