/*
 * Splits the item's frame between a fixed button at the right end and an area to its left, which
 * holds either the lyric line or a row of control buttons. Pointer entry and exit switch between
 * the two, and layoutChanged tells the drawing side. Clicks leave through the two callbacks, which
 * may be unset.
 */
#include "launcher/StatusBarControlView.h"

#include <QDebug>

using namespace Qt::StringLiterals;

const QStringList StatusBarControlView::controlButtonNames
    = { u"pause"_s, u"play"_s, u"previous"_s, u"next"_s, u"love"_s, u"unlove"_s };

StatusBarControlView::StatusBarControlView(QRectF frame, double thickness, QFont font, QObject* parent)
    : QObject(parent)
    , m_frame(frame)
    , m_buttonWidth(thickness + 4.0)
    , m_buttonHeight(thickness)
    , m_buttonSlots(
          new RowListModel<ButtonSlot>({ { "name", [](const ButtonSlot& b) { return b.name; } },
                                           { "x", [](const ButtonSlot& b) { return b.rect.x(); } },
                                           { "y", [](const ButtonSlot& b) { return b.rect.y(); } },
                                           { "width", [](const ButtonSlot& b) { return b.rect.width(); } },
                                           { "height", [](const ButtonSlot& b) { return b.rect.height(); } } },
              this))
    , m_lyricView(std::move(font))
{
    // The layout gives the lyric view its width before the first text is measured; against a width
    // of 0 that text would be scheduled to scroll.
    layOut();
    m_lyricView.viewDidMoveToSuperview();
}

void StatusBarControlView::setFrame(QRectF frame)
{
    m_frame = frame;
    layOut();
}

void StatusBarControlView::layOut()
{
    const double width = m_frame.width();
    // For a width of 300 and a thickness of 24 the button is 28 wide: it starts at 272, and the
    // lyric line gets the 272 to its left.
    m_appButtonRect = QRectF(width - m_buttonWidth, 0, m_buttonWidth, m_buttonHeight);
    m_lyricRect = QRectF(0, -3.0, width - m_buttonWidth, m_buttonHeight);
    m_lyricView.setViewWidth(m_lyricRect.width());
    // The lyric line goes back into the view unless the buttons have its place.
    m_lyricInView = m_lyricViewVisible;
    Q_EMIT layoutChanged();
}

void StatusBarControlView::setDisplayedButtons(QStringList names)
{
    // Only the list changes here; buttons already placed stay until showButtons runs again.
    m_displayedButtons = std::move(names);
    Q_EMIT displayedButtonsChanged();
}

void StatusBarControlView::showButtons()
{
    // Clearing first lets a repeated call replace the row instead of adding to it.
    removeButtons();
    const qsizetype count = m_displayedButtons.size();
    // Leaves room for the application button and a gap of 4 after each control button. With width
    // 300, button width 28 and three names, x0 is 176, the slots start at 176, 208 and 240, and
    // the last ends at 268, 4 before the application button.
    const double x0 = m_frame.width() - m_buttonWidth * double(count + 1) - 4.0 * double(count);
    QList<ButtonSlot> placed;
    for (qsizetype i = 0; i < count; ++i) {
        const QString& name = m_displayedButtons.at(i);
        // An unknown name gets no slot but still uses up its index, so its place stays empty.
        if (!controlButtonNames.contains(name)) {
            qDebug().noquote() << u"no button added."_s;
            continue;
        }
        placed.append({ name, QRectF(x0 + double(i) * (m_buttonWidth + 4.0), 0.0, m_buttonWidth, m_buttonHeight) });
    }
    m_buttonSlots->appendRows(std::move(placed));
    m_lyricViewVisible = false;
    Q_EMIT layoutChanged();
}

void StatusBarControlView::removeButtons()
{
    if (m_buttonSlots->count() == 0)
        return;
    m_buttonSlots->clear();
    Q_EMIT layoutChanged();
}

void StatusBarControlView::mouseEntered()
{
    m_lyricInView = false;
    showButtons();
}

void StatusBarControlView::mouseExited()
{
    // This returns without a signal when no button was placed, so the signal below is needed to
    // announce the lyric line's return.
    removeButtons();
    m_lyricInView = true;
    m_lyricViewVisible = true;
    Q_EMIT layoutChanged();
}

void StatusBarControlView::buttonClicked(const QString& name)
{
    if (controlButtonNames.contains(name) && onControled)
        onControled(name);
}

void StatusBarControlView::appButtonClicked()
{
    if (onAppButton)
        onAppButton();
}
