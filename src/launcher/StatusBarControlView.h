#pragma once

#include "launcher/MarqueeView.h"
#include "shell/RowListModel.h"

#include <QObject>
#include <QRectF>
#include <QStringList>

#include <functional>

// The content of the status item: the lyric line on the left and the
// application button at the right end. While the pointer is over the item the
// lyric line gives way to the playback buttons the application listed; when it
// leaves, the lyric line comes back. Geometry is in points, the origin at the
// item's top left. The hosts draw it; the layout is decided here.
class StatusBarControlView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QRectF frame READ frame NOTIFY layoutChanged)
    Q_PROPERTY(double buttonWidth READ buttonWidth CONSTANT)
    Q_PROPERTY(double buttonHeight READ buttonHeight CONSTANT)
    Q_PROPERTY(QRectF appButtonRect READ appButtonRect NOTIFY layoutChanged)
    Q_PROPERTY(QRectF lyricRect READ lyricRect NOTIFY layoutChanged)
    Q_PROPERTY(bool lyricInView READ lyricInView NOTIFY layoutChanged)
    Q_PROPERTY(bool lyricViewVisible READ lyricViewVisible NOTIFY layoutChanged)
    // The control buttons in the view, with the roles name, x, y, width and height.
    Q_PROPERTY(ListModelBase* buttonSlots READ buttonSlots CONSTANT)
    Q_PROPERTY(MarqueeView* lyricView READ lyricView CONSTANT)
public:
    // The six control buttons by name, in the order of their fields.
    static const QStringList controlButtonNames;

    // `thickness` is the system status bar's.
    StatusBarControlView(QRectF frame, double thickness, QFont font = QFont(), QObject* parent = nullptr);

    QRectF frame() const { return m_frame; }
    double buttonWidth() const { return m_buttonWidth; }
    double buttonHeight() const { return m_buttonHeight; }
    QRectF appButtonRect() const { return m_appButtonRect; }
    QRectF lyricRect() const { return m_lyricRect; }
    bool lyricInView() const { return m_lyricInView; }
    bool lyricViewVisible() const { return m_lyricViewVisible; }
    QStringList displayedButtons() const { return m_displayedButtons; }
    void setDisplayedButtons(QStringList names);
    ListModelBase* buttonSlots() const { return m_buttonSlots; }
    MarqueeView* lyricView() { return &m_lyricView; }

    // A new frame, then the fixed layout of the application button and the lyric line.
    void setFrame(QRectF frame);
    void layOut();
    void showButtons();
    void removeButtons();

    std::function<void(const QString&)> onControled;
    std::function<void()> onAppButton;

    Q_INVOKABLE void mouseEntered();
    Q_INVOKABLE void mouseExited();
    // A click on a control button by its name, or on the application button.
    Q_INVOKABLE void buttonClicked(const QString& name);
    Q_INVOKABLE void appButtonClicked();

Q_SIGNALS:
    void layoutChanged();
    void displayedButtonsChanged();

private:
    QRectF m_frame;
    double m_buttonWidth;
    double m_buttonHeight;
    QRectF m_appButtonRect;
    QRectF m_lyricRect;
    bool m_lyricInView = false;
    bool m_lyricViewVisible = true;
    QStringList m_displayedButtons;
    struct ButtonSlot
    {
        QString name;
        QRectF rect;
    };
    RowListModel<ButtonSlot>* m_buttonSlots;
    MarqueeView m_lyricView;
};
