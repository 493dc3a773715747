/*
 * Turns the messages from the main side into the text, colour and position that the overlay window
 * draws. receive() replaces the line state as a whole but holds the settings apart, so a message
 * without settings leaves the look as it was. The getters compute from these two on every read,
 * and the single changed() signal makes the window read them again.
 */
#include "lyrics/DesktopLyricOverlayViewModel.h"

#include <QCoreApplication>

#include "core/Texts.h"

#include <algorithm>

using namespace Qt::StringLiterals;

DesktopLyricOverlayViewModel::DesktopLyricOverlayViewModel(QObject* parent)
    : QObject(parent)
{
}

void DesktopLyricOverlayViewModel::receive(const QJsonValue& message)
{
    if (!message.isObject())
        return;
    OverlayLyricState next = overlayLyricStateFromJson(message.toObject());
    // Has to run before m_current is replaced: a line the message leaves out is filled from the
    // one on display, while a line it does carry wins.
    if (next.useLastLyric) {
        if (!next.firstLine)
            next.firstLine = m_current.firstLine;
        if (!next.secondLine)
            next.secondLine = m_current.secondLine;
    }
    if (next.playerSettings)
        m_settings = next.playerSettings;
    m_current = std::move(next);
    Q_EMIT changed();
}

bool DesktopLyricOverlayViewModel::shown() const
{
    return m_settings && m_settings->enableDesktopLyric;
}

QString DesktopLyricOverlayViewModel::firstLine() const
{
    if (!m_current.isPlaying) {
        return m_current.inBackground ? QCoreApplication::translate(
                   "DesktopLyricOverlayViewModel", "Music is paused, desktop lyrics will be hidden soon")
                                      : QCoreApplication::translate("DesktopLyricOverlayViewModel",
                                          "Lyrics will be displayed when the song is playing");
    }
    return m_current.firstLine.value_or(QString());
}

QString DesktopLyricOverlayViewModel::secondLine() const
{
    return m_current.secondLine.value_or(QString());
}

bool DesktopLyricOverlayViewModel::secondLineShown() const
{
    return m_current.isPlaying && m_current.secondLine.has_value();
}

QColor DesktopLyricOverlayViewModel::textColor() const
{
    const PlayerSettings settings = m_settings.value_or(PlayerSettings());
    QColor color = QColor::fromRgba(settings.desktopLyricTextColor);
    // The opacity scales the colour's own alpha: alpha 0.5 with opacity 0.5 gives 0.25. Without
    // the clamp a stored opacity above 1 could push alpha out of range.
    color.setAlphaF(float(color.alphaF() * std::clamp(settings.desktopLyricOpacity, 0.0, 1.0)));
    return color;
}

double DesktopLyricOverlayViewModel::textSize() const
{
    return m_settings.value_or(PlayerSettings()).desktopLyricTextSize;
}

double DesktopLyricOverlayViewModel::offset() const
{
    return m_settings.value_or(PlayerSettings()).desktopLyricOffset;
}

void DesktopLyricOverlayViewModel::setWindowHeight(double height)
{
    if (height == m_windowHeight)
        return;
    m_windowHeight = height;
    Q_EMIT changed();
}

double DesktopLyricOverlayViewModel::topFor(double windowHeight) const
{
    const double top = offset();
    // An offset beyond the window's height would put the column out of sight, so it moves up to
    // leave room for two lines and 4 more: height 80, offset 100 and text size 20 give 80 - 40 - 4
    // = 36.
    return windowHeight < top ? windowHeight - 2 * textSize() - 4 : top;
}
