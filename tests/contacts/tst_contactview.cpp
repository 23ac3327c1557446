// The contacts page in the running main window: opened by the navigation
// bar and the View menu, its layout from config.ini, the group tree and the
// list with sorting and counts, the letter bar, the quick search, the column
// chooser, view styles, mail, internal links, changes made elsewhere, F5 and
// another account.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"
#include "ContactRows.h"

#include "contacts/ContactCategoryPane.h"
#include "contacts/ContactDetailPane.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/ContactViewLayout.h"
#include "contacts/Contacts.h"
#include "contacts/FieldChooserDialog.h"
#include "contacts/ContactsPage.h"
#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/HelpWindow.h"
#include "core/SharedServices.h"
#include "core/PasswordPromptDialog.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/GlobalHotKeys.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "shell/GlobalSearchWindow.h"
#include "shell/MainWindow.h"
#include "shell/AccountDialog.h"
#include "shell/SettingsDialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrlQuery>

using namespace ContactRows;

namespace {

// Opens config.ini anew on each call. The tests use it before startProgram() where the page has to
// find the value when it is built; the [HelpPages] address in mailAndHelpAndSuperSearch is written
// while the program is running.
void writeIni(const QString& section, const QString& key, const QString& value)
{
    IniFile ini(ConfigIniPath());
    ini.writeString(section, key, value);
}

// Compares against what is stored in config.ini rather than against the page's own members, so a
// layout that was changed but not saved does not pass.
QString readIni(const QString& section, const QString& key)
{
    IniFile ini(ConfigIniPath());
    return ini.readString(section, key);
}

// Depth-first search for an entry with exactly this text, null when there is none. A submenu's
// entries are tried before the submenu's own title, so an inner entry wins over a title of the
// same text. Hidden entries are found too, which lets a test ask whether a command is offered.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* inner = menuAction(a->menu(), text)) return inner;
        }
        if (a->text() == text) return a;
    }
    return nullptr;
}

// The top level of a menu as the user sees it: separators and hidden entries are left out, and a
// submenu counts as its title alone, without its entries.
QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible()) out << a->text();
    return out;
}

} // namespace

// Each test runs its own program. init() prepares a fresh home, startProgram() builds the window
// and the account, the test adds its rows, and openPage() then shows the page that reads them.
// After that the tests drive the real widgets through the helpers and compare the models, the
// count label and config.ini. cleanup() takes the program down again, also after a failed check.
class TestContactView : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    // Made before the main window and released after it, so the window does not outlive the shared
    // services.
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    // Looked up on every call instead of being kept, because F5 and opening another account free
    // the page. The result is null while the main window holds no contacts page, so list() and
    // tree(), which use it unchecked, need a successful openPage() first.
    ContactsPage* page() const { return qobject_cast<ContactsPage*>(main_->view(ViewKind::Contact)); }
    ContactListModel* list() const { return page()->listModel(); }
    ContactTreeModel* tree() const { return page()->treeModel(); }

    // The running program on an account; the rows go in before the page opens.
    void startProgram()
    {
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("contacts");
        // A fixed size, so that widths and click positions do not depend on the stored window
        // size. Tests about the first start's size set their own or build the window without this
        // helper.
        main_->resize(1000, 700);
    }
    // The 人脉 button of the navigation bar.
    ContactsPage* openPage()
    {
        // Also used to come back to the page after another view, F5 or a change of account.
        // Returns null when the button is missing or hidden or the window does not get exposed, so
        // callers check the result before touching the page.
        main_->show();
        QToolButton* nav = main_->findNavButton(QStringLiteral("toolbar06"));
        // isHidden() asks for the button's own hidden flag, so the answer does not depend on the
        // window being on the screen yet.
        if (!nav || nav->isHidden()) return nullptr;
        nav->click();
        if (!QTest::qWaitForWindowExposed(main_.get())) return nullptr;
        // Keyboard focus takes effect only in the active window, and the find box and 全选 tests
        // depend on focus. The events are then processed so that layout and focus changes are done
        // before a test measures or clicks.
        QApplication::setActiveWindow(main_.get());
        QApplication::processEvents();
        return page();
    }
    // Chooses a node with a real mouse click, so the page's own reaction to the click is what gets
    // tested. Key 0 stands for the root. The node is scrolled into view first, because a click
    // outside the viewport would miss its row.
    void clickTree(qint64 keyid)
    {
        const QModelIndex i = tree()->indexOfKey(keyid);
        page()->tree()->scrollTo(i);
        QTest::mouseClick(page()->tree()->viewport(), Qt::LeftButton, {}, page()->tree()->visualRect(i).center());
    }
    // Clicks the middle of a header section, away from the edges where a press would start
    // resizing the column. With columns of 100 pixels and no scrolling, column 3 is clicked at x =
    // 300 + 50 = 350.
    void clickHeader(int column)
    {
        QHeaderView* h = page()->list()->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }
    // The rows in their current sort order, groups included, so a single comparison checks
    // content, grouping and sorting together.
    QStringList listCaptions() const
    {
        QStringList out;
        for (int r = 0; r < list()->rowCount(); ++r) out << list()->rowAt(r).caption;
        return out;
    }
    QString count() const { return page()->countLabel()->text(); }
    // Row numbers change with each sort and reload, so look a row up just before using it. Returns
    // the first match, or -1 when the caption is not listed.
    int rowOfCaption(const QString& caption) const
    {
        for (int r = 0; r < list()->rowCount(); ++r)
            if (list()->rowAt(r).caption == caption) return r;
        return -1;
    }
    // Replaces the selection with these whole rows; an empty vector just clears it. Going through
    // the selection model avoids mouse clicks with modifier keys.
    void selectListRows(const QVector<int>& rows)
    {
        QItemSelectionModel* sel = page()->list()->selectionModel();
        sel->clearSelection();
        for (int r : rows) sel->select(list()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current index without touching the selection built above; a selecting
        // flag could reduce several rows to one.
        if (!rows.isEmpty()) sel->setCurrentIndex(list()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    }
    // The placeholder is real text in the box, and taking the focus is what empties it, so the
    // focus has to arrive before the first key. The keys are sent one at a time, so the text
    // changes with each of them: "zs" passes through "z".
    void typeInFindBox(const QString& text)
    {
        QLineEdit* box = page()->findBox();
        box->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(box, text);
    }

private Q_SLOTS:
    // Runs before every test function and every data row. The home is reset first so that the
    // test's own writeIni() calls are what it starts from. The clipboard belongs to the whole
    // process, and a link left there by one test could satisfy another.
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        QApplication::clipboard()->clear();
    }
    // Runs after each test, also when a check has failed and the test function returned early.
    void cleanup()
    {
        // The handlers go first. The mail test's handler refers to a list local to that test,
        // which no longer exists here, so nothing in the teardown below may reach it.
        Shell::setHandler({});
        Contacts::SetContactEditorOpener({});
        // The window goes before the account and the services it works with; the message box
        // answerer goes last, so it is still there for a box that appears during teardown.
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
    }

    void pageOpensFromNavigationBarAndMenu()
    {
        startProgram();
        QVERIFY(ModuleRegistry::has(ViewKind::Contact));
        ContactsPage* p = openPage();
        QVERIFY(p);
        QVERIFY(p->isVisible());
        // The cast gives both sides the same pointer type, which QCOMPARE requires.
        QCOMPARE(main_->visibleView(), static_cast<ModuleView*>(p));
        // Only the root, expanded; nothing listed until it is chosen.
        QCOMPARE(tree()->rowCount(), 1);
        QCOMPARE(tree()->root()->text, QStringLiteral("分组"));
        QVERIFY(p->tree()->isExpanded(tree()->indexOf(tree()->root())));
        QCOMPARE(list()->rowCount(), 0);
        // Choosing the root of an account without rows makes the page write its count line, here
        // with zero.
        clickTree(0);
        QCOMPARE(count(), QStringLiteral("当前窗口共0人"));
        // The main window's 删除 and 打印预览 are the page's.
        QVERIFY(menuAction(main_->operationMenu(), "删除")->isVisible());
        QVERIFY(main_->printPreviewAction()->isEnabled());
        // The View menu's item (Ctrl+5) shows the same page again.
        QAction* viewItem = nullptr;
        for (QAction* a : main_->viewMenu()->actions())
            if (a->text() == QStringLiteral("人脉")) viewItem = a;
        QVERIFY(viewItem && viewItem->isVisible());
        QCOMPARE(viewItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+5")));
        viewItem->trigger();
        // The same pointer means that the menu brought back the existing page instead of building
        // a second one.
        QCOMPARE(page(), p);
    }

    // With nothing stored, the page shows its built-in layout. The second half changes one column
    // width and the view style, saves, and checks that these land in config.ini while the
    // untouched list height is written with its default.
    void layoutWithoutConfig()
    {
        startProgram();
        ContactsPage* p = openPage();
        QVERIFY(p);
        QCOMPARE(p->leftPaneWidth(), 180);
        QCOMPARE(p->listPaneHeight(), 232);
        QCOMPARE(p->viewStyle(), int(ContactViewLayout::Report));
        QVERIFY(p->list()->isVisible());
        QStringList captions;
        QList<int> widths;
        for (int c = 0; c < list()->columnCount(); ++c) {
            captions << list()->headerData(c, Qt::Horizontal).toString();
            widths << p->list()->header()->sectionSize(c);
        }
        QCOMPARE(captions, QStringList({"姓名", "移动电话", "办公电话", "重要级别", "电子邮件"}));
        QCOMPARE(widths, QList<int>({100, 100, 100, 100, 100}));
        // What the main window leaves at exit.
        p->list()->header()->resizeSection(1, 140);
        p->setViewStyle(ContactViewLayout::SmallIcons);
        p->saveLayout();
        // Every width is followed by a comma, the last one included. Second place holds the 140
        // set above; the other four keep 100.
        QCOMPARE(readIni("UForm", "VIEWFW"), QStringLiteral("100,140,100,100,100,"));
        QCOMPARE(readIni("UForm", "ViewType"), QStringLiteral("1"));
        QCOMPARE(readIni("UForm", "ViewHeight"), QStringLiteral("232"));
    }

    // Starts from a stored layout with values that cannot be used as they stand, and checks what
    // the page puts in their place.
    void layoutFromConfig()
    {
        // One good width, a zero, an empty entry and a word, for six columns. The check below
        // expects 120 as stored, 50 for the zero, 100 for the empty entry and for the word, and
        // 100 for the two columns without an entry.
        writeIni("UForm", "VIEWFW", "120,0,,x,");
        // No view style has the number 7; the page is expected to fall back to large icons.
        writeIni("UForm", "ViewType", "7");
        writeIni("UForm", "LEFTWidth", "250");
        // The column list is stored encrypted, so the test writes it the same way. Of the seven
        // names, lxtime is not accepted as a column, which leaves six in their stored order.
        writeIni("UForm", "VIEWFIELDS", EncryptHex("uname,uqq,lxtime,glrq,ujhjnr,uemail,text1"));
        startProgram();
        ContactsPage* p = openPage();
        QVERIFY(p);
        QCOMPARE(p->viewStyle(), int(ContactViewLayout::LargeIcons));
        QVERIFY(p->iconList()->isVisible());
        QCOMPARE(p->iconList()->viewMode(), QListView::IconMode);
        QCOMPARE(p->leftPaneWidth(), 250);
        QCOMPARE(p->listColumns(), QStringList({"uname", "uqq", "glrq", "ujhjnr", "uemail", "text1"}));
        QList<int> widths;
        QStringList captions;
        for (int c = 0; c < list()->columnCount(); ++c) {
            widths << p->list()->header()->sectionSize(c);
            captions << list()->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(widths, QList<int>({120, 50, 100, 100, 100, 100}));
        QCOMPARE(captions, QStringList({"姓名", "QQ/MSN等", "生日", "纪念日", "电子邮件", "电子邮件2"}));
        // Moving the splitter writes the left pane's width at once.
        QSplitter* split = p->findChild<QSplitter*>(QStringLiteral("dfsSplitter2"));
        QVERIFY(split);
        split->setSizes({200, 800});
        // setSizes() moves the panes without emitting splitterMoved, which comes from a user's
        // drag. The signal is therefore sent by hand, with the new position and the index of the
        // handle.
        Q_EMIT split->splitterMoved(200, 1);
        QCOMPARE(readIni("UForm", "LEFTWidth"), QStringLiteral("200"));
    }

    // One group with two subgroups and four contacts, taken through loading, header clicks, a tree
    // reload and opening a subgroup from the list.
    void groupListCellsAndSorting()
    {
        startProgram();
        const qint64 g = addGroup("朋友");
        addGroup("同学", g, 2, 0);
        addGroup("邻居", g, 2, 1);
        // The levels 1, 3, 0 and 4 all differ, so sorting by importance has one possible order,
        // and it is not the order of the names. The mix of upper and lower case shows that "alice"
        // sorts before "Bob" regardless of case.
        addContact("Bob", g, {{"ulevel", 1}, {"umtel", "139"}, {"uxb", "男"}});
        addContact("alice", g, {{"ulevel", 3}, {"uxb", "女"}});
        addContact("张三", g, {{"ulevel", 0}, {"udtfmt", "阴历"}, {"uhsr", "5-3"}, {"glrq", "1980-06-16 00:00:00"}});
        addContact("Carl", g, {{"ulevel", 4}});
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->tree()->expandAll();
        clickTree(g);
        // Ascending by caption after a load, the groups on top (Chinese in
        // code page 936 order: 邻 before 同).
        QCOMPARE(listCaptions(), QStringList({"邻居", "同学", "alice", "Bob", "Carl", "张三"}));
        // Six rows are listed but four are counted: the two subgroups are not people.
        QCOMPARE(count(), QStringLiteral("当前窗口共4人"));
        const int bob = rowOfCaption("Bob");
        // One star more than the stored level: Bob's level 1 shows two. The star colour belongs to
        // this column; the cell in column 1 of the same row stays black.
        QCOMPARE(list()->index(bob, 3).data().toString(), QStringLiteral("★★"));
        QCOMPARE(list()->index(bob, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(0xF7, 0xBE, 0x13));
        QCOMPARE(list()->index(bob, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        QCOMPARE(p->list()->palette().color(QPalette::AlternateBase), Settings().listBgColor);
        QVERIFY(p->list()->alternatingRowColors());
        // The first click on a header sorts descending, the next ascending.
        clickHeader(0);
        // Turning the order round reverses each block by itself; the groups stay above the
        // contacts.
        QCOMPARE(listCaptions(), QStringList({"同学", "邻居", "张三", "Carl", "Bob", "alice"}));
        clickHeader(0);
        QCOMPARE(listCaptions(), QStringList({"邻居", "同学", "alice", "Bob", "Carl", "张三"}));
        // Column 3 sorts by the stored importance.
        clickHeader(3);
        // A first click on another column starts descending again: Carl 4, alice 3, Bob 1, 张三 0.
        // The groups stay on top and stand in ascending caption order.
        QCOMPARE(listCaptions(), QStringList({"邻居", "同学", "Carl", "alice", "Bob", "张三"}));
        // A tree load sorts ascending by caption again.
        p->loadGroupTree();
        QCOMPARE(p->sortColumn(), 0);
        QVERIFY(!p->sortDescending());
        p->tree()->expandAll();
        clickTree(g);
        QCOMPARE(listCaptions().first(), QStringLiteral("邻居"));
        // A group in the list opens its node in the tree.
        const qint64 sub = list()->rowAt(0).keyid;
        page()->openListItem(list()->index(0, 0));
        QCOMPARE(tree()->nodeOf(p->tree()->currentIndex())->keyid, sub);
        QCOMPARE(count(), QStringLiteral("当前窗口共0人"));
        // Draws the whole page into a pixmap, so the painting code runs as well.
        QVERIFY(!p->grab().isNull());
    }

    // Column 3 sorts by the stored importance digit whatever the column
    // shows: here the e-mail addresses, whose order is another.
    void importanceSortWhateverColumnThreeShows()
    {
        writeIni("UForm", "VIEWFIELDS", EncryptHex("uname,umtel,uqq,uemail,ulevel"));
        startProgram();
        const qint64 g = addGroup("客户");
        // The two orders are chosen to disagree. By address, ascending, the rows would be 甲 丁 丙 乙;
        // by importance they are 丁 乙 丙 甲. Neither direction of one matches a direction of the
        // other, so a sort by the visible text would fail the checks.
        addContact("甲", g, {{"ulevel", 3}, {"uemail", "a@example.com"}});
        addContact("乙", g, {{"ulevel", 1}, {"uemail", "z@example.com"}});
        addContact("丙", g, {{"ulevel", 2}, {"uemail", "m@example.com"}});
        addContact("丁", g, {{"ulevel", 0}, {"uemail", "b@example.com"}});
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->tree()->expandAll();
        clickTree(g);
        QCOMPARE(list()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("电子邮件"));
        // First click: descending by importance; then ascending.
        clickHeader(3);
        QCOMPARE(listCaptions(), QStringList({"甲", "丙", "乙", "丁"}));
        clickHeader(3);
        QCOMPARE(listCaptions(), QStringList({"丁", "乙", "丙", "甲"}));
        // Column 4 shows the stars: its sort follows what it shows.
        clickHeader(4);
        // Level 3 shows four stars. The row is looked up again because the click has just sorted
        // the list.
        QCOMPARE(list()->index(rowOfCaption("甲"), 4).data().toString(), QStringLiteral("★★★★"));
        QCOMPARE(listCaptions(), QStringList({"甲", "丙", "乙", "丁"}));
    }

    // The left pane keeps 180 pixels at the first start's window width
    // (900), when the window narrows further, and against the splitter.
    void leftPaneKeepsItsMinimum()
    {
        // Built by hand instead of with startProgram(), whose resize to 1000 pixels would hide the
        // width of a first start.
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("contacts");
        QCOMPARE(main_->width(), 900);
        ContactsPage* p = openPage();
        QVERIFY(p);
        // The window stays as wide as it was made; the list gives way.
        QCOMPARE(main_->width(), 900);
        QCOMPARE(p->leftPaneWidth(), 180);
        QCOMPARE(p->countLabel()->text(), QStringLiteral("当前窗口共0人"));
        // visibleRegion() leaves out what is clipped or covered, so this checks that the count can
        // be read in full, not merely that the label is wide enough.
        QVERIFY(p->countLabel()->visibleRegion().boundingRect().width() >= p->countLabel()->sizeHint().width());
        QVERIFY(p->categoryPane()->width() >= 180);
        // Events are processed after each resize so that the layout has settled before it is
        // measured. Narrowing must not push the pane below 180, and on widening the extra space
        // goes to the list.
        main_->resize(700, main_->height());
        QApplication::processEvents();
        QVERIFY2(p->leftPaneWidth() >= 180, qPrintable(QString::number(p->leftPaneWidth())));
        main_->resize(1300, main_->height());
        QApplication::processEvents();
        QCOMPARE(p->leftPaneWidth(), 180);
        // Dragged narrower by its handle: it stops at 180.
        QSplitter* split = p->findChild<QSplitter*>(QStringLiteral("dfsSplitter2"));
        QVERIFY(split);
        QSplitterHandle* handle = split->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // A move during a drag carries no button of its own but reports the left one as held, and
        // the splitter handle ignores moves without it. The handle works from the global position,
        // so that is given too. Moving 120 pixels left would take the pane from 180 to 60; it has
        // to stay at 180.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip - QPoint(120, 0)), handle->mapToGlobal(QPointF(grip - QPoint(120, 0))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(120, 0));
        QCOMPARE(p->leftPaneWidth(), 180);
    }

    // Locked with Alt+X and unlocked with the password, the page comes back
    // as it was left: the list shows the selected group's members.
    void listFollowsItsGroupAfterLockAndUnlock_data()
    {
        // Each row runs the test once with another stored search scope. The scope matters because
        // it decides what focusing the find box does: with a field set it runs a blank search that
        // empties the list, and that could wipe out the group's members when the window comes
        // back.
        QTest::addColumn<QString>("scope");
        QTest::newRow("name search") << "姓名";
        QTest::newRow("field set search") << "基本信息";
        QTest::newRow("all fields search") << "所有信息项";
    }
    void listFollowsItsGroupAfterLockAndUnlock()
    {
        QFETCH(QString, scope);
        writeIni("USERSET", "qvname", scope);
        startProgram();
        // The account gets a password so that coming back from the lock has to pass the password
        // prompt.
        QVERIFY(AccountService::setAccountPassword("pw"));
        const qint64 g = addGroup("同事");
        const qint64 a = addContact("甲", g, {{"umtel", "13900000001"}});
        addContact("乙", g, {{"umtel", "13900000002"}});
        // A contact outside the group. If the list were refilled with everybody instead of the
        // group, the count would be 3 and not 2.
        addContact("丙", 0);
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->tree()->expandAll();
        clickTree(g);
        QCOMPARE(count(), QStringLiteral("当前窗口共2人"));
        const QModelIndex row = list()->index(list()->rowOf(a), 0);
        QTest::mouseClick(p->list()->viewport(), Qt::LeftButton, {}, p->list()->visualRect(row).center());
        QCOMPARE(p->detailPane()->currentContactId(), QString::number(a));

        // The signal is emitted directly, as if the system had reported the hot key, so the test
        // does not depend on a key registered with the desktop.
        Q_EMIT main_->globalHotKeys()->activated(MainWindow::HotKeySysClose);
        QVERIFY(main_->isContentLocked());
        // The window comes back; the password prompt is answered.
        QTimer answer;
        // The prompt may run its own event loop inside showNormal(), and then no code after that
        // call could answer it. The timer is started beforehand, looks for a visible prompt every
        // 10 milliseconds and fills it in from within that loop.
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [] {
            PasswordPromptDialog* d = PasswordPromptDialog::shared();
            if (!d || !d->isVisible()) return;
            d->passwordEdit->setText(QStringLiteral("pw"));
            d->accept();
        });
        answer.start();
        main_->showNormal();
        QTRY_VERIFY(!main_->isContentLocked());
        answer.stop();
        QApplication::setActiveWindow(main_.get());
        // Gives late focus and timer events time to arrive; a refill or a blank search set off by
        // them would show in the checks below.
        QTest::qWait(50);
        QCOMPARE(tree()->nodeOf(p->tree()->currentIndex())->keyid, g);
        QCOMPARE(list()->rowCount(), 2);
        QCOMPARE(count(), QStringLiteral("当前窗口共2人"));
        // The find box must hold its placeholder again, so no search text is left that would
        // contradict the listed group.
        QCOMPARE(p->findBox()->text(), ContactsPage::placeholderText());
        // Back into the tree with the mouse: still the group's members.
        clickTree(g);
        QCOMPARE(list()->rowCount(), 2);
        QCOMPARE(count(), QStringLiteral("当前窗口共2人"));
    }

    // A tree load that arrives while a group's members and a contact are
    // shown (the account announced as opened again): the list and the
    // detail pane follow the tree, which has nothing selected; a click on
    // the group lists its members again.
    void listFollowsTheTreeAfterAReload()
    {
        startProgram();
        const qint64 g = addGroup("同事");
        const qint64 a = addContact("甲", g);
        addContact("乙", g);
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->tree()->expandAll();
        clickTree(g);
        const QModelIndex row = list()->index(list()->rowOf(a), 0);
        QTest::mouseClick(p->list()->viewport(), Qt::LeftButton, {}, p->list()->visualRect(row).center());
        QCOMPARE(p->detailPane()->currentContactId(), QString::number(a));
        // The checks follow without waiting, so the page has to finish its reload before this call
        // returns. The group and the contact still exist in the database; it is just the selection
        // that is gone.
        ChangeNotices::announceAccountOpened();
        QVERIFY(!p->tree()->currentIndex().isValid());
        QCOMPARE(list()->rowCount(), 0);
        QCOMPARE(count(), QStringLiteral("当前窗口共0人"));
        QVERIFY(p->detailPane()->currentContactId().isEmpty());
        p->tree()->expandAll();
        clickTree(g);
        QCOMPARE(list()->rowCount(), 2);
        QCOMPARE(count(), QStringLiteral("当前窗口共2人"));
    }

    // Both commands sit in the main window but act on the page's list.
    void selectAllAndInvertFromTheMainMenu()
    {
        startProgram();
        const qint64 g = addGroup("组");
        for (const char* name : {"甲", "乙", "丙"}) addContact(QString::fromUtf8(name), g);
        ContactsPage* p = openPage();
        QVERIFY(p);
        clickTree(g);
        QCOMPARE(list()->rowCount(), 3);
        QAction* selectAll = main_->findChild<QAction*>(QStringLiteral("selectAll"));
        QAction* invert = menuAction(main_->operationMenu(), "反向选择");
        QVERIFY(selectAll && invert);
        // 全选 acts only while the list has the keyboard focus.
        p->tree()->setFocus();
        selectAll->trigger();
        QVERIFY(p->selectedListRows().isEmpty());
        p->list()->setFocus();
        selectAll->trigger();
        QCOMPARE(p->selectedListRows(), QVector<int>({0, 1, 2}));
        selectListRows({0});
        // Inverting a selection of row 0 among three rows leaves rows 1 and 2.
        invert->trigger();
        QCOMPARE(p->selectedListRows(), QVector<int>({1, 2}));
    }

    void letterBar()
    {
        startProgram();
        // Ten names under one letter plus two under W make the 12 that 全部 has to report.
        for (int i = 0; i < 10; ++i) addContact(QStringLiteral("李%1").arg(i));
        addContact("Wang");
        addContact("王小明");
        ContactsPage* p = openPage();
        QVERIFY(p);
        QToolButton* all = p->letterButton("全部");
        QVERIFY(all);
        QTest::mouseClick(all, Qt::LeftButton);
        // The button's text now carries the total, so it no longer equals the plain caption. The
        // second click checks that the button still lists everybody and does not append another
        // number.
        QCOMPARE(all->text(), QStringLiteral("全部(12)"));
        QCOMPARE(count(), QStringLiteral("当前窗口共12人"));
        QTest::mouseClick(all, Qt::LeftButton); // still the 全部 button
        QCOMPARE(all->text(), QStringLiteral("全部(12)"));
        QTest::mouseClick(p->letterButton("Z"), Qt::LeftButton);
        QCOMPARE(list()->rowCount(), 0);
        QCOMPARE(count(), QStringLiteral("当前窗口共0人"));
        QTest::mouseClick(p->letterButton("W"), Qt::LeftButton);
        // W finds the Latin name by its first letter and 王小明 by the pronunciation of the surname,
        // Wang.
        QCOMPARE(listCaptions(), QStringList({"Wang", "王小明"}));
        QCOMPARE(count(), QStringLiteral("当前窗口共2人"));
    }

    // At the main window's default size (nothing stored) and at its
    // smallest the bar shows 全部 and every letter whole, none under the
    // count beside them, each taking its click; a narrow list pane narrows
    // the letters before it cuts any.
    void letterBarFitsTheWindow_data()
    {
        QTest::addColumn<bool>("smallest");
        QTest::newRow("default size") << false;
        QTest::newRow("smallest size") << true;
    }
    void letterBarFitsTheWindow()
    {
        QFETCH(bool, smallest);
        startProgram();
        // Replaces the 1000 by 700 of startProgram() with the size the settings give when nothing
        // is stored.
        main_->resize(QSize(Settings().formWidth, Settings().formHeight));
        QCOMPARE(main_->size(), QSize(900, 660)); // the size a first start has
        for (int i = 0; i < 3; ++i) addContact(QStringLiteral("Zhao%1").arg(i));
        ContactsPage* p = openPage();
        QVERIFY(p);
        if (smallest) {
            // The larger of the layout's hint and the window's set minimum, in each direction,
            // since the window can go below neither.
            main_->resize(main_->minimumSizeHint().expandedTo(main_->minimumSize()));
            QTRY_COMPARE(main_->size(), main_->minimumSizeHint().expandedTo(main_->minimumSize()));
        }
        auto* bar = p->findChild<QWidget*>(QStringLiteral("ToolBar7"));
        // The bar's height depends on how many rows its buttons need, and its parent follows with
        // 2 pixels more. Positions measured before the two agree could belong to an older layout.
        QVERIFY(bar);
        // The page laid out again for the bar's rows.
        QTRY_COMPARE(bar->parentWidget()->height(), bar->height() + 2);
        auto* countLabel = p->findChild<QLabel*>(QStringLiteral("Panel9"));
        QVERIFY(countLabel && countLabel->isVisible());
        // Mapped to the page, because the label and the buttons have different parents and their
        // rectangles can be compared only in common coordinates.
        const QRect countAt(countLabel->mapTo(p, QPoint(0, 0)), countLabel->size());
        QStringList captions{QStringLiteral("全部")};
        for (char c = 'A'; c <= 'Z'; ++c) captions << QString(QLatin1Char(c));
        for (const QString& caption : captions) {
            QToolButton* b = p->letterButton(caption);
            QVERIFY2(b && b->isVisible(), qPrintable(caption));
            // In the bar's coordinates, for the check that no edge is cut off. The comparison with
            // the count below uses the page's coordinates instead.
            const QRect at(b->mapTo(bar, QPoint(0, 0)), b->size());
            QVERIFY2(bar->rect().contains(at), qPrintable(caption + " is cut off"));
            QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(caption), qPrintable(caption + " is too narrow"));
            QVERIFY2(!countAt.intersects(QRect(b->mapTo(p, QPoint(0, 0)), b->size())),
                     qPrintable(caption + " lies under the count"));
            // childAt() names the topmost widget at the button's centre. Anything else lying over
            // the button would be returned here and would take the click.
            QVERIFY2(p->childAt(b->mapTo(p, b->rect().center())) == b, qPrintable(caption + " takes no click"));
        }
        // Z, the last, works where it shows.
        QToolButton* z = p->letterButton(QStringLiteral("Z"));
        QTest::mouseClick(z, Qt::LeftButton, {}, z->rect().center());
        QCOMPARE(list()->rowCount(), 3);
        QCOMPARE(count(), QStringLiteral("当前窗口共3人"));
    }

    // The default scope: typed text is tried on names and initials, and on mobile numbers once
    // there are enough digits.
    void quickSearchByName()
    {
        startProgram();
        addContact("张三", 0, {{"kzfield1", "ZS"}, {"umtel", "13912345678"}});
        addContact("李四", 0, {{"kzfield1", "LS"}});
        ContactsPage* p = openPage();
        QVERIFY(p);
        QCOMPARE(p->findBox()->text(), QStringLiteral("搜索人脉"));
        // Lower case finds the stored initials "ZS".
        typeInFindBox("zs");
        QCOMPARE(listCaptions(), QStringList({"张三"}));
        QCOMPARE(count(), QStringLiteral("当前窗口共1人"));
        // Five digits leave the mobile numbers alone, six search them.
        p->findBox()->setText("12345");
        QCOMPARE(list()->rowCount(), 0);
        p->findBox()->setText("123456");
        QCOMPARE(listCaptions(), QStringList({"张三"}));
        // The placeholder runs nothing; a blank text neither.
        p->findBox()->setText("搜索人脉");
        QCOMPARE(listCaptions(), QStringList({"张三"}));
        p->findBox()->setText("  ");
        QCOMPARE(listCaptions(), QStringList({"张三"}));
        // Leaving the box blank puts the placeholder back.
        p->tree()->setFocus();
        QApplication::processEvents();
        QCOMPARE(p->findBox()->text(), QStringLiteral("搜索人脉"));
    }

    // The field set scope reads 基本信息 from the settings and searches several fields, the birthday
    // among them, but behaves differently from the name search on blank text and on the count.
    void quickSearchByFieldSet()
    {
        writeIni("USERSET", "qvname", "基本信息");
        startProgram();
        addContact("生日人", 0, {{"glrq", "1980-06-16 00:00:00"}, {"udtfmt", "阳历"}, {"ulevel", 2}});
        // Same month and day but another year, so a search that ignored the year would list two
        // contacts.
        addContact("别人", 0, {{"glrq", "1981-06-16 00:00:00"}});
        ContactsPage* p = openPage();
        QVERIFY(p);
        QCOMPARE(p->searchScope(), ContactSearchScope::Basic);
        // Typed without leading zeros, yet it has to find the stored 1980-06-16 00:00:00.
        typeInFindBox("1980-6-16");
        QCOMPARE(listCaptions(), QStringList({"生日人"}));
        // The search fills the other columns as well: level 2 shows three stars.
        QCOMPARE(list()->index(0, 3).data().toString(), QStringLiteral("★★★"));
        // The count line is the searches' caller's, not theirs.
        QCOMPARE(count(), QStringLiteral("当前窗口共0人"));
        // Focusing the box empties it, which searches a blank text: nothing.
        p->tree()->setFocus();
        QApplication::processEvents();
        p->findBox()->setFocus();
        QApplication::processEvents();
        QCOMPARE(p->findBox()->text(), QString());
        QCOMPARE(list()->rowCount(), 0);
    }

    // Compares the search over all fields with a single search from the find menu, and then checks
    // that a search result survives a visit to another page.
    void quickSearchAllFieldsAndFindMenu()
    {
        writeIni("USERSET", "qvname", "所有信息项");
        startProgram();
        addContact("生日人", 0, {{"glrq", "1980-06-16 00:00:00"}, {"ufz", "老同学"}});
        addContact("别人");
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->findBox()->setFocus();
        // Matches in the middle of a value: the contact's field holds 老同学.
        p->findBox()->setText("同学");
        QCOMPARE(listCaptions(), QStringList({"生日人"}));
        QCOMPARE(count(), QStringLiteral("当前窗口共1人"));
        // Focusing the box again only rewrites the count.
        QTest::mouseClick(p->letterButton("全部"), Qt::LeftButton);
        // Everybody is listed before the box takes the focus again. In this scope the emptied box
        // must not run a search, so both rows stay.
        QCOMPARE(list()->rowCount(), 2);
        p->tree()->setFocus();
        QApplication::processEvents();
        p->findBox()->setFocus();
        QApplication::processEvents();
        QCOMPARE(list()->rowCount(), 2);
        QCOMPARE(count(), QStringLiteral("当前窗口共2人"));
        // The find menu's 基本信息 searches once; typing uses the stored scope again.
        p->findBox()->setText("1980-6-16");
        QCOMPARE(list()->rowCount(), 0);
        QCOMPARE(menuTexts(p->findMenu()), QStringList({"姓名", "基本信息", "Veskar66-个人详情", "Veskar66-家庭教育",
                                                        "Veskar66-客户关系", "所有信息项"}));
        menuAction(p->findMenu(), "基本信息")->trigger();
        QCOMPARE(listCaptions(), QStringList({"生日人"}));
        // A single added space changes the text and so runs a typed search. It uses the stored
        // scope and finds nothing, which shows that the menu's choice held for one search.
        QTest::keyClick(p->findBox(), Qt::Key_Space);
        QCOMPARE(list()->rowCount(), 0);
        QCOMPARE(p->searchScope(), ContactSearchScope::AllFields);
        // Another page and back: the page keeps what it showed, also with
        // a node selected in the tree.
        clickTree(0);
        QCOMPARE(list()->rowCount(), 2);
        p->findBox()->setText("1980-6-16");
        menuAction(p->findMenu(), "基本信息")->trigger();
        QCOMPARE(listCaptions(), QStringList({"生日人"}));
        QVERIFY(main_->showView(ViewKind::Task));
        QVERIFY(openPage() == p);
        QApplication::processEvents();
        QCOMPARE(listCaptions(), QStringList({"生日人"}));
    }

    // Opens the chooser three times: cancelled, accepted with a new order, and accepted with
    // nothing ticked.
    void columnChooser()
    {
        writeIni("UForm", "VIEWFIELDS", EncryptHex("text30,uname,umtel"));
        startProgram();
        const qint64 g = addGroup("组");
        addContact("甲", g, {{"umtel", "1"}, {"uqq", "12345"}});
        ContactsPage* p = openPage();
        QVERIFY(p);
        clickTree(g);
        QAction* choose = menuAction(p->listPopup(), "定制“详细信息”列表头");
        QVERIFY(choose);
        QCOMPARE(menuTexts(p->headerPopup()), QStringList({"定制“详细信息”列表头"}));

        // Cancel changes nothing; 上移 on the first entry does nothing.
        QStringList offered;
        {
            // Has to exist before the command is triggered, because the dialog's answer is given
            // by this callback while the dialog is open. fired() is checked afterwards; without
            // it, a dialog that did not appear would skip every check inside unnoticed.
            WhenShown<FieldChooserDialog> act([&](FieldChooserDialog* dlg) {
                QCOMPARE(dlg->windowTitle(), QStringLiteral("定制“详细信息”列表头"));
                for (int i = 0; i < dlg->entryCount(); ++i) offered << dlg->entryCaption(i);
                dlg->fieldList->setCurrentRow(0);
                dlg->btnUp->click();
                // The dialog has its own order: uname comes first although the stored list begins
                // with text30.
                QCOMPARE(dlg->entryKey(0), QStringLiteral("uname"));
                QVERIFY(dlg->isEntryChecked(0) && dlg->isEntryChecked(1) && !dlg->isEntryChecked(2));
                // A change that must be lost. After the cancel both the page's columns and the
                // stored text are compared with their former values.
                dlg->fieldList->item(0)->setCheckState(Qt::Unchecked);
                dlg->btnCancel->click();
            });
            choose->trigger();
            QVERIFY(act.fired());
        }
        QCOMPARE(offered.mid(0, 3), QStringList({"姓名", "移动电话", "性别"}));
        QVERIFY(!offered.contains("姓"));
        QVERIFY(!offered.contains("名"));
        // Every caption from the settings is offered except the two checked above, 姓 and 名.
        QCOMPARE(offered.size(), Settings().userFieldCaptions.size() - 2);
        QCOMPARE(p->listColumns(), QStringList({"text30", "uname", "umtel"}));
        QCOMPARE(readIni("UForm", "VIEWFIELDS"), EncryptHex("text30,uname,umtel"));

        // A new set in a new order: the list is read again with it.
        {
            WhenShown<FieldChooserDialog> act([&](FieldChooserDialog* dlg) {
                for (int i = 0; i < dlg->entryCount(); ++i)
                    if (dlg->entryKey(i) == QLatin1String("uqq")) {
                        // Ticks uqq and makes it the current entry. The loop that follows then
                        // moves it up until it stands in row 1, between uname and umtel, which
                        // gives the expected order uname, uqq, umtel.
                        dlg->fieldList->item(i)->setCheckState(Qt::Checked);
                        dlg->fieldList->setCurrentRow(i);
                    }
                while (dlg->fieldList->currentRow() > 1) dlg->btnUp->click();
                dlg->btnOK->click();
            });
            choose->trigger();
            QVERIFY(act.fired());
        }
        QCOMPARE(p->listColumns(), QStringList({"uname", "uqq", "umtel"}));
        QCOMPARE(ContactViewLayout::columnsFromStored(readIni("UForm", "VIEWFIELDS")), QStringList({"uname", "uqq", "umtel"}));
        QCOMPARE(list()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("QQ/MSN等"));
        // The number was in the database from the start but not among the columns, so a filled
        // cell shows that the rows were read again for the new set.
        QCOMPARE(list()->index(0, 1).data().toString(), QStringLiteral("12345"));

        // Unticking every entry restores the five default columns.
        {
            WhenShown<FieldChooserDialog> act([&](FieldChooserDialog* dlg) {
                for (int i = 0; i < dlg->entryCount(); ++i) dlg->fieldList->item(i)->setCheckState(Qt::Unchecked);
                dlg->btnOK->click();
            });
            choose->trigger();
            QVERIFY(act.fired());
        }
        QCOMPARE(p->listColumns(), ContactViewLayout::defaultColumns());
        QCOMPARE(list()->columnCount(), 5);
        // The rebuilt columns must not cost the listed group its row.
        QCOMPARE(list()->rowCount(), 1);
    }

    // Report style uses list(), and the other three share iconList() with different icon sizes and
    // flow. The commands are tried from the view menu and from the list's popup.
    void viewStyles()
    {
        startProgram();
        addContact("甲");
        ContactsPage* p = openPage();
        QVERIFY(p);
        QCOMPARE(menuTexts(p->viewMenu()), QStringList({"大图标", "小图标", "列表", "详细信息"}));
        menuAction(p->viewMenu(), "大图标")->trigger();
        QVERIFY(p->iconList()->isVisible());
        QCOMPARE(p->iconList()->iconSize(), QSize(32, 32));
        menuAction(p->listPopup(), "列表")->trigger();
        QCOMPARE(p->viewStyle(), int(ContactViewLayout::ListStyle));
        QCOMPARE(p->iconList()->flow(), QListView::TopToBottom);
        menuAction(p->listPopup(), "小图标")->trigger();
        QCOMPARE(p->iconList()->iconSize(), QSize(16, 16));
        // The popup calls this style 详细, whereas the view menu says 详细信息; menuAction() compares
        // the whole text, so each menu needs its own wording.
        menuAction(p->listPopup(), "详细")->trigger();
        QVERIFY(p->list()->isVisible());
        QVERIFY(!p->iconList()->isVisible());
    }

    // Checks the exact text put on the clipboard, line ends and trailing blank included, from the
    // tree and from the list.
    void internalLinks()
    {
        startProgram();
        const qint64 g = addGroup("组");
        addGroup("子组", g, 2, 0);
        // The keys are fixed because they become part of the link: key 7 gives Contact_7.
        addContact("A", g, {{"keyid", 7}});
        addContact("B", g, {{"keyid", 8}});
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->tree()->expandAll();
        clickTree(7);
        menuAction(p->treePopup(), "复制内部链接地址")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("\r\n{人脉}A \\\\Quillmarch:Contact_7 \r\n "));
        // A group copies nothing.
        QApplication::clipboard()->setText("unchanged");
        clickTree(g);
        menuAction(p->treePopup(), "复制内部链接地址")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("unchanged"));
        QCOMPARE(listCaptions(), QStringList({"子组", "A", "B"}));
        // Row 0 is the subgroup, so row 1 is contact A.
        selectListRows({1});
        menuAction(p->listPopup(), "复制内部链接地址")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("\r\n{人脉}A \\\\Quillmarch:Contact_7 \r\n "));
        // Three items of which one is a group: two links.
        selectListRows({0, 1, 2});
        menuAction(p->listPopup(), "复制内部链接地址")->trigger();
        // With several links each ends in its own line break, and the blank that precedes the
        // break of a single link is absent.
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("\r\n{人脉}A \\\\Quillmarch:Contact_7\r\n{人脉}B \\\\Quillmarch:Contact_8\r\n "));
        // Only the group: the clipboard is left alone.
        QApplication::clipboard()->setText("unchanged");
        selectListRows({0});
        menuAction(p->listPopup(), "复制内部链接地址")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("unchanged"));
    }

    void mailAndHelpAndSuperSearch()
    {
        QList<QUrl> opened;
        // Takes the place of the desktop: it records each address and answers true, meaning that a
        // program accepted it.
        Shell::setHandler([&](const QUrl& u) {
            opened << u;
            return true;
        });
        startProgram();
        Contacts::SetContactEditorOpener({});
        const qint64 g = addGroup("组");
        // The name contains the characters that separate parts of an address, so it would split or
        // cut the link if it were not encoded. The first mail field is empty, so the second
        // address has to be used.
        const qint64 a = addContact("A&B?#", g, {{"uemail", ""}, {"text1", "second@example.com"}});
        const QString name = QStringLiteral("A&B?#");
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->tree()->expandAll();
        clickTree(g);
        selectListRows({0});
        menuAction(p->listPopup(), "给此人发邮件")->trigger();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].scheme(), QStringLiteral("mailto"));
        QCOMPARE(opened[0].path(), QStringLiteral("second@example.com"));
        const QUrlQuery query(opened[0]);
        // One query item proves that the ampersand in the name did not start another one.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded), name + QStringLiteral(",你好！"));
        // The tree's node carries no second address.
        clickTree(a);
        menuAction(p->treePopup(), "给此人发邮件")->trigger();
        QCOMPARE(opened.size(), 2);
        // The command still opens a mail link, with no recipient in it.
        QCOMPARE(opened[1].path(), QString());
        // No mail program takes the address: said, never silently dropped.
        Shell::setHandler([&](const QUrl& u) {
            // Recorded but refused. This call is the third entry in the list, which the size check
            // further down counts on.
            opened << u;
            return false;
        });
        boxes_->clear();
        menuAction(p->listPopup(), "给此人发邮件")->trigger();
        QCOMPARE(boxes_->texts(), QStringList{NoMailProgramText()});
        QCOMPARE(boxes_->requests().first().icon, QMessageBox::Warning);
        // The desktop names no program for mail addresses: nothing is
        // started, and the same is said.
        Shell::setHandler({});
        {
            QTemporaryDir bin;
            QFile mime(bin.path() + "/xdg-mime");
            QVERIFY(mime.open(QIODevice::WriteOnly));
            mime.write("#!/bin/sh\nexit 0\n");
            mime.close();
            QVERIFY(mime.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
            menuAction(p->treePopup(), "给此人发邮件")->trigger();
            qputenv("PATH", path);
        }
        QCOMPARE(boxes_->texts(), QStringList({NoMailProgramText(), NoMailProgramText()}));
        Shell::setHandler([&](const QUrl& u) {
            opened << u;
            return true;
        });
        QCOMPARE(opened.size(), 3);  // only the one the handler refused
        // A help topic opens our own page, or the address [HelpPages] sets for it.
        const qsizetype before = opened.size();
        menuAction(p->treePopup(), "六度分隔理论")->trigger();
        QCOMPARE(opened.size(), before);
        QVERIFY(HelpWindow::shared() && HelpWindow::shared()->isVisible());
        QCOMPARE(HelpWindow::shared()->pageTitle(), QStringLiteral("六度分隔理论"));
        delete HelpWindow::shared();
        // Written while the program runs, so the command has to look the address up when it is
        // triggered.
        writeIni("HelpPages", "六度分隔理论", "https://help.example/six");
        menuAction(p->treePopup(), "六度分隔理论")->trigger();
        QCOMPARE(opened.last(), QUrl("https://help.example/six"));
        QVERIFY(menuAction(p->listPopup(), "Veskar66人脉法"));
        QVERIFY(menuAction(p->listPopup(), "250法则"));
        QVERIFY(menuAction(p->listPopup(), "人脉使用帮助"));
        // Commands whose windows come later are not offered.
        QVERIFY(!menuAction(p->listPopup(), "新人脉")->isVisible());
        QVERIFY(menuAction(p->listPopup(), "导出当前窗口人脉"));
        QVERIFY(menuAction(p->listPopup(), "删除"));
        // 超级搜索 shows the global search window.
        QToolButton* superSearch = TestWidgets::findByText<QToolButton>(p, "超级搜索");
        QVERIFY(superSearch);
        superSearch->click();
        QVERIFY(GlobalSearchWindow::shared() && GlobalSearchWindow::shared()->isVisible());
        GlobalSearchWindow::shared()->hide();
    }

    // Each step writes to the database directly and then announces the change, as another part of
    // the program would. The page has to follow in the tree, the list and the count without being
    // reopened.
    void changesMadeElsewhere()
    {
        startProgram();
        const qint64 g = addGroup("组");
        const qint64 other = addGroup("别组", 0, 1, 1);
        const qint64 a = addContact("甲", g);
        ContactsPage* p = openPage();
        QVERIFY(p);
        p->tree()->expandAll();
        clickTree(g);
        QCOMPARE(listCaptions(), QStringList({"甲"}));
        // A new member appears in the tree and the listed group.
        const qint64 b = addContact("乙", g, {{"nodeindex", 1}});
        ChangeNotices::announce(RecordKind::Contact, b, ChangeKind::Inserted);
        // Waits with a time limit because the page may take up the announcement later than the
        // call returns.
        QTRY_COMPARE(listCaptions(), QStringList({"甲", "乙"}));
        QVERIFY(tree()->findNode(b));
        QCOMPARE(tree()->findNode(b)->parent->keyid, g);
        QCOMPARE(count(), QStringLiteral("当前窗口共2人"));
        // A new name and a move to another group.
        Db().exec("update userinfo set uname='甲甲', uxb='女' where keyid=?", {a});
        ChangeNotices::announce(RecordKind::Contact, a, ChangeKind::Updated);
        QTRY_COMPARE(listCaptions(), QStringList({"甲甲", "乙"}));
        QCOMPARE(tree()->findNode(a)->text, QStringLiteral("甲甲"));
        QCOMPARE(tree()->findNode(a)->icon, int(ContactIconFemale));
        // Moving 乙 away from the selected group removes its row from the list, while its node
        // stays in the tree under the other group.
        Db().exec("update userinfo set nodeparentkey=? where keyid=?", {other, b});
        ChangeNotices::announce(RecordKind::Contact, b, ChangeKind::Updated);
        QTRY_COMPARE(listCaptions(), QStringList({"甲甲"}));
        QCOMPARE(tree()->findNode(b)->parent->keyid, other);
        // A deletion.
        Db().exec("delete from userinfo where keyid=?", {a});
        ChangeNotices::announce(RecordKind::Contact, a, ChangeKind::Deleted);
        QTRY_COMPARE(list()->rowCount(), 0);
        QVERIFY(!tree()->findNode(a));
        QCOMPARE(count(), QStringLiteral("当前窗口共0人"));
        // The entry points reach the page.
        clickTree(other);
        QCOMPARE(listCaptions(), QStringList({"乙"}));
        Db().exec("update userinfo set umtel='555' where keyid=?", {b});
        // Called directly and checked without waiting, so the row has to be updated when the call
        // returns. Column 1 shows the mobile number.
        Contacts::RefreshContactRow(b);
        QCOMPARE(list()->index(0, 1).data().toString(), QStringLiteral("555"));
        QVERIFY(Contacts::FindNode(b));
        QVERIFY(!Contacts::FindNode(a));
        QCOMPARE(Contacts::SelectedGroupKey(), std::optional<qint64>(other));
    }

    void refreshAndAnotherAccount()
    {
        startProgram();
        ContactsPage* p = openPage();
        QVERIFY(p);
        // Added behind the page's back and without an announcement, so it can appear only after
        // the tree has been read again.
        const qint64 g = addGroup("后来的组");
        // F5 (刷新数据) frees the views; the page comes back with the new tree.
        QAction* refresh = main_->findChild<QAction*>(QStringLiteral("refreshData"));
        QVERIFY(refresh);
        QCOMPARE(refresh->shortcut(), QKeySequence(Qt::Key_F5));
        refresh->trigger();
        QVERIFY(!Contacts::ContactViewExists());
        // The old pointer is no longer valid, as the refresh has freed the page.
        p = openPage();
        QVERIFY(p);
        QVERIFY(tree()->findNode(g));
        // Another account, opened from the account dialog, frees the page.
        TestAccount second("second", false);
        {
            WhenShown<AccountDialog> act([&](AccountDialog* dlg) {
                // Matches by part of the text, as the dialog's entry may show more than the
                // account's name.
                for (int i = 0; i < dlg->accountList->count(); ++i)
                    if (dlg->accountList->item(i)->text().contains("second")) dlg->accountList->setCurrentRow(i);
                dlg->btnOpen->click();
            });
            QVERIFY(TestWidgets::triggerAction(main_->menuBar(), QStringLiteral("新建/打开帐户")));
            QVERIFY(act.fired());
        }
        // Compared as paths, because the same file can be written in more than one way.
        QVERIFY(AccountService::samePath(Account().currentDbFile, second.path()));
        QVERIFY(!Contacts::ContactViewExists());
        QVERIFY(!main_->view(ViewKind::Contact));
        p = openPage();
        QVERIFY(p);
        // The group belongs to the first account, so finding it here would mean that the old tree
        // was still shown.
        QVERIFY(!tree()->findNode(g));
    }

    // The settings dialog and the page share one stored search scope: the dialog shows it, OK
    // writes it, and the page opened afterwards reads it.
    void settingsPageScopes()
    {
        // A stored value with another prefix than the dialog's entries. It has to be recognised by
        // the rest of its text and shown as Veskar66-个人详情.
        writeIni("USERSET", "qvname", "某某66-个人详情");
        startProgram();
        main_->show();
        QStringList items;
        QString shown;
        {
            WhenShown<SettingsDialog> act([&](SettingsDialog* dlg) {
                QVERIFY(dlg->selectNode(QStringLiteral("人脉")));
                // Collected while the dialog is open and compared after it has closed.
                for (int i = 0; i < dlg->cbContactQuery->count(); ++i) items << dlg->cbContactQuery->itemText(i);
                shown = dlg->cbContactQuery->currentText();
                dlg->cbContactQuery->setCurrentText(QStringLiteral("Veskar66-客户关系"));
                dlg->btOk->click();
            });
            QVERIFY(TestWidgets::triggerAction(main_->menuBar(), QStringLiteral("选项")));
            QVERIFY(act.fired());
        }
        QCOMPARE(items, QStringList({"姓名", "基本信息", "Veskar66-个人详情", "Veskar66-家庭教育", "Veskar66-客户关系",
                                     "所有信息项"}));
        QCOMPARE(shown, QStringLiteral("Veskar66-个人详情"));
        QCOMPARE(readIni("USERSET", "qvname"), QStringLiteral("Veskar66-客户关系"));
        ContactsPage* p = openPage();
        QVERIFY(p);
        QCOMPARE(p->searchScope(), ContactSearchScope::Customer);
    }
};

// Supplies main() for the class. The moc file is included after it because the class with Q_OBJECT
// is defined in a source file and not in a header.
QM_TEST_MAIN(TestContactView)
#include "tst_contactview.moc"
