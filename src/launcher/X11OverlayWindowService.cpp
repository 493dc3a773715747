/*
 * Runs the desktop lyrics in a QML window with its own engine and view model. isPermitted tells
 * whether the desktop can show it, open builds engine, model and window in that order, share feeds
 * messages to the model, and close takes the three down in reverse. A failed open throws. The
 * window is held by a QPointer, which turns null once the window is deleted.
 */
#include "launcher/X11OverlayWindowService.h"

#include "lyrics/DesktopLyricOverlayViewModel.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <stdexcept>

using namespace Qt::StringLiterals;

X11OverlayWindowService::X11OverlayWindowService() = default;

X11OverlayWindowService::~X11OverlayWindowService()
{
    // The window goes before the members it uses, the model and the engine, are destroyed.
    // Deleting a null pointer is harmless when none is open.
    delete m_window.data();
}

bool X11OverlayWindowService::compositorRunning()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        const QByteArray text(display);
        const qsizetype dot = text.lastIndexOf('.');
        // Only a dot after the last colon starts a screen number: ":0.1" gives 1, while ":0" and
        // "host.lan:0" keep 0.
        if (dot > text.lastIndexOf(':'))
            screen = text.mid(dot + 1).toInt();
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // This and the owner query below each wait for the server's answer. A null reply counts as no
    // compositor, and the caller has to free the replies.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool running = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return running;
}

QCoro::Task<bool> X11OverlayWindowService::isPermitted()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        co_return false;
    co_return compositorRunning();
}

QCoro::Task<void> X11OverlayWindowService::open(QString title)
{
    // A second open keeps the existing window and its title.
    if (m_window)
        co_return;
    m_engine = std::make_unique<QQmlEngine>();
    m_model = std::make_unique<DesktopLyricOverlayViewModel>();
    // The unique_ptr owns the model, so the QML engine must not collect it.
    QQmlEngine::setObjectOwnership(m_model.get(), QQmlEngine::CppOwnership);
    QQmlComponent component(m_engine.get(), QUrl(u"qrc:/Tolvane/DesktopLyricsOverlayView.qml"_s));
    QObject* made = component.createWithInitialProperties({ { u"model"_s, QVariant::fromValue(m_model.get()) } });
    // The cast gives null both when creation failed and when the root object is not a window; in
    // the second case the object still has to be deleted.
    m_window = qobject_cast<QQuickWindow*>(made);
    if (!m_window) {
        delete made;
        throw std::runtime_error(component.errorString().toStdString());
    }
    m_window->setTitle(title);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        m_window->setGeometry(screen->geometry());
    m_window->show();
    co_return;
}

QCoro::Task<void> X11OverlayWindowService::close()
{
    // The window's bindings use the model and the engine, so it is deleted first.
    delete m_window.data();
    m_model.reset();
    m_engine.reset();
    co_return;
}

void X11OverlayWindowService::share(const QJsonObject& message)
{
    // A copy through the text form: the overlay shares nothing with the sender.
    // No window manager keeps it above the others: each new line raises it again.
    if (m_window)
        m_window->raise();
    if (m_model)
        m_model->receive(QJsonDocument::fromJson(QJsonDocument(message).toJson(QJsonDocument::Compact)).object());
}
