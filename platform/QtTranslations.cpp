#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool LoadQtChineseTranslations(QCoreApplication& app)
{
    // "qt" names the translations of every Qt module the system has; where
    // that catalogue cannot be loaded, the base module's alone. Web pages'
    // context menus come from the web engine's.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool base = false;
    for (const char* catalogue : {"qt", "qtbase"}) {
        auto* t = new QTranslator(&app);
        if (t->load(chinese, QLatin1String(catalogue), QStringLiteral("_"), folder)) {
            app.installTranslator(t);
            base = true;
            break;
        }
        delete t;
    }
    for (const char* catalogue : {"qtwebengine", "qtmultimedia"}) {
        auto* t = new QTranslator(&app);
        if (t->load(chinese, QLatin1String(catalogue), QStringLiteral("_"), folder)) app.installTranslator(t);
        else delete t;
    }
    return base;
}
