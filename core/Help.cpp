/*
 * Opens help by topic, preferring what an installation supplies (a help file beside the program, a
 * web address in config.ini) to the built-in pages. A topic goes from ShowTopic() through
 * PageForTopic() to the shared HelpWindow. The lookups use one pair of tables, read from the
 * resources on first use and unchanged afterwards.
 */
#include "core/Help.h"

#include "core/HelpWindow.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QRegularExpression>

namespace {

// Two tables rather than one, so that a page's own title wins over another page that merely names
// the same topic.
struct HelpPages {
    QHash<QString, QString> byTitle;     // a page's title → its page
    QHash<QString, QString> furtherTopic; // a topic a page names besides its title → that page
};

// Read once from the built-in pages. A page answers its title and the
// topics its "topics" meta names (";" between).
const HelpPages& helpPages()
{
    static const HelpPages pages = [] {
        HelpPages out;
        static const QRegularExpression titleTag(QStringLiteral("<title>\\s*(.*?)\\s*</title>"),
                                                 QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::DotMatchesEverythingOption);
        // Matches only name before content, both in double quotes; a tag written otherwise yields
        // no further topics.
        static const QRegularExpression topicsTag(
            QStringLiteral("<meta\\s+name=\"topics\"\\s+content=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
        const QDir dir(QStringLiteral(":/help"));
        // Sorted by file name, so when two pages claim one title or topic the later file replaces
        // the earlier.
        for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString html = QString::fromUtf8(f.readAll());
            // QUrl needs the "qrc:" scheme, while QDir and QFile read the same resource as
            // ":/help".
            const QString page = QStringLiteral("qrc:/help/") + name;
            const QRegularExpressionMatch m = titleTag.match(html);
            if (m.hasMatch()) out.byTitle.insert(m.captured(1), page);
            const QRegularExpressionMatch more = topicsTag.match(html);
            if (!more.hasMatch()) continue;
            for (const QString& topic : more.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                out.furtherTopic.insert(topic.trimmed(), page);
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
        // The name is appended without a separator, so AppDir() has to end with one.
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
    // Looked up before our own page, so an address set here replaces the page; one of blanks only
    // counts as unset.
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

bool ShowAddressOrTopic(const QString& address, const QString& topic, QWidget* parent)
{
    if (!address.trimmed().isEmpty()) {
        OpenUrl(address.trimmed());
        return true;
    }
    return ShowTopic(topic, parent);
}

QMenu* AddTopicMenu(QMenu* menu, const QStringList& topics)
{
    QMenu* help = menu->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("helpMenu"));
    // Each action keeps its own copy of the topic and has menu as its context, so it does nothing
    // once menu is gone.
    for (const QString& topic : topics)
        help->addAction(topic, menu, [topic, menu] { ShowTopic(topic, menu->parentWidget()); });
    return help;
}

QString PageForTopic(const QString& topic)
{
    const HelpPages& pages = helpPages();
    const QString page = pages.byTitle.value(topic);
    return page.isEmpty() ? pages.furtherTopic.value(topic) : page;
}

QString TitleForTopic(const QString& topic)
{
    const QString page = PageForTopic(topic);
    // A reverse search by value; empty too for a page that has topics but no title.
    return page.isEmpty() ? QString() : helpPages().byTitle.key(page);
}

QStringList Topics()
{
    QStringList out = helpPages().byTitle.keys();
    // QHash gives its keys in no fixed order.
    out.sort();
    return out;
}

} // namespace Help
