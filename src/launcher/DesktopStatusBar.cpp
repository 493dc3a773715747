#include "launcher/DesktopStatusBar.h"

#include "core/Texts.h"
#include "launcher/StatusBarControlView.h"

#include <QAction>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace {

QString buttonLabel(const QString& name)
{
    if (name == u"pause"_s)
        return pickText(u"Pause"_s, u"暂停"_s);
    if (name == u"play"_s)
        return pickText(u"Play"_s, u"播放"_s);
    if (name == u"previous"_s)
        return pickText(u"Previous"_s, u"上一首"_s);
    if (name == u"next"_s)
        return pickText(u"Next"_s, u"下一首"_s);
    if (name == u"love"_s)
        return pickText(u"Love"_s, u"收藏"_s);
    if (name == u"unlove"_s)
        return pickText(u"Unlove"_s, u"取消收藏"_s);
    return {};
}

// The application's mark for the tray: a note on a round field.
QIcon trayIconImage()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x4c, 0x6e, 0xf5));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 60, 60);
    painter.setBrush(Qt::white);
    painter.drawEllipse(16, 38, 16, 12);
    painter.drawRect(28, 14, 4, 30);
    painter.drawRect(28, 14, 18, 5);
    return QIcon(pixmap);
}

} // namespace

TrayStatusItem::TrayStatusItem(double length, double thickness)
    : m_frame(0, 0, length, thickness)
    , m_menu(std::make_unique<QMenu>())
    , m_tray(std::make_unique<QSystemTrayIcon>(trayIconImage()))
{
    m_tray->setContextMenu(m_menu.get());
    m_tray->setToolTip(u"Tolvane"_s);
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_view)
            m_view->appButtonClicked();
    });
    rebuildMenu();
    m_tray->show();
}

TrayStatusItem::~TrayStatusItem()
{
    m_tray->hide();
}

void TrayStatusItem::addContentView(StatusBarControlView* view)
{
    disconnect(m_textConnection);
    disconnect(m_buttonsConnection);
    m_view = view;
    m_textConnection = connect(view->lyricView(), &MarqueeView::textChanged, this, [this] { showLyric(); });
    m_buttonsConnection
        = connect(view, &StatusBarControlView::displayedButtonsChanged, this, [this] { rebuildMenu(); });
    showLyric();
    rebuildMenu();
}

void TrayStatusItem::showLyric()
{
    if (m_view)
        m_tray->setToolTip(m_view->lyricView()->text());
}

void TrayStatusItem::rebuildMenu()
{
    m_menu->clear();
    if (m_view) {
        for (const QString& name : m_view->displayedButtons()) {
            const QString label = buttonLabel(name);
            if (label.isEmpty())
                continue;
            QAction* action = m_menu->addAction(label);
            action->setObjectName(name);
            connect(action, &QAction::triggered, this, [this, name] {
                if (m_view)
                    m_view->buttonClicked(name);
            });
        }
        m_menu->addSeparator();
    }
    QAction* app = m_menu->addAction(pickText(u"Show or Hide Tolvane"_s, u"显示或隐藏 Tolvane"_s));
    app->setObjectName(u"app"_s);
    connect(app, &QAction::triggered, this, [this] {
        if (m_view)
            m_view->appButtonClicked();
    });
}

BarWindowStatusItem::BarWindowStatusItem(QQmlEngine& engine, double length, double thickness)
    : m_engine(engine)
    , m_frame(0, 0, length, thickness)
{
}

BarWindowStatusItem::~BarWindowStatusItem()
{
    delete m_window.data();
}

void BarWindowStatusItem::setButtonFrame(const QRectF& frame)
{
    m_frame = frame;
    place();
}

void BarWindowStatusItem::addContentView(StatusBarControlView* view)
{
    if (m_window) {
        m_window->setProperty("view", QVariant::fromValue(view));
        return;
    }
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(view->lyricView(), QQmlEngine::CppOwnership);
    // The views are no QML types of a module; QML reads them as plain objects.
    qRegisterMetaType<StatusBarControlView*>();
    qRegisterMetaType<MarqueeView*>();
    QQmlComponent component(&m_engine, QUrl(u"qrc:/launcher/StatusBarWindow.qml"_s));
    QObject* made = component.createWithInitialProperties({ { u"view"_s, QVariant::fromValue(view) } });
    m_window = qobject_cast<QQuickWindow*>(made);
    if (!m_window) {
        qWarning().noquote() << component.errorString();
        delete made;
        return;
    }
    place();
    m_window->show();
}

void BarWindowStatusItem::place()
{
    if (!m_window)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const int width = int(m_frame.width() + 0.5);
    const int height = int(m_frame.height() + 0.5);
    m_window->setGeometry(area.right() + 1 - width - 8, area.top() + 8, width, height);
}

DesktopStatusBar::DesktopStatusBar(QQmlEngine* engine, bool trayItems, bool barWindows)
    : m_engine(engine)
    , m_trayItems(trayItems && QSystemTrayIcon::isSystemTrayAvailable())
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

std::unique_ptr<StatusItem> DesktopStatusBar::createItem(double length)
{
    return std::make_unique<DesktopStatusItem>(
        m_trayItems ? std::make_unique<TrayStatusItem>(length, barThickness) : nullptr,
        m_barWindows ? std::make_unique<BarWindowStatusItem>(*m_engine, length, barThickness) : nullptr,
        QRectF(0, 0, length, barThickness));
}
