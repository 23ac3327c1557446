#pragma once
// Handing a file, folder, program or web address to the desktop.
#include <QString>
#include <QUrl>
#include <functional>

class Shell {
public:
    // What a request resolves to before it reaches the desktop; tests install
    // a handler that records it instead of opening anything.
    using Handler = std::function<bool(const QUrl&)>;
    static void setHandler(Handler handler);

    // Opens a file, folder or address with the desktop's default program.
    static bool open(const QString& pathOrUrl);
    // The address as the desktop should see it: a local path becomes a file
    // URL, "www.x" becomes "http://www.x", other schemes stay.
    static QUrl toUrl(const QString& pathOrUrl);
};

// Opens a web address; no result.
void OpenUrl(const QString& url);
// Opens a file, folder, program or address; true when the desktop took it.
bool ShellOpen(const QString& path);
// Opens a "mailto:" address.
bool OpenMailTo(const QString& url);
