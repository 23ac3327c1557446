// The label picker of documents: ticking and reading labels, new labels,
// renaming into an existing label, moving, deleting and the order choice,
// through the dialog's own widgets against an account's docplaces and
// doclinkplace.
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/ChangeNotices.h"
#include "core/LabelStore.h"
#include "core/DataModule.h"
#include "documents/DocumentLabelDialog.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

namespace {

// QVERIFY2 returns only from this helper: a failing statement marks the test as failed, but the
// calling test runs on to its next line.
void exec(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    QVERIFY2(RunSql(q, sql, params), qPrintable(sql));
}

// Gives -1 when the statement fails or finds no row, so a missing label cannot pass for one stored
// with order 0, which newLabels relies on.
int number(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params) && !q.isEmpty() ? q.value(0).toInt() : -1;
}

// Labels A (order 1), B (3), C (2). Documents 1: A B, 2: A, 3: B, 4: B; a
// link of a document that no longer exists (9: A) does not count.
void seed()
{
    // A higher indexnum stands nearer the top, so the stored order reads B (3), C (2), A (1). By
    // use it is B (3 documents), A (2), C (0), so the two orders can be told apart.
    exec("insert into docplaces (placesname,subplaces,indexnum) values ('A','',1),('B','',3),('C','',2)");
    const QList<QPair<int, QStringList>> docs{{1, {"A", "B"}}, {2, {"A"}}, {3, {"B"}}, {4, {"B"}}};
    for (const auto& [id, names] : docs) {
        exec("insert into dydoc (id,title,nodetype,docmode) values (?,?,'2',0)", {id, "d" + QString::number(id)});
        for (const QString& n : names) exec("insert into doclinkplace (docid,placename) values (?,?)", {id, n});
    }
    // This leaves A with three link rows but only two countable documents; the tests expect 2 from
    // the dialog and 3 from the table.
    exec("insert into doclinkplace (docid,placename) values (9,'A')");
}

QStringList captions(const DocumentLabelDialog& dlg)
{
    QStringList out;
    for (int i = 0; i < dlg.itemCount(); ++i) out << dlg.itemCaption(i);
    return out;
}

// Gives -1 when no item has exactly this caption, which the tests use to show that an item is
// gone.
int rowOf(const DocumentLabelDialog& dlg, const QString& caption) { return captions(dlg).indexOf(caption); }

// Handling one event can post another, such as the closing of an editor after Return, so a single
// pass might stop too early. It does not wait for timers that are not yet due.
void settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Needs a caption editor already open, through 新建 or 重命名. Any answer to a message box must be
// queued before this call, because the box comes up while the Return key is being handled here.
void typeCaption(DocumentLabelDialog& dlg, const QString& caption)
{
    QLineEdit* editor = nullptr;
    // Item views make their editors children of the viewport. A closed editor can linger there
    // hidden until it is deleted, so only a visible one is taken.
    for (QLineEdit* e : dlg.labelList->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    QVERIFY2(editor, "no caption editor open");
    // Selecting everything first makes the insert replace the old caption instead of adding to it.
    editor->selectAll();
    editor->insert(caption);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
}

// Sets the check state through the model, without a mouse click. The caption must be in the list,
// as rowOf's -1 is no valid row.
void tick(DocumentLabelDialog& dlg, const QString& caption)
{
    const QModelIndex index = dlg.labelList->model()->index(rowOf(dlg, caption), 0);
    dlg.labelList->model()->setData(index, Qt::Checked, Qt::CheckStateRole);
}

// Make it after the account and its rows: the dialog is built and shown in the constructor.
// Declared after the account, it is also destroyed before it.
struct Picker {
    Picker()
    {
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    }
    DocumentLabelDialog dlg;
};

} // namespace

class TestDocumentLabelPicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row
    // starts from what the one before it left.
    void init() { TestHome::reset(); }

    void ticksAndReturnsLabels_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("checked");
        // Matching ignores case, and "a" yields nothing because this test stores only B and C.
        // Each returned label is followed by a space, the last one too.
        QTest::newRow("only b listed") << "a b" << "B ";
        // A comma separates as well as a space, and the result does not keep the given order:
        // "c,b" comes back as "B C ".
        QTest::newRow("two") << "c,b" << "B C ";
        QTest::newRow("quoted") << "\"C\"" << "C ";
        QTest::newRow("empty") << "" << "";
    }
    void ticksAndReturnsLabels()
    {
        QFETCH(QString, given);
        QFETCH(QString, checked);
        TestAccount acc("check");
        exec("insert into docplaces (placesname,subplaces,indexnum) values ('B','',2),('C','',1)");
        Picker p;
        QCOMPARE(p.dlg.windowTitle(), QStringLiteral("管理/选择标签"));
        p.dlg.checkLabels(given);
        QCOMPARE(p.dlg.getCheckedLabels(), checked);
    }

    void usageOrderAndMoves()
    {
        TestAccount acc("order");
        seed();
        {
            Picker p;
            QVERIFY(p.dlg.byUsageCheck->isChecked()); // [DForm] ISAllPX defaults to by use
            // Use counts 3, 2 and 0 decide here, although C's stored order of 2 is above A's 1.
            QCOMPARE(captions(p.dlg), QStringList({"B", "A", "C"}));
            QCOMPARE(p.dlg.itemUsage(0), 3);
            QCOMPARE(p.dlg.itemUsage(1), 2); // the link of a missing document not counted
            // Sorted by use, a label's place follows from its count, so there is nothing to move
            // by hand.
            QVERIFY(!p.dlg.upButton->isEnabled());
            QVERIFY(!p.dlg.downButton->isEnabled());

            p.dlg.byUsageCheck->click();
            // The click itself writes the choice, without closing the dialog. The default passed
            // is true, so reading false proves that the key was stored.
            QCOMPARE(IniFile(ConfigIniPath()).readBool("DForm", "ISAllPX", true), false);
            QVERIFY(p.dlg.upButton->isEnabled());
            QCOMPARE(captions(p.dlg), QStringList({"B", "C", "A"}));

            // 上移 at p = 2 of n = 3: the moved label n - p + 1, the other n - p.
            p.dlg.setCurrentRow(2);
            QVERIFY(TestWidgets::clickButton(&p.dlg, "上移"));
            // A moved from row 2 gets 3 - 2 + 1 = 2 and C, which it passed, gets 3 - 2 = 1; B
            // keeps 3.
            QCOMPARE(captions(p.dlg), QStringList({"B", "A", "C"}));
            QCOMPARE(p.dlg.currentRow(), 1);
            QCOMPARE(number("select indexnum from docplaces where placesname='A'"), 2);
            QCOMPARE(number("select indexnum from docplaces where placesname='C'"), 1);
            // 下移 at p = 0: the moved label n - p - 1, the other n - p.
            p.dlg.setCurrentRow(0);
            QVERIFY(TestWidgets::clickButton(&p.dlg, "下移"));
            // B moved from row 0 gets 3 - 0 - 1 = 2 and A gets 3 - 0 = 3, so the stored numbers
            // still fall from top to bottom.
            QCOMPARE(captions(p.dlg), QStringList({"A", "B", "C"}));
            QCOMPARE(number("select indexnum from docplaces where placesname='B'"), 2);
            QCOMPARE(number("select indexnum from docplaces where placesname='A'"), 3);
        }
        // The first dialog is gone with its block, so this one can only know the moves and the
        // order choice from what was stored.
        Picker again;
        QVERIFY(!again.dlg.byUsageCheck->isChecked());
        QCOMPARE(captions(again.dlg), QStringList({"A", "B", "C"}));
        again.dlg.byUsageCheck->click();
        QVERIFY(!again.dlg.upButton->isEnabled());
        QVERIFY(!again.dlg.downButton->isEnabled());
        QCOMPARE(IniFile(ConfigIniPath()).readBool("DForm", "ISAllPX", false), true);
    }

    void newLabels()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("new");
        seed();
        // Each change is announced to the views (the documents view's label tab follows it).
        int changes = 0;
        // As the context object it ends the connection when the test returns. It is declared after
        // changes, so the lambda never outlives the counter it refers to.
        QObject counter;
        QObject::connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, &counter,
                         [&changes](RecordKind kind, qint64, ChangeKind) {
                             if (kind == RecordKind::Label) ++changes;
                         });
        Picker p;

        // Accepted unchanged: the item goes, nothing stored.
        QVERIFY(TestWidgets::clickButton(&p.dlg, "新建"));
        typeCaption(p.dlg, QStringLiteral("新标签"));
        QCOMPARE(rowOf(p.dlg, "新标签"), -1);
        QCOMPARE(number("select count(*) from docplaces where placesname='新标签'"), 0);

        // A taken name: said, and the item stays 新标签.
        QVERIFY(TestWidgets::clickButton(&p.dlg, "新建"));
        typeCaption(p.dlg, QStringLiteral("C"));
        QCOMPARE(boxes.last(), QStringLiteral("标签“C”已经存在,请重新修改！"));
        // The refused item has to survive, since the next step renames that same item.
        QVERIFY(rowOf(p.dlg, "新标签") >= 0);
        QCOMPARE(number("select count(*) from docplaces where placesname='C'"), 1);

        // A free name is stored with order 0 and no use count.
        p.dlg.setCurrentRow(rowOf(p.dlg, "新标签"));
        QVERIFY(TestWidgets::clickButton(&p.dlg, "重命名"));
        typeCaption(p.dlg, QStringLiteral("旅行"));
        QCOMPARE(number("select indexnum from docplaces where placesname='旅行'"), 0);
        QCOMPARE(p.dlg.itemUsage(rowOf(p.dlg, "旅行")), -1);
        // Only a lower bound: how many notices one change sends is not fixed here.
        QVERIFY(changes >= 1);
    }

    void renameIntoExistingMerges()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("merge");
        seed();
        Picker p;
        p.dlg.setCurrentRow(rowOf(p.dlg, "A"));
        QVERIFY(TestWidgets::clickButton(&p.dlg, "重命名"));
        // Queued before typing, because the question appears inside typeCaption.
        boxes.queue(QMessageBox::Yes);
        typeCaption(p.dlg, QStringLiteral("B"));
        QCOMPARE(boxes.last(), QStringLiteral("标签“B”已经存在，是否将所有使用“A”的内容的标签变更为“B”，并删除标签“A”"));
        QCOMPARE(captions(p.dlg).count(QStringLiteral("B")), 1);
        QCOMPARE(rowOf(p.dlg, "A"), -1);
        QCOMPARE(number("select count(*) from docplaces where placesname='A'"), 0);
        // Document 1 had A and B: linked to B once.
        QCOMPARE(number("select count(*) from doclinkplace where docid=1 and placename='B'"), 1);
        // Document 2 had only A, so its link must have become one to B.
        QCOMPARE(number("select count(*) from doclinkplace where docid=2 and placename='B'"), 1);
        // This counts the link of missing document 9 too, so no A link may stay behind whatever
        // its document.
        QCOMPARE(number("select count(*) from doclinkplace where placename='A'"), 0);

        // Renaming to a free name renames the links too; No on a merge keeps both.
        p.dlg.setCurrentRow(rowOf(p.dlg, "C"));
        QVERIFY(TestWidgets::clickButton(&p.dlg, "重命名"));
        typeCaption(p.dlg, QStringLiteral("D"));
        QCOMPARE(number("select count(*) from docplaces where placesname='D'"), 1);
        p.dlg.setCurrentRow(rowOf(p.dlg, "D"));
        QVERIFY(TestWidgets::clickButton(&p.dlg, "重命名"));
        boxes.queue(QMessageBox::No);
        typeCaption(p.dlg, QStringLiteral("B"));
        // After No the item shows its old caption again and not the refused B.
        QCOMPARE(captions(p.dlg).count(QStringLiteral("D")), 1);
        QCOMPARE(number("select count(*) from docplaces where placesname='D'"), 1);
    }

    void deletedLabelsStayDeletedAfterCancel()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("delete");
        seed();
        QString labels = QStringLiteral("A B ");
        // Starts as true so that the false returned further down is a real result.
        bool picked = true;
        {
            Picker p;
            // Nothing ticked: nothing asked.
            QVERIFY(TestWidgets::clickButton(&p.dlg, "删除"));
            QCOMPARE(boxes.count(), 0);
            tick(p.dlg, "B");
            boxes.queue(QMessageBox::No);
            QVERIFY(TestWidgets::clickButton(&p.dlg, "删除"));
            QCOMPARE(boxes.last(), QStringLiteral("确定删除选中的标签吗？"));
            QCOMPARE(number("select count(*) from docplaces where placesname='B'"), 1);
            // B is still ticked after the No. Nothing is queued this time, so the deletion rests
            // on the answerer's own default reply.
            QVERIFY(TestWidgets::clickButton(&p.dlg, "删除"));
            QCOMPARE(rowOf(p.dlg, "B"), -1);
            QVERIFY(TestWidgets::clickButton(&p.dlg, "取消"));
            QCOMPARE(p.dlg.result(), int(QDialog::Rejected));
        }
        // Deleting is stored at once; 取消 afterwards does not bring back the label or its links to
        // documents 1, 3 and 4.
        QCOMPARE(number("select count(*) from docplaces where placesname='B'"), 0);
        QCOMPARE(number("select count(*) from doclinkplace where placename='B'"), 0);
        QCOMPARE(number("select count(*) from doclinkplace where placename='A'"), 3);

        // The same through pickDocumentLabels, left with 取消: the labels text stays.
        QTimer::singleShot(0, [] {
            // The earlier Picker has left its block, so the dialog found here is the one
            // pickDocumentLabels opened.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<DocumentLabelDialog*>(w)) {
                    // Ticking C makes the dialog's choice differ from the given text, so unchanged
                    // labels show that cancelling discarded it.
                    d->checkLabels(QStringLiteral("C"));
                    d->cancelButton->click();
                }
        });
        // The call blocks until the dialog closes, so the timer is set beforehand and fires inside
        // the dialog's own event loop.
        picked = DocumentLabelDialog::pickDocumentLabels(nullptr, labels);
        QVERIFY(!picked);
        QCOMPARE(labels, QStringLiteral("A B "));
    }
};

QM_TEST_MAIN(TestDocumentLabelPicker)
#include "tst_documentlabelpicker.moc"
