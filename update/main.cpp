// The update program: started by the program with its build number as the
// only argument; without an argument it ends at once.
#include "platform/DebugLog.h"
#include "platform/QtTranslations.h"
#include "update/UpdateWindow.h"

#include <QApplication>
#include <QLocale>
#include <csignal>

int main(int argc, char** argv)
{
    if (argc < 2) return 0;
    // A file-size limit fails the write (and so the update, with its reason)
    // instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quillmarch-update"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    LoadQtChineseTranslations(app);
    DebugLog::install();
    updater::UpdateWindow window(updater::InstalledBuildFromArgument(QString::fromLocal8Bit(argv[1])));
    window.show();
    return app.exec();
}
