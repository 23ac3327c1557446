#pragma once
// System-wide hot keys: grabbed on the X11 root window, so they reach the
// program whichever window has the focus. Where the desktop offers no grab
// (Wayland, the offscreen platform) registering does nothing, silently.
#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>

class GlobalHotKeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit GlobalHotKeys(QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    // True when the key was grabbed. An id already in use is released first.
    bool registerKey(int id, Qt::KeyboardModifiers modifiers, Qt::Key key);
    void unregisterKey(int id);
    void unregisterAll();
    bool isRegistered(int id) const { return grabs_.contains(id); }
    static bool available();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void activated(int id);

private:
    struct Grab {
        quint32 keycode;
        quint16 modifiers;
    };
    QHash<int, Grab> grabs_;
};
