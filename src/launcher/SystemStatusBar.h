#pragma once

#include <QRectF>

#include <memory>

class StatusBarControlView;

// One item in the system status bar, from its creation to its removal (the
// end of the object). Its button shows one content view.
class StatusItem
{
public:
    virtual ~StatusItem() = default;
    virtual double length() const = 0;
    virtual QRectF buttonFrame() const = 0;
    virtual void setButtonFrame(const QRectF& frame) = 0;
    // Shows `view` in the item's button; a view shown by an older item moves here.
    virtual void addContentView(StatusBarControlView* view) = 0;
};

// Where status items live: the tray, a bar window, or a fake in the tests.
class SystemStatusBar
{
public:
    virtual ~SystemStatusBar() = default;
    virtual double thickness() const = 0;
    virtual std::unique_ptr<StatusItem> createItem(double length) = 0;
};
