/*
 * Grabs key combinations on the X11 root window and turns the presses that come back into
 * activated() signals. Registering translates the Qt key to a keysym and then a keycode, grabs it
 * once per lock state, and stores keycode and modifiers in grabs_ under the caller's id. The
 * native event filter compares incoming presses with that table. Release reads the same table to
 * know what to ungrab, so an entry stays there until its grabs are given back.
 */
#include "platform/GlobalHotKeys.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

struct X11 {
    Display* display = nullptr;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

// Asked anew for each operation instead of being cached. Without an X11 application all members
// stay null or zero, and callers test for that.
X11 x11()
{
    X11 out;
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app) return out;
    out.display = app->display();
    out.connection = app->connection();
    if (out.display) out.root = DefaultRootWindow(out.display);
    return out;
}

KeySym keysymFor(Qt::Key key)
{
    // Relies on both libraries numbering these ranges consecutively: Key_F3 is Key_F1 + 2 and so
    // gives XK_F1 + 2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return XK_F1 + (key - Qt::Key_F1);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return XK_0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_PageDown: return XK_Page_Down;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Pause: return XK_Pause;
    case Qt::Key_Print: return XK_Print;
    default: return NoSymbol;
    }
}

quint16 x11Modifiers(Qt::KeyboardModifiers m)
{
    quint16 out = 0;
    if (m & Qt::ShiftModifier) out |= XCB_MOD_MASK_SHIFT;
    if (m & Qt::ControlModifier) out |= XCB_MOD_MASK_CONTROL;
    if (m & Qt::AltModifier) out |= XCB_MOD_MASK_1;
    if (m & Qt::MetaModifier) out |= XCB_MOD_MASK_4;
    return out;
}

// Num Lock and Caps Lock must not stop a hot key.
const quint16 kLockVariants[] = {0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};

} // namespace

GlobalHotKeys::GlobalHotKeys(QObject* parent) : QObject(parent)
{
    if (available()) qGuiApp->installNativeEventFilter(this);
}

GlobalHotKeys::~GlobalHotKeys()
{
    // Needs the connection, so it runs while the application object may still exist; afterwards
    // x11() would return nulls and nothing would be ungrabbed.
    unregisterAll();
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool GlobalHotKeys::available() { return x11().connection != nullptr; }

bool GlobalHotKeys::registerKey(int id, Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    // Happens before any check, so a failed registration leaves the id without its former key.
    unregisterKey(id);
    const X11 x = x11();
    if (!x.connection || !x.display) return false;
    const KeySym sym = keysymFor(key);
    if (sym == NoSymbol) return false;
    const KeyCode code = XKeysymToKeycode(x.display, sym);
    // Zero means that no key of the current keyboard layout produces this keysym.
    if (!code) return false;
    const quint16 mods = x11Modifiers(modifiers);
    bool ok = true;
    for (quint16 lock : kLockVariants) {
        // X matches modifiers exactly, so each lock state needs its own grab: Ctrl+Alt (0x0C) is
        // grabbed as 0x0C, 0x1C, 0x0E and 0x1E. The checked form lets the refusal be read right
        // here.
        xcb_void_cookie_t c = xcb_grab_key_checked(x.connection, 1, x.root, mods | lock, code, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* e = xcb_request_check(x.connection, c)) {
            ok = false; // another program holds the combination
            free(e);
        }
    }
    // One refused variant undoes them all; otherwise the key would work only in some lock states.
    if (!ok) {
        for (quint16 lock : kLockVariants) xcb_ungrab_key(x.connection, code, x.root, mods | lock);
        xcb_flush(x.connection);
        return false;
    }
    xcb_flush(x.connection);
    grabs_.insert(id, Grab{code, mods});
    return true;
}

void GlobalHotKeys::unregisterKey(int id)
{
    auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    const X11 x = x11();
    if (x.connection) {
        for (quint16 lock : kLockVariants)
            xcb_ungrab_key(x.connection, xcb_keycode_t(it->keycode), x.root, it->modifiers | lock);
        xcb_flush(x.connection);
    }
    grabs_.erase(it);
}

void GlobalHotKeys::unregisterAll()
{
    // A copy of the ids, because unregisterKey() erases from grabs_ during the loop.
    const QList<int> ids = grabs_.keys();
    for (int id : ids) unregisterKey(id);
}

bool GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || grabs_.isEmpty()) return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((ev->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
    // Stored modifiers hold no lock bits, so they are removed here too: 0x1C with Num Lock on
    // becomes 0x0C.
    const quint16 state = key->state & ~(XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK);
    for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
        if (it->keycode == key->detail && it->modifiers == state) {
            // The iterator is not used after the signal, so a slot may register or release keys.
            // Returning true ends the event's handling.
            Q_EMIT activated(it.key());
            return true;
        }
    }
    return false;
}
