#pragma once

#include "lyrics/OverlayLyricState.h"

#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The overlay side of the desktop lyrics: what the last messages say to show.
// It only receives messages; the window draws these properties.
class DesktopLyricOverlayViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the overlay window")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString firstLine READ firstLine NOTIFY changed)
    Q_PROPERTY(QString secondLine READ secondLine NOTIFY changed)
    Q_PROPERTY(bool secondLineShown READ secondLineShown NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(double textSize READ textSize NOTIFY changed)
    Q_PROPERTY(double offset READ offset NOTIFY changed)
    // The height of the window the column is drawn in, told by the window.
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY changed)
    // Where the column starts in that window: follows every message.
    Q_PROPERTY(double top READ top NOTIFY changed)
public:
    explicit DesktopLyricOverlayViewModel(QObject* parent = nullptr);

    // A shared message; anything but a JSON object is ignored.
    void receive(const QJsonValue& message);
    const OverlayLyricState& current() const { return m_current; }

    bool shown() const;
    QString firstLine() const;
    QString secondLine() const;
    bool secondLineShown() const;
    // The text colour with the overlay's opacity.
    QColor textColor() const;
    double textSize() const;
    double offset() const;
    double windowHeight() const { return m_windowHeight; }
    void setWindowHeight(double height);
    double top() const { return topFor(m_windowHeight); }
    // Where the column starts in a window of this height.
    double topFor(double windowHeight) const;

Q_SIGNALS:
    void changed();

private:
    OverlayLyricState m_current;
    std::optional<PlayerSettings> m_settings;
    double m_windowHeight = 0;
};
