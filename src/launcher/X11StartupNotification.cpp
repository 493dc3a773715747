/*
 * Tells the X11 desktop that a launch identified by a startup id has finished. The id is quoted
 * into a "remove:" text, which is broadcast to the root window as a chain of client messages from
 * a short-lived window. Without an X11 connection or an id nothing is sent.
 */
#include "launcher/X11StartupNotification.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

QByteArray startupRemoveMessage(const QString& startupId)
{
    QString value = startupId;
    // Backslashes are doubled first; in the other order those added before quotes would be doubled
    // too.
    value.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s);
    // An id with a space or an escaped character is put in quotes: a"b becomes ID="a\"b", while a
    // plain abc stays bare.
    if (value.contains(u' ') || value != startupId)
        value = u'"' + value + u'"';
    return (u"remove: ID="_s + value).toUtf8();
}

namespace {

// Waits for the server's answer and gives XCB_ATOM_NONE when there is none.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

} // namespace

void completeX11StartupNotification(const QString& startupId)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || startupId.isEmpty())
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    // The message goes in pieces of 20 bytes from a window of the sender's own,
    // the first as BEGIN; its closing zero byte ends it.
    const xcb_window_t sender = xcb_generate_id(connection);
    // The window is never mapped; its id marks the pieces as belonging to one message.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, sender, screen->root, -100, -100, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    QByteArray message = startupRemoveMessage(startupId);
    message.append('\0');
    for (qsizetype at = 0; at < message.size(); at += 20) {
        // Zeroed for each piece, so the unused tail of a short last one is zero. A message of 45
        // bytes goes out as 20, 20 and 5.
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = at == 0 ? begin : more;
        const qsizetype length = std::min<qsizetype>(20, message.size() - at);
        std::memcpy(event.data.data8, message.constData() + at, size_t(length));
        xcb_send_event(
            connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    xcb_destroy_window(connection, sender);
    // xcb buffers requests, so without the flush the messages could stay unsent.
    xcb_flush(connection);
}
