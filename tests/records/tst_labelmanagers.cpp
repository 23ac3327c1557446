// The label managers of contacts, memos and the safe: ticking, new labels,
// merges in the memo table, deletion, manual order and the sort choice,
// reached through their own widgets; the contact manager through the
// contact editor's 标签 button.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "contacts/Contacts.h"
#include "contacts/ContactLabelDialog.h"
#include "contacts/ContactEditor.h"
#include "core/LabelStore.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"
#include "records/MemoLabelDialog.h"
#include "records/SafeLabelDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {

// The failure message carries the statement, since the line reported is this one and not the
// caller's. QVERIFY2 returns from this helper only.
void exec(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    QVERIFY2(RunSql(q, sql, params), qPrintable(sql));
}

// -1 for a failed statement or no row; a count(*) that finds nothing gives 0.
int number(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params) && !q.isEmpty() ? q.value(0).toInt() : -1;
}

// Memos 1 (甲 乙), 2 (甲), 3 (乙), 4 (丙 工作); 丙 also unused (id 0) and freed (-1).
void seedMemos()
{
    for (int id = 1; id <= 4; ++id)
        exec("insert into newnote (keyid,nodetitle,nodetype,nodelevel,nodeparentkey) values (?,?,2,1,0)",
             {id, "m" + QString::number(id)});
    // Eight rows but five distinct names, as 甲, 乙 and 丙 have two rows each. The tests below rely
    // on this: a manager shows a name once, while a rename or deletion has to reach each of its
    // rows.
    const QList<QPair<int, QString>> links{{1, "甲"}, {1, "乙"}, {2, "甲"}, {3, "乙"}, {4, "丙"},
                                           {4, "工作"}, {0, "丙"}, {-1, "生 活"}};
    for (const auto& [id, name] : links)
        exec("insert into newnoteplaces (id,placesname,indexnum) values (?,?,0)", {id, name});
}

QStringList captions(const LabelPickerDialog& dlg)
{
    QStringList out;
    for (int i = 0; i < dlg.itemCount(); ++i) out << dlg.itemCaption(i);
    return out;
}

// -1 when no label has exactly this caption, which the tests also use to prove that a label is
// gone.
int rowOf(const LabelPickerDialog& dlg, const QString& caption) { return captions(dlg).indexOf(caption); }

void settle()
{
    // Handling one event can post another, so a single pass might leave the list half updated. The
    // rounds are not a wait: a timer not yet due stays pending.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Finishes the caption editing that a click on 新建 or 重命名 has just opened. The editor is a child of
// the list's viewport; hidden ones are passed over, as a view may keep a closed editor until its
// deferred delete runs. insert() replaces the selected old caption in one go, and Return commits
// it.
void typeCaption(LabelPickerDialog& dlg, const QString& caption)
{
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : dlg.labelList->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    QVERIFY2(editor, "no caption editor open");
    editor->selectAll();
    editor->insert(caption);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
}

void rename(LabelPickerDialog& dlg, const QString& from, const QString& to)
{
    // The button works on the current row, not on the ticked ones. A question about a taken name
    // comes up while the caption is committed, so its answer must be queued before this helper is
    // called.
    dlg.setCurrentRow(rowOf(dlg, from));
    QVERIFY(TestWidgets::clickButton(&dlg, "重命名"));
    typeCaption(dlg, to);
}

void tick(LabelPickerDialog& dlg, const QString& caption)
{
    // Goes through the model's check role, which leaves the current row as it was; deletion
    // depends on ticks and renaming on the current row, so the two must stay apart.
    const QModelIndex index = dlg.labelList->model()->index(rowOf(dlg, caption), 0);
    dlg.labelList->model()->setData(index, Qt::Checked, Qt::CheckStateRole);
}

void showDialog(QDialog& dlg)
{
    // typeCaption looks for a visible editor, and a child widget counts as visible only once its
    // window is shown.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
}

} // namespace

// Each test fills its own account by SQL, works the dialog through its buttons and model, then
// checks both the list shown and the rows stored, so a change made to only one of them is caught.
class TestLabelManagers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The sort choice is written to the config file, so without a fresh home one test's choice
    // would decide the row order in the next.
    void init() { TestHome::reset(); }

    void memoManagerTicksNamedLabels_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("checked");
        // The expected text is what joinLabels makes: a blank after each name, the last included,
        // and quotes around a name that itself holds a blank.
        QTest::newRow("blank and quoted") << "工作 \"生 活\"" << "工作 \"生 活\" ";
        QTest::newRow("letter case") << "WORK" << "work ";
        // A comma separates names on input but is not kept on output.
        QTest::newRow("comma") << "甲,乙" << "甲 乙 ";
        QTest::newRow("unknown name") << "出差" << "";
        QTest::newRow("empty") << "  " << "";
    }
    void memoManagerTicksNamedLabels()
    {
        QFETCH(QString, given);
        QFETCH(QString, checked);
        TestAccount acc("check");
        seedMemos();
        // A lower-case name for the "letter case" row: WORK has to tick it, and the result carries
        // the stored spelling.
        exec("insert into newnoteplaces (id,placesname,indexnum) values (0,'work',0)");
        IniFile(ConfigIniPath()).writeBool("NForm", "ISAllPX", false);  // rows in table order
        MemoLabelDialog dlg;
        showDialog(dlg);
        // Every distinct name once, whatever its rows.
        QCOMPARE(dlg.itemCount(), 6);
        dlg.checkLabels(given);
        QStringList ticked;
        for (int i = 0; i < dlg.itemCount(); ++i)
            if (dlg.isItemChecked(i)) ticked << dlg.itemCaption(i);
        QCOMPARE(LabelStore::joinLabels(ticked), checked);
        QCOMPARE(dlg.getCheckedLabels(), checked);
        // What the manager hands back reads back as the same names.
        QCOMPARE(LabelStore::joinLabels(LabelStore::splitLabels(checked)), checked);
    }

    void memoManagerNewAndTakenNames()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("new");
        seedMemos();
        MemoLabelDialog dlg;
        showDialog(dlg);
        const int rows = number("select count(*) from newnoteplaces");

        QVERIFY(TestWidgets::clickButton(&dlg, "新建"));
        typeCaption(dlg, "新标签");
        QCOMPARE(dlg.itemCount(), 5);
        // Confirming 新标签 as the name writes nothing yet; the table gets its row only with the
        // later rename to 出差.
        QCOMPARE(number("select count(*) from newnoteplaces"), rows);

        QVERIFY(TestWidgets::clickButton(&dlg, "新建"));
        typeCaption(dlg, "甲");
        // A new label with a taken name gets a plain notice, unlike the rename of a stored label,
        // which offers a merge.
        QCOMPARE(boxes.last(), QString("标签“甲”已经存在,请重新修改！"));
        QCOMPARE(dlg.itemCaption(5), QString("新标签"));
        QCOMPARE(number("select count(*) from newnoteplaces"), rows);

        dlg.setCurrentRow(5);
        QVERIFY(TestWidgets::clickButton(&dlg, "重命名"));
        typeCaption(dlg, "出差");
        // A label used by no memo is kept as a row with id 0.
        QCOMPARE(number("select count(*) from newnoteplaces where id=0 and placesname='出差' and indexnum=0"), 1);
        QCOMPARE(dlg.itemIndex(rowOf(dlg, "出差")), 0);
    }

    void memoManagerRenameAndMerge()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("merge");
        seedMemos();
        // seedMemos fills only the link table, so the memo's own copy of its label names is set by
        // hand to give the merge something to update.
        exec("update newnote set placenames='甲 乙 ' where keyid=1");
        MemoLabelDialog dlg;
        showDialog(dlg);

        rename(dlg, "丙", "丁");
        QCOMPARE(number("select count(*) from newnoteplaces where placesname='丙'"), 0);
        QCOMPARE(number("select count(*) from newnoteplaces where placesname='丁'"), 2);  // memo 4 and the unused row

        boxes.queue(QMessageBox::Yes);
        rename(dlg, "甲", "乙");
        QCOMPARE(boxes.last(), QString("标签“乙”已经存在，是否将所有使用“甲”的内容的标签变更为“乙”，并删除标签“甲”"));
        QCOMPARE(number("select count(*) from newnoteplaces where placesname='甲'"), 0);
        // Memo 1 had both labels, so turning 甲 into 乙 must drop one link; a plain update would
        // leave two 乙 rows here. Memo 2 had only 甲 and gains 乙, memo 3 keeps what it had.
        QCOMPARE(number("select count(*) from newnoteplaces where id=1 and placesname='乙'"), 1);
        QCOMPARE(number("select count(*) from newnoteplaces where id=2 and placesname='乙'"), 1);
        QCOMPARE(number("select count(*) from newnoteplaces where id=3 and placesname='乙'"), 1);
        QCOMPARE(rowOf(dlg, "甲"), -1);
        QCOMPARE(captions(dlg).count("乙"), 1);
        // The memo's search copy follows the links.
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select placenames from newnote where keyid=1"));
        QCOMPARE(q.value(0).toString(), QString("乙 "));
    }

    void memoManagerDeletesTickedOnly()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("delete");
        seedMemos();
        MemoLabelDialog dlg;
        showDialog(dlg);
        // A current row without a tick is not a selection: the click asks nothing and removes
        // nothing.
        dlg.setCurrentRow(0);
        QVERIFY(TestWidgets::clickButton(&dlg, "删除"));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(dlg.itemCount(), 5);

        tick(dlg, "丙");
        boxes.queue(QMessageBox::Yes);
        QVERIFY(TestWidgets::clickButton(&dlg, "删除"));
        QCOMPARE(boxes.last(), QString("确定删除选中的标签吗？"));
        QCOMPARE(rowOf(dlg, "丙"), -1);
        QCOMPARE(number("select count(*) from newnoteplaces where placesname='丙'"), 0);
        // Memo 4 had 丙 and 工作; only its link to 丙 goes.
        QCOMPARE(number("select count(*) from newnoteplaces where id=4"), 1);
    }

    void memoManagerOrderAndSortChoice()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("order");
        seedMemos();
        // Leaves four labels whose two orders differ: by use 甲 and 乙 lead with two memos each, by
        // indexnum the order starts with 丙 (4) and 丁 (1), ahead of 甲 and 乙 (0).
        exec("delete from newnoteplaces where placesname in ('生 活','工作')");
        exec("update newnoteplaces set indexnum=4 where placesname='丙'");
        exec("insert into newnoteplaces (id,placesname,indexnum) values (0,'丁',1)");
        {
            MemoLabelDialog dlg;
            showDialog(dlg);
            QVERIFY(dlg.byUsageCheck->isChecked()); // by use, the default
            QCOMPARE(captions(dlg).mid(0, 2), QStringList({"甲", "乙"}));  // two memos each
            QVERIFY(!dlg.upButton->isEnabled());
            QVERIFY(!dlg.downButton->isEnabled());
            dlg.byUsageCheck->click();
            QCOMPARE(IniFile(ConfigIniPath()).readBool("NForm", "ISAllPX", true), false);
            QVERIFY(dlg.upButton->isEnabled());
            QCOMPARE(captions(dlg).first(), QString("丙"));  // highest indexnum first
            QCOMPARE(captions(dlg).last(), QString("乙"));
            const QString second = dlg.itemCaption(1);
            // Ticked before the move to show that the tick travels with its label instead of
            // staying at the row.
            tick(dlg, second);
            dlg.setCurrentRow(1);
            QVERIFY(TestWidgets::clickButton(&dlg, "上移"));
            QCOMPARE(dlg.itemCaption(0), second);
            QVERIFY(dlg.isItemChecked(0));
            QCOMPARE(dlg.currentRow(), 0);
            // The move renumbers from the top: 丁 now has 4, the number of labels, and 丙 has 3. The
            // minimum and maximum for 丙 agree because both of its rows, memo 4's and the unused
            // one, must change together.
            QCOMPARE(number("select min(indexnum) from newnoteplaces where placesname=?", {second}), 4);
            QCOMPARE(number("select max(indexnum) from newnoteplaces where placesname='丙'"), 3);
            QCOMPARE(number("select min(indexnum) from newnoteplaces where placesname='丙'"), 3);
        }
        // The first dialog is gone by now, so the order and the sort choice seen here come from
        // the database and the config file.
        MemoLabelDialog again;
        showDialog(again);
        QVERIFY(!again.byUsageCheck->isChecked());
        QCOMPARE(again.itemCaption(1), QString("丙"));
    }

    void safeManagerKeepsPositions()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("safe");
        // The safe keeps its labels in a table of their own, apart from the links to entries, and
        // lists the lowest indexnum first, where the memo manager puts the highest first.
        exec("insert into psdboxpls (plname,indexnum) values ('网站',0),('银行',1),('邮箱',2),('BANK',3)");
        exec("insert into psdboxplace (psdboxid,placename) values (1,'银行'),(2,'银行'),(0,'邮箱')");
        int refreshed = 0;
        SafeLabelDialog::setLabelsChangedHandler([&] { ++refreshed; });
        SafeLabelDialog dlg;
        dlg.loadLabels();
        showDialog(dlg);
        QVERIFY(!dlg.byUsageCheck->isVisible());
        QVERIFY(dlg.upButton->isEnabled());
        QCOMPARE(captions(dlg), QStringList({"网站", "银行", "邮箱", "BANK"}));
        QCOMPARE(dlg.itemUsage(1), 2);
        QCOMPARE(dlg.itemUsage(2), 0);  // a link of no entry does not count

        dlg.setCurrentRow(1);
        QVERIFY(TestWidgets::clickButton(&dlg, "上移"));
        QCOMPARE(captions(dlg).mid(0, 2), QStringList({"银行", "网站"}));
        // The two neighbours trade numbers: 银行 goes from 1 to 0 and 网站 from 0 to 1.
        QCOMPARE(number("select indexnum from psdboxpls where plname='银行'"), 0);
        QCOMPARE(number("select indexnum from psdboxpls where plname='网站'"), 1);

        QVERIFY(TestWidgets::clickButton(&dlg, "新建"));
        typeCaption(dlg, "论坛");
        // Positions 0 to 3 are taken, so the new label is stored at the end with 4.
        QCOMPARE(number("select indexnum from psdboxpls where plname='论坛'"), 4);
        QVERIFY(refreshed >= 2);
        // The handler is static and refers to the local counter, so it has to be cleared before
        // the counter goes out of scope.
        SafeLabelDialog::setLabelsChangedHandler({});
    }

    void contactEditorPicksLabels()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        InstallModules();
        TestAccount acc("contacts");
        exec("insert into userplaces (placename,indexnum) values ('同事',0),('老 同学',0),('家人',0)");
        auto* editor = qobject_cast<ContactEditor*>(Contacts::ShowContactEditor(0));
        QVERIFY(editor);
        QVERIFY(editor->labelsButton->isVisibleTo(editor));
        editor->labelsEdit->setText("同事");
        // Has to stand ready before the button is clicked, as the dialog is worked while that
        // click is still being handled; fired() then proves that it really opened.
        WhenShown<ContactLabelDialog> pick([](ContactLabelDialog* dlg) {
            QCOMPARE(dlg->windowTitle(), QString("管理/选择标签"));
            QVERIFY(dlg->isItemChecked(rowOf(*dlg, "同事")));
            tick(*dlg, "老 同学");
            QVERIFY(TestWidgets::clickButton(dlg, "确定"));
        });
        editor->labelsButton->click();
        QVERIFY(pick.fired());
        // The field is rebuilt from the ticks, not added to: 同事 was there first and now comes
        // last.
        QCOMPARE(editor->labelsEdit->text(), QString("\"老 同学\" 同事 "));  // list order
        // The contact member keeps its sort choice under [UForm].
        IniFile(ConfigIniPath()).writeBool("UForm", "ISAllPX", false);
        // Never shown, yet the box is already unticked, so the choice is read while the dialog is
        // constructed.
        ContactLabelDialog dlg;
        QVERIFY(!dlg.byUsageCheck->isChecked());
        editor->setAttribute(Qt::WA_DeleteOnClose, true);
        // The labels were changed, so a No is ready should closing ask about them. Deletion on
        // close is only deferred, and the call below carries it out while the account and services
        // still exist.
        boxes.queue(QMessageBox::No);
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QM_TEST_MAIN(TestLabelManagers)
#include "tst_labelmanagers.moc"
