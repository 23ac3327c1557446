// The documents' records headless (groups, deletes, saves, labels,
// protection), and the openers' protection check through the real main
// window. No document is opened in this program, so it also shows that an
// account with the task view open has no web view and no web process.
#include "documents/BlankNewDocuments.h"
#include "gtd/GtdPageProgram.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"

#include "core/DocPassword.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "core/PasswordPromptDialog.h"
#include "documents/DocumentStore.h"
#include "documents/Documents.h"
#include "platform/SqlCursor.h"

#include <QDir>
#include <QLineEdit>
#include <QWebEngineView>

namespace {

// Rowid order is the order in which the links were inserted, so a comparison with this list checks
// the sequence of the labels as well as which ones are linked.
QStringList linkedLabels(qint64 docId)
{
    QStringList out;
    SqlCursor c(Db(), QStringLiteral("select placename from doclinkplace where docid=? order by rowid"), {docId});
    while (c.next()) out << c.text(0);
    return out;
}

// Reads one number: a count, or a single column of a row such as nodelevel. A value that is null
// or no number comes back as 0.
int rows(const char* sql, const QVariantList& params = {})
{
    return Db().scalar(QString::fromLatin1(sql), params).toInt();
}

// The id, parent, level, labels and protection keep the defaults of DocumentSave; a test sets
// those it is about. The fixed time, page and picture bytes let savesAndLabels compare the loaded
// row exactly.
DocumentSave plainSave(const QString& title)
{
    DocumentSave s;
    s.title = title;
    s.created = QDateTime(QDate(2026, 3, 5), QTime(9, 30));
    s.page = "<html><body>x</body></html>";
    s.pictures = QByteArray::fromHex("46494C4532000000FFFF");
    return s;
}

// Processes of this program whose command is the web engine's helper.
int webProcesses()
{
    int n = 0;
    const QString me = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Entries without a readable stat file, such as folders that are no process or a process
        // that has just ended, are passed over.
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // The fields run: process number, command in brackets, state, parent's number. So f[1] is
        // the command and f[3] the parent, and only direct children of this process count. Linux
        // cuts the command to 15 characters, which still holds the 11 of "QtWebEngine".
        const QList<QByteArray> f = stat.readAll().split(' ');
        if (f.size() > 3 && QString::fromLatin1(f[3]) == me && f[1].contains("QtWebEngine")) ++n;
    }
    return n;
}

} // namespace

// QtTest calls init before and cleanup after each test function and each data row, so the tests
// share no documents: ids start at 1 again, which several comparisons rely on.
class TestDocumentStore : public QObject, public GtdPageProgram {
    Q_OBJECT
private Q_SLOTS:
    // The link openers are installed once the services exist.
    void init()
    {
        startProgram(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QStringLiteral("docs"), QSize(1000, 700),
                     [] { InstallModules(); });
        newDocumentsStartBlank();
    }
    void cleanup() { stopProgram(); }

    void firstGroupOfAnEmptyTable()
    {
        // The id 1 expected below holds only for an empty table, so that is settled first.
        QCOMPARE(rows("select count(*) from dydoc"), 0);
        DocumentStore store(Db());
        QCOMPARE(store.newGroup(0, QStringLiteral("我的资料")), qint64(1));
        SqlCursor c(Db(), QStringLiteral("select id,nodelevel,parentid,nodetype,title,bhpsd,docmode from dydoc"));
        QVERIFY(c.next());
        QCOMPARE(c.integer(0), qint64(1));
        QCOMPARE(c.integer(1), qint64(1));
        QCOMPARE(c.integer(2), qint64(0));
        QCOMPARE(c.text(3), QStringLiteral("1"));
        // The title column holds the encrypted text in hex, not the plain title, so the expected
        // value has to go through the same function.
        QCOMPARE(c.text(4), EncryptHex(QStringLiteral("我的资料")));
        QVERIFY(c.text(5).isEmpty());
        QCOMPARE(c.integer(6), qint64(0));
        // A group inside it is one level deeper.
        QCOMPARE(store.newGroup(1, QStringLiteral("子")), qint64(2));
        QCOMPARE(rows("select nodelevel from dydoc where id=2"), 2);
        QCOMPARE(rows("select indexnum from dydoc where id=2"), 1);
    }

    void deletingAGroupTakesAllBelowOrNothing()
    {
        DocumentStore store(Db());
        const qint64 top = store.newGroup(0, QStringLiteral("A"));
        const qint64 inner = store.newGroup(top, QStringLiteral("B"));
        DocumentSave s = plainSave(QStringLiteral("doc"));
        s.parentId = inner;
        // The caller gives parent and level together: A is at level 1, B at 2, so a document in B
        // is at 3.
        s.nodeLevel = 3;
        s.labels = QStringLiteral("x y");
        const qint64 doc = store.save(s);
        QVERIFY(doc > 0);
        const qint64 other = store.save(plainSave(QStringLiteral("elsewhere")));
        // An attachment belongs to a document by dbid together with dbtype 5; this row has to go
        // when the document goes.
        QVERIFY(Db().exec(QStringLiteral("insert into doc (dbid,dbtype,filename,filesize) values (?,5,'/x','-1')"), {doc}));

        // A statement that fails on the way leaves everything.
        QVERIFY(Db().exec(QStringLiteral("create trigger nodel before delete on doc begin select raise(fail,'no'); end")));
        // raise(fail) stops the statement but does not undo what ran before it. That all 4 rows
        // (A, B, doc, elsewhere) and both links are still there therefore shows that the store
        // rolls back its own transaction.
        QVERIFY(!store.deleteRecord(top));
        QCOMPARE(rows("select count(*) from dydoc"), 4);
        QCOMPARE(linkedLabels(doc).size(), 2);
        QVERIFY(Db().exec(QStringLiteral("drop trigger nodel")));

        QVERIFY(store.deleteRecord(top));
        QCOMPARE(rows("select count(*) from dydoc"), 1);
        QCOMPARE(rows("select count(*) from dydoc where id=?", {other}), 1);
        QVERIFY(linkedLabels(doc).isEmpty());
        QCOMPARE(rows("select count(*) from doc where dbtype=5"), 0);
    }

    void savesAndLabels()
    {
        DocumentStore store(Db());
        DocumentSave s = plainSave(QStringLiteral("标题"));
        // Blanks and commas part the labels, quotes keep "c d" in one piece, and the second a is
        // dropped: three links and three rows in docplaces.
        s.labels = QStringLiteral("a b,\"c d\" a");
        QStringList refused;
        const qint64 id = store.save(s, {}, &refused);
        QCOMPARE(id, qint64(1));
        QVERIFY(refused.isEmpty());
        QCOMPARE(linkedLabels(id), (QStringList{"a", "b", "c d"}));
        QCOMPARE(rows("select count(*) from docplaces"), 3);
        QCOMPARE(rows("select nodetype from dydoc where id=1"), 2);
        // A second save updates the row the first inserted.
        s.id = id;
        s.title = QStringLiteral("新标题");
        s.labels = QStringLiteral("全部 b");
        refused.clear();
        // With the id set the save is an update. The label 全部 is refused and reported, but it does
        // not fail the save: b is still linked, and the links to a and "c d" are gone.
        QCOMPARE(store.save(s, {}, &refused), id);
        QCOMPARE(rows("select count(*) from dydoc"), 1);
        QCOMPARE(store.load(id)->title, QStringLiteral("新标题"));
        QCOMPARE(refused, QStringList{QStringLiteral("全部")});
        QCOMPARE(linkedLabels(id), QStringList{"b"});
        QCOMPARE(rows("select count(*) from docplaces where placesname='全部'"), 0);
        // Cleared labels leave no links.
        s.labels = QStringLiteral("  ");
        QCOMPARE(store.save(s), id);
        QVERIFY(linkedLabels(id).isEmpty());
        // The round trip of the row.
        const std::optional<DocumentRecord> r = store.load(id);
        QVERIFY(r);
        QCOMPARE(r->page, s.page);
        QCOMPARE(r->pictures, s.pictures);
        QCOMPARE(r->created, s.created);
        QVERIFY(r->marker.isEmpty());
    }

    void failingSaveWritesNothing()
    {
        DocumentStore store(Db());
        QVERIFY(Db().exec(QStringLiteral("create trigger nolabel before insert on doclinkplace begin select raise(fail,'no'); end")));
        DocumentSave s = plainSave(QStringLiteral("t"));
        s.labels = QStringLiteral("a");
        bool alsoRan = false;
        // The callback runs inside the save, after the labels. The trigger makes the label's
        // insert fail, so the callback is not reached and the save gives -1.
        QCOMPARE(store.save(s, [&](qint64) { return alsoRan = true; }), qint64(-1));
        QVERIFY(!alsoRan);
        QCOMPARE(rows("select count(*) from dydoc"), 0);
        QCOMPARE(rows("select count(*) from docplaces"), 0);
        // The attachments' step failing undoes the row as well.
        QVERIFY(Db().exec(QStringLiteral("drop trigger nolabel")));
        QCOMPARE(store.save(s, [](qint64) { return false; }), qint64(-1));
        QCOMPARE(rows("select count(*) from dydoc"), 0);
        // A row deleted elsewhere is not written back.
        const qint64 id = store.save(s);
        QVERIFY(store.deleteRecord(id));
        s.id = id;
        // The id names a row that is gone. The save fails instead of inserting the document again
        // under a new id.
        QCOMPARE(store.save(s), qint64(-1));
        QCOMPARE(rows("select count(*) from dydoc"), 0);
    }

    void protectionFollowsThePassword()
    {
        DocumentStore store(Db());
        DocumentSave s = plainSave(QStringLiteral("secret"));
        s.protect = true;
        const qint64 id = store.save(s);
        // The marker is the password's digest, never the password.
        QVERIFY(IsPasswordDigest(*store.markerOf(id)));
        // A digest cannot be compared with the password as text, so the check goes through
        // VerifyPassword. A document protected without further input takes the documents password
        // in force, here the default.
        QVERIFY(VerifyPassword(DefaultDocPassword(), *store.markerOf(id)));
        QCOMPARE(rows("select bhdoc from dydoc where id=?", {id}), 1);
        QVERIFY(store.setProtection(id, false));
        QVERIFY(store.markerOf(id)->isEmpty());
        QVERIFY(store.setProtection(id, true));
        QVERIFY(!store.markerOf(id)->isEmpty());
    }

    // An internal link of a protected document asks for the documents
    // password; a wrong one opens nothing. After a change of the password
    // the old one opens nothing either.
    void linkOfAProtectedDocument_data()
    {
        QTest::addColumn<bool>("changePassword");
        QTest::addColumn<QString>("typed");
        QTest::newRow("wrong password") << false << "nope";
        QTest::newRow("old password after a change") << true << "507938";
    }
    void linkOfAProtectedDocument()
    {
        QFETCH(bool, changePassword);
        QFETCH(QString, typed);
        DocumentSave s = plainSave(QStringLiteral("secret"));
        s.protect = true;
        const qint64 id = DocumentStore(Db()).save(s);
        // Makes sure that the text typed by the second data row is the right password up to this
        // point, so its refusal later is due to the change alone.
        QVERIFY(VerifyDocPassword(QStringLiteral("507938")));
        if (changePassword) QVERIFY(ChangeDocPassword(QStringLiteral("n3w")));
        int prompts = 0;
        // Has to be in place before the link is opened: the prompt comes up and is answered within
        // openInternalLink, and the count is compared right after that call.
        WhenShown<PasswordPromptDialog> answer([&](PasswordPromptDialog* d) {
            ++prompts;
            d->passwordEdit->setText(typed);
            d->accept();
        });
        boxes_->clear();
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(id));
        QCOMPARE(prompts, 1);
        QCOMPARE(boxes_->last(), QStringLiteral("密码不正确！"));
        QCOMPARE(boxes_->requests().last().icon, QMessageBox::Warning);
        QVERIFY(QApplication::topLevelWidgets().size() > 0);
        // Editor windows are known by an object name beginning with htmledit, so a window with
        // that name would mean the document was opened after all.
        for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!w->objectName().startsWith(QLatin1String("htmledit")));
        QVERIFY(!Documents::MayOpen(nullptr, id + 100)); // no such document
    }

    void taskViewHasNoWebEngine()
    {
        QVERIFY(clickNavButton(QStringLiteral("toolbar05")));
        // Lets windows and views whose creation was put off come into being before they are looked
        // for.
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(w->findChildren<QWebEngineView*>().isEmpty());
        QCOMPARE(webProcesses(), 0);
        // The new-article command is on the menu with its key.
        QAction* a = menuAction(main_->operationMenu(), QStringLiteral("新建文章"));
        QVERIFY(a);
        QVERIFY(a->isVisible());
        QCOMPARE(a->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+J")));
    }
};

QM_TEST_MAIN(TestDocumentStore)
#include "tst_documentstore.moc"
