// The contact picker "选择": its views and counts read headless, and the
// dialog where the running program shows it: the delegates of the task
// view's details panel and of the task editor, and the contact editor's
// circle.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"
#include "ContactRows.h"

#include "contacts/ContactCirclePage.h"
#include "contacts/ContactPickerStore.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactPickerDialog.h"
#include "contacts/ContactEditor.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/IniFile.h"
#include "platform/AppDir.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"
#include "tasks/TaskDetailsPanel.h"
#include "tasks/TaskListPages.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace ContactRows;

namespace {

// Reads one value as a number, so it serves for single columns such as wprnum as well as for
// count(*). A null becomes 0.
int count(const QString& sql, const QVariantList& params = {}) { return Db().scalar(sql, params).toInt(); }

// Takes the direct children in their order and goes no deeper, which is enough for views whose
// categories lie right below the root.
QStringList captions(const PickerCategory& root)
{
    QStringList out;
    for (const PickerCategory& c : root.children) out << c.caption;
    return out;
}

// Keeps the order given: a case that compares names after candidates() sorts the contacts first or
// expects a single one.
QStringList names(const QVector<PickerContact>& contacts)
{
    QStringList out;
    for (const PickerContact& c : contacts) out << c.name;
    return out;
}

// The texts in the order shown, so comparing them checks the sorting as well as the contents.
QStringList itemTexts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Sets the state of each item, so an earlier selection is dropped unless it is wanted again. Items
// are matched by text: two contacts of the same name would both be selected, and a name not in the
// list is passed over.
void selectCandidates(ContactPickerDialog* d, const QStringList& wanted)
{
    for (int i = 0; i < d->candidateList()->count(); ++i)
        d->candidateList()->item(i)->setSelected(wanted.contains(d->candidateList()->item(i)->text()));
}

// Finds the button by its object name, not its caption; an unknown name gives nullptr.
QPushButton* button(ContactPickerDialog* d, const char* name) { return d->findChild<QPushButton*>(QString::fromLatin1(name)); }

// Contact records are rows of useraction with flag 2; the same table holds a task's delegates with
// flag 1. The time of 15:00 makes sure that a record on the last day of a window is counted by its
// date, whatever the hour.
void insertRecord(qint64 contact, const QDate& day)
{
    Db().exec("insert into useraction (useruid,flag,titlemsg,createdate) values (?,2,'见面',?)",
              {contact, day.toString("yyyy-MM-dd") + QStringLiteral(" 15:00:00")});
}

} // namespace

// The first cases ask ContactPickerStore directly, with an account of their own and no window. The
// others start the program and open the picker by its real buttons and menus. The dialog holds the
// click until it is closed, so what happens inside it is written in a WhenShown function set up
// before the click; fired() then tells that the dialog really came.
class TestContactPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    // cleanup() resets these one by one in the order it needs, and does not leave it to the order
    // of the members.
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    void startProgram()
    {
        // The services come first, then the modules and the window built on them; the account is
        // opened last, with the window already there. Contacts can be added only after this call.
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("picker");
        main_->resize(1100, 760);
    }
    // Returns nullptr when the window is not exposed in time or the visible task view is not a
    // TasksPage, so callers check the result before using it.
    TasksPage* openTaskView()
    {
        main_->show();
        // The number of the tasks button is not assumed: toolbar01 to toolbar08 are clicked in
        // turn until the task view is the visible one, and missing buttons are skipped.
        for (int i = 1; i <= 8; ++i) {
            QToolButton* nav = main_->findNavButton(QStringLiteral("toolbar0") + QString::number(i));
            if (!nav) continue;
            nav->click();
            if (main_->visibleView() == main_->view(ViewKind::Task)) break;
        }
        if (!QTest::qWaitForWindowExposed(main_.get())) return nullptr;
        return qobject_cast<TasksPage*>(main_->view(ViewKind::Task));
    }
    // The details panel's delegates menu item, as a right click offers it.
    static bool triggerDelegateItem(TaskDetailsPanel* panel, const QString& text)
    {
        // Sends the signal a right click would cause, so the panel prepares its menu for this
        // moment before the items are read.
        Q_EMIT panel->delegatesView()->customContextMenuRequested(QPoint(2, 2));
        QMenu* menu = panel->delegatesMenu();
        menu->hide();
        for (QAction* a : menu->actions()) {
            if (a->text() != text) continue;
            // A hidden or disabled item counts as not offered and is not triggered.
            if (!a->isVisible() || !a->isEnabled()) return false;
            // For 添加 this returns only after the picker has been closed, so callers can check its
            // results straight away.
            a->trigger();
            return true;
        }
        return false;
    }
    // Goes through the top-level windows because the program opens the editor itself and hands no
    // pointer to the test. One that is closed but not yet deleted is passed over as not visible.
    static TaskEditor* taskEditor()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<TaskEditor*>(w); t && t->isVisible()) return t;
        return nullptr;
    }
    // Takes the first column of each row, in the order in which the delegates are shown.
    static QStringList delegateNames(QStandardItemModel* model)
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) out << model->item(r)->text();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        // A case that failed half way may leave its editor open. Clearing the modified state first
        // lets it close without the question about saving.
        if (TaskEditor* t = taskEditor()) {
            t->clearModified();
            t->close();
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<ContactEditor*>(w); e && e->isVisible()) {
                // Makes close() delete the editor as well, so it does not outlive the account
                // whose contact it shows.
                e->setAttribute(Qt::WA_DeleteOnClose, true);
                // The answer is queued only for a changed editor, which asks before it closes; an
                // unused answer would wait for some later question.
                if (e->isModified()) boxes_->queue(QMessageBox::No);
                e->close();
            }
        // Lets the closing windows finish while the window, the account and the services still
        // exist.
        QApplication::processEvents();
        // The picker is set for the whole process and is taken out here; init() installs the
        // modules again.
        Tasks::SetContactPicker({});
        // The window goes before the account and the services, and the answerer goes last so that
        // it covers boxes shown during the teardown.
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        // Deletes what was left to deleteLater() now, before the next case starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- what the views read

    void groupTreeShowsOddRowsWithoutWriting()
    {
        TestHome::reset();
        // An account on the stack is enough here: the store needs only the database, no window or
        // services.
        TestAccount account("picker");
        const qint64 top = addGroup("同事", 0, 1, 0);
        const qint64 sub = addGroup("项目组", top, 2, 0);
        // A top-level group that names another parent, and a contact whose
        // group is gone.
        const qint64 odd = addGroup("旧组", 777, 1, 1);
        // 甲 lies two groups deep, which shows that members of a sub-group are read into it and not
        // into its parent.
        addContact("甲", sub, {{"nodelevel", 3}, {"kzfield1", "J"}});
        addContact("乙", 888, {{"nodelevel", 2}, {"kzfield1", "Y"}});
        addContact("丙", top, {{"nodelevel", 2}, {"kzfield1", "B"}});
        std::unique_ptr<ContactTreeNode> root = ContactPickerStore(Db()).loadGroupTree();
        QCOMPARE(root->text, QStringLiteral("分组"));
        QStringList topLevel;
        for (const auto& c : root->children) topLevel << c->text;
        // The group naming the unknown parent 777 and the contact of the missing group 888 both
        // move up to the top level, the contact after the groups.
        QCOMPARE(topLevel, QStringList({"同事", "旧组", "乙"}));
        // Within a group the sub-group stands before the contact.
        QCOMPARE(root->children[0]->children.size(), size_t(2));
        QCOMPARE(root->children[0]->children[0]->text, QStringLiteral("项目组"));
        QCOMPARE(root->children[0]->children[1]->text, QStringLiteral("丙"));
        QCOMPARE(root->children[0]->children[0]->children[0]->text, QStringLiteral("甲"));
        // Nothing written: the odd group keeps its stored parent.
        QCOMPARE(count("select nodeparentkey from userinfo where keyid=?", {odd}), 777);
    }

    void recordWindowsOverlapByOneDay()
    {
        TestHome::reset();
        TestAccount account("picker");
        // The day is handed to recordWindows(), so the result does not depend on the day the test
        // runs.
        const QDate today(2026, 6, 30);
        // One contact per age; a record exactly on a boundary counts in both
        // windows beside it.
        for (int days : {7, 30, 91, 182, 365}) insertRecord(addContact(QStringLiteral("联系%1").arg(days)), today.addDays(-days));
        // 近 has two records but adds one to 最近联系; with the contact whose record is 7 days old that
        // makes 2.
        const qint64 recent = addContact("近");
        insertRecord(recent, today);
        insertRecord(recent, today.addDays(-1)); // still one contact
        addContact("无");
        const PickerCategory root = ContactPickerStore(Db()).recordWindows(today);
        // The contact of 30 days counts in 一周前 and in 一月前, and those of 7, 91 and 182 days fall
        // into two windows in the same way. The one of 365 days is in 半年前 and stands alone in 一年前.
        // The counts therefore add up to more than the 7 contacts.
        QCOMPARE(captions(root), QStringList({"最近联系(2)", "一周前(2)", "一月前(2)", "三月前(2)", "半年前(2)", "一年前(1)",
                                              "没有记录(1)"}));
        QVector<PickerContact> listed;
        QVERIFY(ContactPickerStore(Db()).candidates(root.children[2].sql, root.children[2].params, listed));
        // The names are sorted here, so the check does not depend on the order in which the query
        // gives its rows.
        ContactPickerStore::sortByName(listed);
        QCOMPARE(names(listed), QStringList({"联系30", "联系91"}));
        // The list is used again without clearing: candidates() replaces what it held, here two
        // contacts by one.
        QVERIFY(ContactPickerStore(Db()).candidates(root.children[6].sql, root.children[6].params, listed));
        QCOMPARE(names(listed), QStringList({"无"}));
    }

    void starsCountShouldContactOften()
    {
        TestHome::reset();
        TestAccount account("picker");
        // One contact each of level 0, 1, 4 and 5 and two of level 3; 未定 is added without a level.
        for (int level : {0, 1, 3, 3, 4, 5}) addContact(QStringLiteral("级%1").arg(level), 0, {{"ulevel", level}});
        addContact("未定");
        const PickerCategory root = ContactPickerStore(Db()).stars();
        // The first five nodes count levels 0 to 4, which gives 1, 1, 0, 2 and 1. The sixth
        // gathers level 3 and above: two of 3, one of 4 and one of 5 make 4. The contact without a
        // level is in none of them.
        QCOMPARE(captions(root), QStringList({"(1)", "(1)", "(0)", "(2)", "(1)", "应多联系(4)"}));
        QVector<PickerContact> listed;
        QVERIFY(ContactPickerStore(Db()).candidates(root.children[5].sql, root.children[5].params, listed));
        ContactPickerStore::sortByName(listed);
        QCOMPARE(names(listed), QStringList({"级3", "级3", "级4", "级5"}));
    }

    void companiesAndPositions()
    {
        TestHome::reset();
        TestAccount account("picker");
        // The company is stored with blanks around it; the caption shows it trimmed, and both
        // contacts are counted under it.
        addContact("甲", 0, {{"uwkaddress", " 墨舟公司 "}, {"uzw", "经理"}});
        addContact("乙", 0, {{"uwkaddress", " 墨舟公司 "}});
        // Empty text in both fields, while 丁 below has no value at all; companies and positions
        // treat this difference in their own ways.
        addContact("丙", 0, {{"uwkaddress", ""}, {"uzw", ""}});
        addContact("丁");
        const ContactPickerStore store(Db());
        const PickerCategory companies = store.companies();
        QCOMPARE(companies.caption, QStringLiteral("单位"));
        QVERIFY(captions(companies).contains(QStringLiteral("墨舟公司 (2)")));
        QCOMPARE(captions(companies).filter(QStringLiteral("未填写")).size(), 2); // null and empty apart
        // Positions: every blank in one node, first.
        QCOMPARE(captions(store.positions()), QStringList({"未填写 (3)", "经理 (1)"}));
        QVector<PickerContact> listed;
        QVERIFY(store.candidates(store.positions().children[0].sql, store.positions().children[0].params, listed));
        // 乙 and 丁 have no position and 丙 an empty one, so the query behind the node finds the same
        // 3 that its caption counts.
        QCOMPARE(listed.size(), 3);
    }

    // ---- the dialog where the program shows it

    void detailsPanelDelegatesEndToEnd()
    {
        startProgram();
        const qint64 g = addGroup("客户");
        addContact("张三", g, {{"uxb", "男"}, {"kzfield1", "ZS"}});
        addContact("李四", g, {{"uxb", "女"}, {"kzfield1", "LS"}});
        addContact("王五", g, {{"kzfield1", "WW"}});
        // The task is written straight into the table before the task view is opened, so the view
        // finds it on its first read.
        Db().exec("insert into mytask (rctitle,parentid,nodeindex,progress,nodelevel) values ('委派任务',0,0,0,0)");
        // Must follow the insert directly, as a later insert would change the id it returns.
        const int task = Db().lastInsertId();
        TasksPage* view = openTaskView();
        QVERIFY(view);
        view->showPage(0);
        view->tree()->expandAll();
        // Making the task current is what brings it into the details panel; the check below makes
        // sure of it before the menu is used.
        view->tree()->setCurrentIndex(view->model()->indexOf(task));
        TaskDetailsPanel* panel = view->listPages()->details();
        QCOMPARE(panel->shownTaskId(), task);
        // A failed check inside the function leaves only that function, not the test case. The
        // flag is set after its last check and so tells the case that the steps were reached to
        // the end.
        bool ok = false;
        // Set up before the menu item is triggered, since the call that opens the picker does not
        // return while it is shown.
        WhenShown<ContactPickerDialog> picker([&](ContactPickerDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("选择"));
            QCOMPARE(d->size(), QSize(718, 563));
            QCOMPARE(d->chosenList()->count(), 0);
            // The group's members, by name.
            const QModelIndex gi = qobject_cast<ContactTreeModel*>(d->groupTree()->model())->indexOfKey(g);
            d->groupTree()->setCurrentIndex(gi);
            // Sorted by pinyin: Li, Wang, Zhang.
            QCOMPARE(itemTexts(d->candidateList()), QStringList({"李四", "王五", "张三"}));
            selectCandidates(d, {"张三", "李四"});
            button(d, "addButton")->click();
            // The chosen contacts come in the order of the candidate list, not in the order in
            // which they were asked for.
            QCOMPARE(itemTexts(d->chosenList()), QStringList({"李四", "张三"}));
            ok = true;
            button(d, "okButton")->click();
        });
        QVERIFY(triggerDelegateItem(panel, QStringLiteral("添加")));
        QVERIFY(picker.fired());
        QVERIFY(ok);
        QCOMPARE(delegateNames(panel->delegatesModel()), QStringList({"李四", "张三"}));
        // OK writes the delegates at once, one row each, and the task's own number wprnum is
        // brought to the same 2.
        QCOMPARE(count("select count(*) from useraction where flag=1 and linkid=?", {task}), 2);
        QCOMPARE(count("select wprnum from mytask where id=?", {task}), 2);

        // Cancelled: the delegates stay.
        WhenShown<ContactPickerDialog> cancelled([&](ContactPickerDialog* d) {
            // The picker opens with the present delegates already chosen, so removing them all
            // before the cancel would show if anything were written.
            QCOMPARE(itemTexts(d->chosenList()), QStringList({"李四", "张三"}));
            button(d, "removeAllButton")->click();
            button(d, "cancelButton")->click();
        });
        QVERIFY(triggerDelegateItem(panel, QStringLiteral("添加")));
        QVERIFY(cancelled.fired());
        QCOMPARE(count("select count(*) from useraction where flag=1 and linkid=?", {task}), 2);
    }

    void taskEditorChoosesDelegates()
    {
        startProgram();
        const qint64 zs = addContact("张三", 0, {{"uxb", "男"}, {"kzfield1", "ZS"}});
        // One name is the beginning of the other, so a check for duplicates that compared
        // beginnings would take 张三 for already chosen.
        const qint64 zsf = addContact("张三丰", 0, {{"uxb", "男"}, {"kzfield1", "ZSF"}});
        addContact("李四", 0, {{"uxb", "女"}, {"kzfield1", "LS"}});
        main_->show();
        // Key 0 opens the editor for a new task, which gets its row only when it is saved.
        Tasks::OpenTaskEditor(0);
        TaskEditor* editor = taskEditor();
        QVERIFY(editor);
        QVERIFY(editor->addDelegateButton->isVisible());
        editor->subjectEdit->setText("新任务");

        WhenShown<ContactPickerDialog> picker([&](ContactPickerDialog* d) {
            // Seeds without key or caption add nothing.
            d->addChosenContact(QString(), QStringLiteral("无键"), 0);
            d->addChosenContact(QString::number(zs), QString(), 0);
            QCOMPARE(d->chosenList()->count(), 0);
            button(d, "Button1")->click(); // 全部人脉
            QCOMPARE(itemTexts(d->candidateList()), QStringList({"李四", "张三", "张三丰"}));
            // 张三丰 first, then 张三 (a name its name begins with), then 张三
            // again: each contact once.
            selectCandidates(d, {"张三丰"});
            button(d, "addButton")->click();
            selectCandidates(d, {"张三"});
            button(d, "addButton")->click();
            // Sends the double click's signal for row 1, which is 张三. He is chosen already, so the
            // list stays as it is.
            d->candidateList()->itemDoubleClicked(d->candidateList()->item(1));
            QCOMPARE(itemTexts(d->chosenList()), QStringList({"张三丰", "张三"}));
            d->accept();
        });
        editor->addDelegateButton->click();
        QVERIFY(picker.fired());
        // The editor takes the delegates in the order in which they were chosen.
        QCOMPARE(delegateNames(editor->delegateModel), QStringList({"张三丰", "张三"}));
        QVERIFY(editor->isModified());

        // Esc: the editor's list stays.
        WhenShown<ContactPickerDialog> escaped([&](ContactPickerDialog* d) {
            QCOMPARE(itemTexts(d->chosenList()), QStringList({"张三丰", "张三"}));
            // Works on the dialog's own list; Esc drops the change, and the editor's model keeps
            // both names.
            d->chosenList()->item(0)->setSelected(true);
            button(d, "removeButton")->click();
            QCOMPARE(itemTexts(d->chosenList()), QStringList({"张三"}));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        editor->addDelegateButton->click();
        QVERIFY(escaped.fired());
        QCOMPARE(delegateNames(editor->delegateModel), QStringList({"张三丰", "张三"}));

        editor->actSaveClose->trigger();
        // The new task is found by its title. Without such a row the value would be 0, which the
        // next line rules out.
        const qint64 task = Db().scalar("select id from mytask where rctitle='新任务'").toLongLong();
        QVERIFY(task > 0);
        QCOMPARE(count("select count(*) from useraction where flag=1 and linkid=? and useruid in (?,?)", {task, zs, zsf}), 2);
    }

    void quickSearchUnderItsScope()
    {
        startProgram();
        {
            // The search scope is read from the ini file, so it is written before the picker
            // opens; the block ends the IniFile object before anything else uses the file.
            IniFile ini(ConfigIniPath());
            ini.writeString("USERSET", "qvname", "基本信息");
        }
        addContact("张一三", 0, {{"kzfield1", "ZYS"}});
        addContact("张三", 0, {{"kzfield1", "ZS"}});
        addContact("赵四山", 0, {{"kzfield1", "ZSS"}});
        addContact("李小三", 0, {{"kzfield1", "LXS"}, {"umtel", "13912345678"}});
        main_->show();
        Tasks::OpenTaskEditor(0);
        TaskEditor* editor = taskEditor();
        QVERIFY(editor);
        WhenShown<ContactPickerDialog> picker([&](ContactPickerDialog* d) {
            QCOMPARE(d->searchScope(), ContactSearchScope::Basic);
            QCOMPARE(d->findBox()->text(), ContactPickerDialog::placeholderText());
            button(d, "Button1")->click();
            const int all = d->candidateList()->count();
            QCOMPARE(all, 4);
            // The placeholder searches nothing.
            d->findChild<QToolButton*>("searchButton")->click();
            // The placeholder is real text in the box, so a search for it would have emptied the
            // list; the count of 4 shows that it was not searched.
            QCOMPARE(d->candidateList()->count(), all);
            // Taking the focus removes the placeholder. The events are processed so that the focus
            // change has reached the box before its text is read.
            d->findBox()->setFocus();
            QApplication::processEvents();
            QVERIFY(d->findBox()->text().isEmpty());
            // The question mark stands for exactly one character: ZYS and ZSS match, ZS has
            // nothing between its two letters and LXS begins with another.
            QTest::keyClicks(d->findBox(), "z?s");
            // Both sides are compared in plain character order, so this check leaves the list's
            // own sorting aside.
            QStringList found = itemTexts(d->candidateList());
            found.sort();
            QCOMPARE(found, QStringList({"张一三", "赵四山"}));
            // A phone number through its field; the find menu's 姓名 once.
            d->findBox()->setText("1234");
            // The digits are found in the middle of 13912345678, not just at its beginning.
            QCOMPARE(itemTexts(d->candidateList()), QStringList({"李小三"}));
            d->findBox()->setText("张");
            d->findMenu()->actions().at(0)->trigger(); // 姓名
            // The search by name finds both names with 张. 赵四山 and 李小三 drop out, and ZS sorts
            // before ZYS.
            QCOMPARE(itemTexts(d->candidateList()), QStringList({"张三", "张一三"}));
            d->reject();
        });
        editor->addDelegateButton->click();
        QVERIFY(picker.fired());
        QCOMPARE(editor->delegateModel->rowCount(), 0);
    }

    void browsingModesListTheirContacts()
    {
        // Set before the program starts, so the record windows are counted from 30 June 2026 and
        // the record of 28 June is two days old.
        FixedClock clock(QDateTime(QDate(2026, 6, 30), QTime(9, 0)));
        startProgram();
        const qint64 a = addContact("甲", 0, {{"ulevel", 4}, {"usf2", "浙江"}, {"text2", "杭州"}, {"kzfield1", "J"}});
        addContact("乙", 0, {{"ulevel", 1}, {"usf2", "浙江"}, {"text2", "宁波"}, {"kzfield1", "Y"}});
        Db().exec("insert into userplaces (placename,indexnum) values ('老同学',1)");
        // The label is tied to the contact by key and label name, so the name must be the one
        // written to userplaces above.
        Db().exec("insert into userlinkplace (keyid,placename) values (?,'老同学')", {a});
        insertRecord(a, QDate(2026, 6, 28));
        main_->show();
        Tasks::OpenTaskEditor(0);
        TaskEditor* editor = taskEditor();
        QVERIFY(editor);
        WhenShown<ContactPickerDialog> picker([&](ContactPickerDialog* d) {
            d->chooseMode(ContactPickerDialog::ByLabel);
            QCOMPARE(d->labelList()->topLevelItemCount(), 1);
            // The second column holds the number of contacts under the label.
            QCOMPARE(d->labelList()->topLevelItem(0)->text(1), QStringLiteral("1"));
            d->labelList()->setCurrentItem(d->labelList()->topLevelItem(0));
            QCOMPARE(itemTexts(d->candidateList()), QStringList({"甲"}));
            d->chooseMode(ContactPickerDialog::ByPlace);
            QTreeWidgetItem* province = d->categoryTree()->topLevelItem(0)->child(0);
            QCOMPARE(province->text(0), QStringLiteral("浙江"));
            QCOMPARE(province->childCount(), 2);
            d->categoryTree()->setCurrentItem(province);
            // Choosing the province lists the contacts of both its cities, 杭州 and 宁波.
            QCOMPARE(itemTexts(d->candidateList()).size(), 2);
            d->chooseMode(ContactPickerDialog::ByStars);
            // The sixth node holds level 3 and above, so 甲 with 4 is listed and 乙 with 1 is not.
            d->starTree()->setCurrentItem(d->starTree()->topLevelItem(0)->child(5));
            QCOMPARE(itemTexts(d->candidateList()), QStringList({"甲"}));
            d->chooseMode(ContactPickerDialog::ByRecords);
            QCOMPARE(d->categoryTree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("最近联系(1)"));
            // The seventh node holds the contacts without a record, which leaves 乙.
            d->categoryTree()->setCurrentItem(d->categoryTree()->topLevelItem(0)->child(6));
            QCOMPARE(itemTexts(d->candidateList()), QStringList({"乙"}));
            d->reject();
        });
        editor->addDelegateButton->click();
        QVERIFY(picker.fired());
    }

    void contactEditorCircleLeavesTheContactOut()
    {
        startProgram();
        const qint64 self = addContact("本人", 0, {{"kzfield1", "BR"}});
        const qint64 friendKey = addContact("朋友", 0, {{"uxb", "女"}, {"kzfield1", "PY"}});
        auto* e = qobject_cast<ContactEditor*>(Contacts::ShowContactEditor(self));
        QVERIFY(e);
        WhenShown<ContactPickerDialog> picker([&](ContactPickerDialog* d) {
            button(d, "Button1")->click();
            button(d, "addAllButton")->click();
            // The picker itself offers the edited contact too: both are chosen here. It is taken
            // out when the circle receives the choice, which is why one member remains below.
            QCOMPARE(d->chosenList()->count(), 2);
            d->accept();
        });
        e->circlePage->findChild<QPushButton*>("chooseMembersButton")->click();
        QVERIFY(picker.fired());
        const QVector<ContactCircleMember> members = e->circlePage->members();
        QCOMPARE(members.size(), 1);
        QCOMPARE(members[0].keyid, QString::number(friendKey));
        // The icon follows the sex of the contact: 朋友 was added as 女 and gets 1.
        QCOMPARE(members[0].icon, 1);
        QVERIFY(e->isModified());
        QVERIFY(TestWidgets::triggerAction(e, "保存"));
        // Saving writes the circle into linkuser as text, a member's key followed by "=" and the
        // name.
        QVERIFY(Db().scalar("select linkuser from userinfo where keyid=?", {self}).toString().startsWith(
            QString::number(friendKey) + QStringLiteral("=朋友")));
    }
};

QM_TEST_MAIN(TestContactPicker)
#include "tst_contactpicker.moc"
