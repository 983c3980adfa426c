#include "windowmanagerfocus.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include <xcb/xcb.h>

namespace zelvano::webview {

namespace {

xcb_intern_atom_cookie_t askForAtom(xcb_connection_t* connection, const char* name) {
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

std::optional<std::uint32_t> atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t asked) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, asked, nullptr);
    if (!reply)
        return std::nullopt;
    const std::uint32_t atom = reply->atom;
    std::free(reply); // the library's replies are the caller's to free
    return atom;
}

} // namespace

std::optional<WindowManagerFocus::Atoms> WindowManagerFocus::ofThisDisplay() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    // Both questions go out before either answer is awaited: one round trip to the server.
    const xcb_intern_atom_cookie_t askedProtocols = askForAtom(connection, "WM_PROTOCOLS");
    const xcb_intern_atom_cookie_t askedTakeFocus = askForAtom(connection, "WM_TAKE_FOCUS");
    const std::optional<std::uint32_t> protocols = atomOf(connection, askedProtocols);
    const std::optional<std::uint32_t> takeFocus = atomOf(connection, askedTakeFocus);
    if (!protocols || !takeFocus)
        return std::nullopt;
    return Atoms{*protocols, *takeFocus};
}

WindowManagerFocus::WindowManagerFocus(Atoms atoms, Handed handed)
    : atoms_(atoms), handed_(std::move(handed)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool WindowManagerFocus::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format == 32 && client->type == atoms_.protocols &&
        client->data.data32[0] == atoms_.takeFocus)
        handed_(client->data.data32[1]);
    return false; // the toolkit answers the message as ever
}

} // namespace zelvano::webview
