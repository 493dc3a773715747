/*
 * Shows the status bar's lyric and buttons in up to two forms, an item in the tray and a small QML
 * window. createItem() wraps whichever forms are configured in one DesktopStatusItem, which passes
 * each frame and view on to both. The tray form copies text and button names out of the view
 * whenever its signals fire, while the window form hands the view itself to QML. The window is
 * made at the first addContentView(), and its position goes through QSettings: keepPosition()
 * writes it and place() reads it.
 */
#include "launcher/DesktopStatusBar.h"

#include "launcher/DesktopTray.h"
#include "launcher/StatusBarControlView.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>

#include <algorithm>

using namespace Qt::StringLiterals;

// The tray icon stays visible for as long as this object lives; the destructor takes that back,
// which also clears the lyric and resets the menu entries.
TrayStatusItem::TrayStatusItem(DesktopTray& tray, double length, double thickness)
    : m_tray(tray)
    , m_frame(0, 0, length, thickness)
{
    m_tray.setStatusItemShown(true);
}

TrayStatusItem::~TrayStatusItem()
{
    m_tray.setStatusItemShown(false);
}

void TrayStatusItem::addContentView(StatusBarControlView* view)
{
    // A replaced view must be cut off first, or its later changes would still overwrite the new
    // view's lyric and buttons.
    disconnect(m_textConnection);
    disconnect(m_buttonsConnection);
    m_view = view;
    m_textConnection = connect(view->lyricView(), &MarqueeView::textChanged, this, [this] {
        if (m_view)
            m_tray.setLyric(m_view->lyricView()->text());
    });
    m_buttonsConnection = connect(view, &StatusBarControlView::displayedButtonsChanged, this, [this] {
        if (m_view)
            m_tray.setButtons(m_view->displayedButtons());
    });
    // The signals report only later changes, so what the view holds now is copied once by hand.
    m_tray.setLyric(view->lyricView()->text());
    m_tray.setButtons(view->displayedButtons());
}

BarWindowStatusItem::BarWindowStatusItem(QQmlEngine& engine, double length, double thickness)
    : m_engine(engine)
    , m_frame(0, 0, length, thickness)
{
}

BarWindowStatusItem::~BarWindowStatusItem()
{
    // The QPointer is null when no window was made or it is already gone, and deleting null does
    // nothing.
    delete m_window.data();
}

void BarWindowStatusItem::setButtonFrame(const QRectF& frame)
{
    // A new size can push the bar over the edge, so it is placed again.
    m_frame = frame;
    place();
}

void BarWindowStatusItem::addContentView(StatusBarControlView* view)
{
    // The window is made once; a later view only replaces the property.
    if (m_window) {
        m_window->setProperty("view", QVariant::fromValue(view));
        return;
    }
    // Ownership is fixed before QML sees the views, so that its garbage collector does not delete
    // objects C++ still uses.
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(view->lyricView(), QQmlEngine::CppOwnership);
    // The views are no QML types of a module; QML reads them as plain objects.
    qRegisterMetaType<StatusBarControlView*>();
    qRegisterMetaType<MarqueeView*>();
    QQmlComponent component(&m_engine, QUrl(u"qrc:/launcher/StatusBarWindow.qml"_s));
    QObject* made = component.createWithInitialProperties(
        { { u"view"_s, QVariant::fromValue(view) }, { u"host"_s, QVariant::fromValue<QObject*>(this) } });
    m_window = qobject_cast<QQuickWindow*>(made);
    // Null here means the QML failed to load or its root is no window. Whatever was made is
    // deleted, and the next addContentView() tries again.
    if (!m_window) {
        qWarning().noquote() << component.errorString();
        delete made;
        return;
    }
    place();
    m_window->show();
}

QRect BarWindowStatusItem::allowedArea(const QRect& workArea)
{
    // The strip at the top is where a maximised window has its title bar and buttons.
    return workArea.adjusted(0, topClearance, 0, 0);
}

// With a work area of 1280x800 at 0,0 and a bar of 200x22, nothing kept gives x = 1280 - 200 - 16
// = 1064 and y = 800 - 22 - 96 = 682. A kept 1500,10 from a larger screen is moved to 1080,48.
QPoint BarWindowStatusItem::placedAt(const QRect& workArea, QSize size, std::optional<QPoint> kept)
{
    const QRect area = allowedArea(workArea);
    // At first at the bottom right, clear of the windows' title bars and of
    // the control bar along a maximised window's bottom edge.
    const QPoint wanted = kept.value_or(
        QPoint(area.right() + 1 - size.width() - margin, area.bottom() + 1 - size.height() - bottomClearance));
    // std::max keeps the upper bound from falling below the lower one, which std::clamp requires;
    // a bar wider than the area sits at its left edge.
    return { std::clamp(wanted.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())),
        std::clamp(wanted.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())) };
}

void BarWindowStatusItem::place()
{
    if (!m_window)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize size(int(m_frame.width() + 0.5), int(m_frame.height() + 0.5));
    QSettings kept(QSettings::IniFormat, QSettings::UserScope, u"Tolvane"_s, u"launcher"_s);
    const QVariant position = kept.value(positionKey);
    // An invalid value means nothing was kept, which is different from a kept point of 0,0.
    const QPoint at = placedAt(workArea, size, position.isValid() ? std::optional(position.toPoint()) : std::nullopt);
    m_window->setProperty("area", QRectF(allowedArea(workArea)));
    m_window->setGeometry(QRect(at, size));
}

void BarWindowStatusItem::keepPosition()
{
    if (!m_window)
        return;
    // The file and key must match those in place(), or the dragged position is not found again.
    QSettings kept(QSettings::IniFormat, QSettings::UserScope, u"Tolvane"_s, u"launcher"_s);
    kept.setValue(positionKey, m_window->position());
}

// Bar windows need an engine; without one the wish for them is dropped, so createItem() can
// dereference m_engine.
DesktopStatusBar::DesktopStatusBar(QQmlEngine* engine, DesktopTray* tray, bool barWindows)
    : m_engine(engine)
    , m_tray(tray)
    , m_barWindows(barWindows && engine)
{
}

namespace {

// Both forms of one item at once.
class DesktopStatusItem : public StatusItem
{
public:
    DesktopStatusItem(std::unique_ptr<TrayStatusItem> tray, std::unique_ptr<BarWindowStatusItem> bar, QRectF frame)
        : m_tray(std::move(tray))
        , m_bar(std::move(bar))
        , m_frame(frame)
    {
    }
    double length() const override { return m_frame.width(); }
    QRectF buttonFrame() const override { return m_frame; }
    void setButtonFrame(const QRectF& frame) override
    {
        m_frame = frame;
        if (m_tray)
            m_tray->setButtonFrame(frame);
        if (m_bar)
            m_bar->setButtonFrame(frame);
    }
    void addContentView(StatusBarControlView* view) override
    {
        if (m_tray)
            m_tray->addContentView(view);
        if (m_bar)
            m_bar->addContentView(view);
    }

private:
    std::unique_ptr<TrayStatusItem> m_tray;
    std::unique_ptr<BarWindowStatusItem> m_bar;
    QRectF m_frame;
};

} // namespace

// With neither form the item shows nothing but still answers with its frame.
std::unique_ptr<StatusItem> DesktopStatusBar::createItem(double length)
{
    return std::make_unique<DesktopStatusItem>(
        m_tray ? std::make_unique<TrayStatusItem>(*m_tray, length, barThickness) : nullptr,
        m_barWindows ? std::make_unique<BarWindowStatusItem>(*m_engine, length, barThickness) : nullptr,
        QRectF(0, 0, length, barThickness));
}
