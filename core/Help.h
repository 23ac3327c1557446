#pragma once
// The program's own help: HTML pages kept in resources/help and built into
// the program (":/help/<file>.html"). Each page names its topic in its
// <title>, which is the caption of the 帮助 menu item that opens it.
//
// Adding a page: write resources/help/<name>.html (UTF-8, a <title> that is
// exactly the menu caption), link it from index.html, and call
// Help::ShowTopic(caption) from the menu item. A page that answers further
// topics names them in <meta name="topics" content="a;b">. Every file of
// that folder is built in; nothing else needs listing.
#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

namespace Help {

// 帮助目录 (F1) and the help buttons: the help file beside the program
// ("帮助.chm", then "help.chm") when one exists, else our help window on its
// contents page. False when there is no help at all.
bool ShowContents(QWidget* parent = nullptr);

// An item of a 帮助 sub-menu: the web address that config.ini [HelpPages]
// keeps under the topic when one is set, else our page whose title is the
// topic. False when neither exists.
bool ShowTopic(const QString& topic, QWidget* parent = nullptr);

// A help command with a web address of its own (an installation setting):
// the address when one is set, else our page of topic.
bool ShowAddressOrTopic(const QString& address, const QString& topic, QWidget* parent = nullptr);

// Adds the sub-menu "帮助" to menu, one item per topic, each opening its page.
QMenu* AddTopicMenu(QMenu* menu, const QStringList& topics);

// "qrc:/help/<file>.html" of the page titled topic; empty when none is.
QString PageForTopic(const QString& topic);
// The title of the page that answers topic (topic itself, or the title of
// the page naming it among its further topics); empty when none does.
QString TitleForTopic(const QString& topic);
// The titles of all pages.
QStringList Topics();

} // namespace Help
