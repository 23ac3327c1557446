#pragma once
// Handing a file, folder, program or web address to the desktop.
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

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
    // Whether the desktop names a program for "mailto:" addresses; true when
    // it cannot be asked (its opener then decides).
    static bool hasMailProgram();
};

// Opens a web address; no result.
void OpenUrl(const QString& url);
// Opens a file, folder, program or address; true when the desktop took it.
bool ShellOpen(const QString& path);
// Opens a "mailto:" address; false when no mail program takes it.
bool OpenMailTo(const QString& url);
// Opens a "mailto:" address with the mail program; when none is set up (or
// the hand-off fails) the user is told so in a box above parent.
bool SendMailTo(QWidget* parent, const QString& url);
// What that box says.
QString NoMailProgramText();
