#include "core/Help.h"

#include "core/HelpWindow.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

// Page titles and their files, read once from the built-in pages.
const QHash<QString, QString>& helpPagesByTitle()
{
    static const QHash<QString, QString> pages = [] {
        QHash<QString, QString> out;
        static const QRegularExpression titleTag(QStringLiteral("<title>\\s*(.*?)\\s*</title>"),
                                                 QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::DotMatchesEverythingOption);
        const QDir dir(QStringLiteral(":/help"));
        for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QRegularExpressionMatch m = titleTag.match(QString::fromUtf8(f.readAll()));
            if (m.hasMatch()) out.insert(m.captured(1), QStringLiteral("qrc:/help/") + name);
        }
        return out;
    }();
    return pages;
}

} // namespace

namespace Help {

bool ShowContents(QWidget* parent)
{
    Q_UNUSED(parent);
    for (const char* name : {"帮助.chm", "help.chm"}) {
        const QString path = AppDir() + QString::fromUtf8(name);
        if (QFileInfo::exists(path)) {
            ShellOpen(path);
            return true;
        }
    }
    if (!QFileInfo::exists(QStringLiteral(":/help/index.html"))) return false;
    HelpWindow::showPage(HelpWindow::contentsPage());
    return true;
}

bool ShowTopic(const QString& topic, QWidget* parent)
{
    Q_UNUSED(parent);
    IniFile ini(ConfigIniPath());
    const QString address = ini.readString(QStringLiteral("HelpPages"), topic).trimmed();
    if (!address.isEmpty()) {
        OpenUrl(address);
        return true;
    }
    const QString page = PageForTopic(topic);
    if (page.isEmpty()) return false;
    HelpWindow::showPage(QUrl(page));
    return true;
}

QString PageForTopic(const QString& topic) { return helpPagesByTitle().value(topic); }

QStringList Topics()
{
    QStringList out = helpPagesByTitle().keys();
    out.sort();
    return out;
}

} // namespace Help
