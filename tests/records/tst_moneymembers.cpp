// The family member list "设置家庭成员", opened from the account book window:
// new members, renames and merges carried to the records, deletes of the
// ticked members, and moves.
#include "MoneyProgram.h"
#include "support/TestMain.h"

#include "records/FamilyMembersDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>

// Edits the member list through the dialog's own buttons and caption editors, then checks the
// moneyuser and moneylist tables. Each test opens the book window on the four members and two
// records stored by init and hands runMembers a lambda, which runs while the dialog is up and is
// followed by 确定. Captions are compared inside the lambda because the dialog exists only there;
// the tables are read after it has closed.
class TestMoneyMembers : public QObject, public MoneyProgram {
    Q_OBJECT

    static QStringList captions(const LabelPickerDialog* d)
    {
        QStringList out;
        for (int r = 0; r < d->itemCount(); ++r) out << d->itemCaption(r);
        return out;
    }
    static void settle()
    {
        // Handling one event can post others, so a single pass may leave an editor half opened or
        // half closed.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    static void typeCaption(LabelPickerDialog* d, const QString& caption)
    {
        QLineEdit* editor = nullptr;
        // An editor that has just closed can still be a child of the viewport, so only a visible
        // one counts as open.
        for (QLineEdit* e : d->labelList->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        QVERIFY2(editor, "no caption editor open");
        // Selecting first makes the insert replace the old caption instead of adding to it; Return
        // then commits the edit.
        editor->selectAll();
        editor->insert(caption);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }
    // Runs 设置家庭成员 with act on the dialog, then 确定.
    void runMembers(AccountBookMainWindow* w, const std::function<void(FamilyMembersDialog*)>& act)
    {
        // The handler has to exist before the click. fired() is checked straight after it with no
        // further waiting, so the dialog must have been shown and handled by the time clickButton
        // returns.
        WhenShown<FamilyMembersDialog> dialog([act](FamilyMembersDialog* d) {
            act(d);
            TestWidgets::clickButton(d, QStringLiteral("确定"));
        });
        QVERIFY(TestWidgets::clickButton(w, QStringLiteral("设置家庭成员")));
        QVERIFY(dialog.fired());
    }

private Q_SLOTS:
    void init()
    {
        startProgram();
        // The rows go in with indexnum 1, 4, 3, 2, so neither insertion order nor name order gives
        // the expected list 妈妈, A, B, 爸爸.
        exec("insert into moneyuser (indexnum,xmname) values (1,'爸爸'),(4,'妈妈'),(3,'A'),(2,'B')");
        // One record for A, the member merged away later, and one for 爸爸, the member deleted
        // later; their different days let the checks tell them apart.
        addRecord(1, QStringLiteral("午餐"), QStringLiteral("2024-03-05 08:00:00"), 1, QString(), QStringLiteral("A"));
        addRecord(1, QStringLiteral("午餐"), QStringLiteral("2024-03-06 08:00:00"), 2, QString(), QStringLiteral("爸爸"));
    }
    void cleanup() { stopProgram(); }

    void listsMembersHighestFirstWithoutCounts()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        QStringList shown;
        QString count;
        QString title;
        runMembers(w, [&](FamilyMembersDialog* d) {
            shown = captions(d);
            title = d->windowTitle();
            count = d->labelList->model()->index(0, 1).data().toString();
            // A new entry left as "新标签" stores nothing.
            TestWidgets::clickButton(d, QStringLiteral("新建"));
            settle();
            QTest::keyClick(d->labelList->viewport()->findChild<QLineEdit*>(), Qt::Key_Return);
            settle();
            QCOMPARE(d->itemCount(), 4);
            // A new one is stored with indexnum 0.
            TestWidgets::clickButton(d, QStringLiteral("新建"));
            settle();
            typeCaption(d, QStringLiteral("奶奶"));
        });
        QCOMPARE(title, QStringLiteral("设置家庭成员"));
        QCOMPARE(shown, (QStringList{"妈妈", "A", "B", "爸爸"}));
        QVERIFY(count.isEmpty());
        QCOMPARE(cell("select indexnum from moneyuser where xmname='奶奶'").toInt(), 0);
        QCOMPARE(cell("select count(*) from moneyuser where xmname='新标签'").toInt(), 0);
        // The window's member filter follows.
        QVERIFY(w->memberBox->findText(QStringLiteral("奶奶")) > 0);
    }

    void renameMergeDeleteAndMove()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        runMembers(w, [&](FamilyMembersDialog* d) {
            // A renamed to an existing B, answered Yes: one B, A's records move.
            d->setCurrentRow(int(captions(d).indexOf(QStringLiteral("A"))));
            TestWidgets::clickButton(d, QStringLiteral("重命名"));
            settle();
            typeCaption(d, QStringLiteral("B"));
            QVERIFY(boxes_->last().startsWith(QStringLiteral("标签“B”已经存在，是否将所有使用“A”")));
            QCOMPARE(captions(d), (QStringList{"妈妈", "B", "爸爸"}));
            // Deleting the ticked 爸爸; the selected 妈妈 stays.
            d->setCurrentRow(0);
            // The merge has already taken out one row, which puts 爸爸 at row 2 instead of 3.
            const QModelIndex dad = d->labelList->model()->index(2, 0);
            d->labelList->model()->setData(dad, Qt::Checked, Qt::CheckStateRole);
            TestWidgets::clickButton(d, QStringLiteral("删除"));
            QCOMPARE(boxes_->last(), QStringLiteral("确定删除选中的标签吗？"));
            QCOMPARE(captions(d), (QStringList{"妈妈", "B"}));
        });
        QCOMPARE(cell("select count(*) from moneyuser where xmname='B'").toInt(), 1);
        QCOMPARE(cell("select count(*) from moneyuser where xmname='A'").toInt(), 0);
        // The merge rewrites the member name in A's record, while the delete only empties it in
        // the record of 爸爸; both records stay.
        QCOMPARE(cell("select jtcy from moneylist where szrq like '2024-03-05%'").toString(), QStringLiteral("B"));
        QCOMPARE(cell("select jtcy from moneylist where szrq like '2024-03-06%'").toString(), QString());
        QCOMPARE(cell("select count(*) from moneylist").toInt(), 2);
    }

    void movingInFourWritesFourAndThree()
    {
        AccountBookMainWindow* w = openBook();
        QVERIFY(w);
        runMembers(w, [&](FamilyMembersDialog* d) {
            d->setCurrentRow(1);  // A
            TestWidgets::clickButton(d, QStringLiteral("上移"));
            QCOMPARE(captions(d), (QStringList{"A", "妈妈", "B", "爸爸"}));
        });
        // The numbers count down from the size of the list: in a list of four, row 0 gets 4 and
        // row 1 gets 3, so A goes from 3 to 4 and 妈妈 from 4 to 3.
        QCOMPARE(cell("select indexnum from moneyuser where xmname='A'").toInt(), 4);
        QCOMPARE(cell("select indexnum from moneyuser where xmname='妈妈'").toInt(), 3);
    }
};

QM_TEST_MAIN(TestMoneyMembers)
#include "tst_moneymembers.moc"
