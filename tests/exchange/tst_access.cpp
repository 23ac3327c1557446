// 文件 › 导出 › … › 数据库文件 and 文件 › 导入 › … › Access文件 in the running
// main window: the one table of the export file (read by Python's sqlite3),
// its values, the overwrite question, and the import wizard reading an
// exported file back into an emptied account, and refusing files it cannot
// read.
#include "support/MsgBoxAnswerer.h"
#include "support/ProgressWatch.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "contacts/ContactRows.h"
#include "contacts/ContactsPageProgram.h"

#include "core/DataModule.h"
#include "exchange/AccessExport.h"
#include "exchange/ColumnMapPage.h"
#include "exchange/TableSource.h"
#include "exchange/AccessImportWizard.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace ContactRows;

namespace {

// Depth-first search in menu order: an action is compared before its submenu is entered, so the
// first match wins, however deep the menus nest. The result is null when no action has the name,
// so callers test the pointer before they use it.
QAction* accessAction(QMenu* menu, const QString& objectName)
{
    for (QAction* a : menu->actions()) {
        if (a->objectName() == objectName) return a;
        if (a->menu())
            if (QAction* inner = accessAction(a->menu(), objectName)) return inner;
    }
    return nullptr;
}

// The tables of a file as Python's sqlite3 reads them: name → {columns, rows}.
QJsonObject pythonTables(const QString& path)
{
    // SQL NULL stays a JSON null and other values become str(v), so the number's storage shows in
    // the text: a real 1 would come out as "1.0", an integer or text 1 as "1". SQLite's own
    // sqlite_ tables are left out, which lets a test compare the complete list of tables.
    const char* script =
        "import sys, json, sqlite3\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "out = {}\n"
        "for (name,) in db.execute(\"select name from sqlite_master where type='table' and name not like 'sqlite_%'\"):\n"
        "    cur = db.execute('select * from \"%s\"' % name)\n"
        "    out[name] = {'columns': [d[0] for d in cur.description],\n"
        "                 'rows': [[None if v is None else str(v) for v in r] for r in cur.fetchall()]}\n"
        "print(json.dumps(out, ensure_ascii=False))\n";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // A Python that cannot start, runs past 60 seconds or exits with an error gives an empty
    // object. That has no table names, so a comparison with the expected tables or rows fails, and
    // the warning puts Python's own error text in the test log.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A null becomes the text "<null>", which keeps a NULL cell apart from an empty one. A value that
// is not an array gives an empty list.
QStringList jsonTexts(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray()) out << (x.isNull() ? QStringLiteral("<null>") : x.toString());
    return out;
}

// The column of a table's rows named caption.
QStringList columnOf(const QJsonObject& table, const QString& caption)
{
    // The caption's position among the columns picks the cell from each row, so the result keeps
    // the row order of the file. An unknown caption gives an empty list, which cannot pass for the
    // expected values.
    const qsizetype at = jsonTexts(table["columns"]).indexOf(caption);
    QStringList out;
    if (at < 0) return out;
    for (const QJsonValue& r : table["rows"].toArray()) out << jsonTexts(r).value(at);
    return out;
}

// Runs the statements in order and stops at the first that fails. The database object is local, so
// it is gone before the caller hands the file to the wizard or to TableSource.
bool makeSqliteFile(const QString& path, const QStringList& statements)
{
    Database db;
    if (!db.open(path, QByteArray(), Database::Mode::CreateIfMissing)) return false;
    for (const QString& s : statements)
        if (!db.exec(s)) return false;
    return true;
}

} // namespace

// The tests that need the program call startMain() themselves; the two on TableSource alone do
// without it. The window, the account and the message box answerer are renewed for each test,
// while dir_ lives as long as the test object.
class TestAccess : public QObject, protected ContactsPageProgram {
    Q_OBJECT

    QTemporaryDir dir_;

    // init() does not empty the folder, so the tests share its file names: tasks.db, people.db and
    // cal.db are each written by more than one of them.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Written by tools/jet4gen/jet4gen.py (see there).
    static QString jetFile() { return QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/tasks-jet4.mdb"); }

    // A QVERIFY that fails in a helper returns from the helper only, so the calling test runs on
    // to its next check.
    void startMain()
    {
        makeProgram("access");
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }
    // 导出 › kind › 数据库文件 with the name typed into the save dialog.
    void exportAs(const QString& menuName, const QString& typed)
    {
        // The hook stands in for the save dialog. It gives the typed name only when the title and
        // the filter are the expected ones, otherwise an empty path. It outlives this call, so it
        // holds its own copy of the name, and cleanup() has to reset it.
        AccessExport::pickSave = [typed](QWidget*, const QString& title, const QString& filter) {
            return title == QStringLiteral("导出...") && filter.contains(QStringLiteral("*.db")) ? typed : QString();
        };
        QAction* a = accessAction(main_->exportMenu(), menuName);
        // trigger() on a disabled action does nothing and reports nothing, so the state is checked
        // first and a failure names the menu entry.
        QVERIFY2(a && a->isVisible() && a->isEnabled(), qPrintable(menuName));
        a->trigger();
    }
    // 导入 › kind › Access文件: act drives the wizard.
    void importWith(const QString& menuName, const std::function<void(AccessImportWizard*)>& act)
    {
        // The watcher must exist before the action is triggered: fired() is checked right after
        // trigger() with no wait, so act has to run while trigger() is still at work.
        WhenShown<AccessImportWizard> wizard([&](AccessImportWizard* w) {
            act(w);
            // Closes a wizard that act left open, be it on purpose, as in the refusal tests, or
            // because a check in act failed and returned early. Cancel is disabled on the last
            // page, and there the next button, then labelled 完成, closes it.
            if (w->isVisible()) w->cancelButton->isEnabled() ? w->cancelButton->click() : w->nextButton->click();
        });
        QAction* a = accessAction(main_->importMenu(), menuName);
        QVERIFY2(a && a->isVisible() && a->isEnabled(), qPrintable(menuName));
        a->trigger();
        QVERIFY(wizard.fired());
    }
    // Through the wizard's pages: the file, its first table, the mapping as
    // found; the report line.
    QString importFile(const QString& menuName, const QString& file, QStringList* unmapped = nullptr)
    {
        QString result;
        // A failed check leaves this lambda only. The result then stays empty, the caller's
        // comparison with the report line fails too, and importWith() still closes the wizard.
        importWith(menuName, [&](AccessImportWizard* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("导入 Access 文件"));
            w->fileEdit->setText(file);
            w->nextButton->click();
            QCOMPARE(w->step(), 2);
            w->nextButton->click();
            QCOMPARE(w->step(), 3);
            // The captions of unticked columns are collected here because the next click already
            // leads to the report page. They are appended to the caller's list, so a list used for
            // a second import must be cleared in between.
            if (unmapped)
                for (int r = 0; r < w->columns->rowCount(); ++r)
                    if (!w->columns->isTicked(r)) *unmapped << w->columns->view->model()->index(r, 0).data().toString();
            w->nextButton->click();
            QCOMPARE(w->step(), 4);
            QCOMPARE(w->nextButton->text(), QStringLiteral("完成"));
            QVERIFY(!w->cancelButton->isEnabled());
            // The report is read before the click on 完成, which ends the wizard.
            result = w->resultLabel->text();
            w->nextButton->click();
        });
        return result;
    }

private Q_SLOTS:
    // The home is reset before any program is built on it. The answerer is new for each test, so
    // its count starts from zero, and it is in place before the main window can show a box.
    void init()
    {
        TestHome::reset();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    // Runs after a failed test as well. The window goes before the account and the services, and
    // the answerer stays until they are gone. No event loop runs at this point, so objects waiting
    // in deleteLater() are deleted by sending those events explicitly.
    void cleanup()
    {
        AccessExport::resetPicker();
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void exportsTasks()
    {
        startMain();
        QVERIFY(Db().exec("delete from mytask"));
        // The typed name has no extension, yet the file is then looked up as empty.db: the export
        // adds the .db.
        exportAs(QStringLiteral("exportTasksDatabase"), path("empty"));
        QCOMPARE(boxes_->count(), 0);  // no tasks: no message
        QJsonObject tables = pythonTables(path("empty.db"));
        QCOMPARE(tables.keys(), QStringList{"任务"});
        QVERIFY(tables["任务"].toObject()["rows"].toArray().isEmpty());

        // The account holds progress as whole percent and the file holds a fraction: 35 becomes
        // "0.35", 100 becomes "1" and 5 becomes "0.05", in the order of insertion. The one alarm
        // value "2024-05-20 09:15:00" is split over a date column and a time column.
        for (int p : {35, 100, 5})
            QVERIFY(Db().exec("insert into mytask (rctitle,progress,isalarm,alarmdate,startdtime) values (?,?,1,?,?)",
                              {QStringLiteral("任务%1").arg(p), p, "2024-05-20 09:15:00", "2024-05-20 08:00:00"}));
        exportAs(QStringLiteral("exportTasksDatabase"), path("tasks"));
        QCOMPARE(boxes_->last(), QStringLiteral("导出成功！"));
        tables = pythonTables(path("tasks.db"));
        const QJsonObject t = tables["任务"].toObject();
        QCOMPARE(jsonTexts(t["columns"]).first(), QStringLiteral("id"));
        QCOMPARE(jsonTexts(t["columns"]).mid(1, 3), (QStringList{"主题", "行动备注", "总结"}));
        QCOMPARE(columnOf(t, "完成百分比"), (QStringList{"0.35", "1", "0.05"}));
        QCOMPARE(columnOf(t, "提醒开关"), (QStringList{"1", "1", "1"}));
        QCOMPARE(columnOf(t, "提醒日期").first(), QStringLiteral("2024-05-20"));
        QCOMPARE(columnOf(t, "提醒时间").first(), QStringLiteral("09:15:00"));

        // An existing file: the question, and No leaves it as it was.
        QFile f(path("tasks.db"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        // The file is closed before the next export, so no handle is open on it when that export
        // runs, and the same QFile can be opened again to read what is on disk afterwards.
        f.close();
        // The answer is queued first because the question comes up inside exportAs(). The name
        // typed this time ends in .db already and must reach the same file as "tasks" did, or
        // there would be no question.
        boxes_->queue(QMessageBox::No);
        exportAs(QStringLiteral("exportTasksDatabase"), path("tasks.db"));
        QCOMPARE(boxes_->last(), QStringLiteral("文件已经存在，确认覆盖吗？"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();
        // A folder that cannot be written: 导出失败！ and no file.
        exportAs(QStringLiteral("exportTasksDatabase"), path("missing/tasks.db"));
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导出失败！")) && boxes_->last().contains(QStringLiteral("文件不可写")),
                 qPrintable(boxes_->last()));
        QVERIFY(!QFileInfo::exists(path("missing/tasks.db")));
        // Just empty.db and tasks.db may be there, so the refused and the failed export left no
        // temporary file either. The count holds because Qt Test runs the slots in the order of
        // declaration and this one comes first; a test placed before it that writes to dir_ would
        // change the number.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void exportsScheduleAndContacts()
    {
        startMain();
        QVERIFY(Db().exec("delete from rctable"));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,isalarm) values (?,?,?,0,0)",
                          {"例会", "2024-05-20 09:00:00", "2024-05-20 10:30:00"}));
        exportAs(QStringLiteral("exportScheduleDatabase"), path("cal.db"));
        // The schedule export ends with 导出完成！, while tasks and contacts end with 导出成功！.
        QCOMPARE(boxes_->last(), QStringLiteral("导出完成！"));
        const QJsonObject cal = pythonTables(path("cal.db"))["日历"].toObject();
        QCOMPARE(jsonTexts(cal["columns"]).first(), QStringLiteral("id"));
        QCOMPARE(columnOf(cal, "开始日期"), QStringList{"2024-05-20"});
        QCOMPARE(columnOf(cal, "开始时间"), QStringList{"09:00:00"});
        QCOMPARE(columnOf(cal, "结束时间"), QStringList{"10:30:00"});
        QCOMPARE(columnOf(cal, "全天事件"), QStringList{"0"});

        // One contact is made by each of the two helpers, as both kinds must reach the file. The
        // contacts already in the account are not deleted here, so the names are looked for with
        // contains() and not compared as a full list.
        addContact("张三", 0, {{"umtel", "139"}, {"ulevel", 3}});
        addLegacyContact("李四", 0, {{"umtel", "138"}});
        exportAs(QStringLiteral("exportContactsDatabase"), path("people.db"));
        QCOMPARE(boxes_->last(), QStringLiteral("导出成功！"));
        const QJsonObject people = pythonTables(path("people.db"))["联系人"].toObject();
        QCOMPARE(jsonTexts(people["columns"]).first(), QStringLiteral("英文称谓"));
        QVERIFY(columnOf(people, "姓名").contains("李四"));
        QVERIFY(columnOf(people, "姓名").contains("张三"));
    }

    // A database-file export is written under a window-modal progress with
    // 取消; 取消 leaves no file (nor a part of one) and says nothing.
    void exportShowsProgressAndCancels()
    {
        startMain();
        {
            // The inserts share one transaction, and the block ends its guard before the export
            // reads the table.
            Transaction t(Db());
            for (int i = 0; i < 300; ++i)
                QVERIFY(Db().exec("insert into mytask (rctitle,progress) values (?,?)", {QStringLiteral("任务%1").arg(i), i % 100}));
            QVERIFY(t.commit());
        }
        // The watch is set up before the export because the progress dialog exists only while
        // exportAs() runs.
        ProgressWatch watch;
        exportAs(QStringLiteral("exportTasksDatabase"), path("tasks.db"));
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(boxes_->last(), QStringLiteral("导出成功！"));
        QCOMPARE(pythonTables(path("tasks.db"))["任务"].toObject()["rows"].toArray().size(), 300);

        watch.restart(true);
        // The number of boxes before the cancelled run is the baseline: an equal count afterwards
        // means neither a success nor a failure message was shown.
        const int said = boxes_->count();
        exportAs(QStringLiteral("exportTasksDatabase"), path("stopped.db"));
        QVERIFY(watch.sawDialog);
        QCOMPARE(boxes_->count(), said);
        QVERIFY(!QFileInfo::exists(path("stopped.db")));
        // The temporary name starts with a dot, so QDir::Hidden is needed; without it a leftover
        // file would not be listed on Unix and the check would pass regardless.
        QVERIFY(QDir(dir_.path()).entryList({".qm-export-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // Each export comes back through the wizard into an emptied account:
    // every column but 英文称谓 mapped by its caption, the values restored.
    void roundTrip()
    {
        startMain();
        QVERIFY(Db().exec("delete from mytask"));
        QVERIFY(Db().exec("delete from rctable"));
        // Only rows with nodetype 2 are removed, and the rest of userinfo stays. Starting from
        // none makes the reported number of imported contacts exact.
        QVERIFY(Db().exec("delete from userinfo where nodetype=2"));
        addContact("张三", 0, {{"umtel", "139"}, {"ulevel", 3}, {"uxb", "男"}});
        addLegacyContact("李四", 0, {{"umtel", "138"}});
        QVERIFY(Db().exec("insert into mytask (rctitle,progress,enddtime) values ('报告',35,'2024-06-01 00:00:00')"));
        QVERIFY(Db().exec("insert into mytask (rctitle,progress,enddtime) values ('总结',100,'2024-06-02 00:00:00')"));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,isalarm) values (?,?,?,0,0)",
                          {"例会", "2024-05-20 09:00:00", "2024-05-20 10:30:00"}));
        exportAs(QStringLiteral("exportContactsDatabase"), path("people.db"));
        exportAs(QStringLiteral("exportTasksDatabase"), path("tasks.db"));
        exportAs(QStringLiteral("exportScheduleDatabase"), path("cal.db"));
        // All three exports are finished before the tables are emptied, so whatever the later
        // queries find can only have come from the files.
        QVERIFY(Db().exec("delete from mytask"));
        QVERIFY(Db().exec("delete from rctable"));
        QVERIFY(Db().exec("delete from userinfo where nodetype=2"));

        QStringList unmapped;
        QCOMPARE(importFile(QStringLiteral("importContactsAccess"), path("people.db"), &unmapped),
                 QStringLiteral("共导入 2 条人脉记录"));
        QCOMPARE(unmapped, QStringList{"英文称谓"});
        QCOMPARE(Db().scalar("select umtel from userinfo where uname='李四'").toString(), QStringLiteral("138"));
        QCOMPARE(Db().scalar("select kzfield2 from userinfo where uname='李四'").toString(), QStringLiteral("2"));
        QCOMPARE(Db().scalar("select ulevel from userinfo where uname='张三'").toInt(), 3);
        QCOMPARE(Db().scalar("select uxb from userinfo where uname='张三'").toString(), QStringLiteral("男"));

        // importFile() appends to the list, so without this 英文称谓 from the contacts would still be
        // in it.
        unmapped.clear();
        QVERIFY(importFile(QStringLiteral("importTasksAccess"), path("tasks.db"), &unmapped)
                    .startsWith(QStringLiteral("共导入 2 条任务记录")));
        QCOMPARE(unmapped, QStringList{"id"});
        // The fractions turn back into percent: 0.35 gives 35, and 1 gives 100. The second row
        // guards the edge where "1" could be taken for one percent.
        QCOMPARE(Db().scalar("select progress from mytask where rctitle='报告'").toInt(), 35);
        QCOMPARE(Db().scalar("select progress from mytask where rctitle='总结'").toInt(), 100);

        QVERIFY(importFile(QStringLiteral("importScheduleAccess"), path("cal.db"))
                    .startsWith(QStringLiteral("共导入 1 条日程记录")));
        // The file keeps date and time in separate columns, "2024-05-20" and "09:00:00", and the
        // import has to join them into the one stored value.
        QCOMPARE(Db().scalar("select startdate from rctable where rctitle='例会'").toString(),
                 QStringLiteral("2024-05-20 09:00:00"));
        QCOMPARE(Db().scalar("select enddate from rctable where rctitle='例会'").toString(),
                 QStringLiteral("2024-05-20 10:30:00"));
    }

    // Files the wizard refuses, each with its message; the wizard stays.
    void refusesFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "nothing.db" << "选择文件不存在！";
        QTest::newRow("text") << "text.db" << "选择文件不能被打开！";
        // "<account>" is a marker, not a file name: the test replaces it with the path of the
        // running account's own database.
        QTest::newRow("account") << "<account>" << "选择文件不能被打开！";
        QTest::newRow("jet header, no database") << "fake.mdb" << "选择文件不能被打开！";
        QTest::newRow("no tables") << "notables.db" << "选择文件中不包含数据表！";
    }
    void refusesFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        startMain();
        QFile text(path("text.db"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("name,phone\r\n");
        text.close();
        QFile fake(path("fake.mdb"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        // The length is passed because the header contains zero bytes, at which a plain C string
        // would end. It counts 4 bytes, the 15 of the name and a closing zero, 20 in all; the
        // filler brings the file to 4096.
        fake.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4096 - 20, '\x7f'));
        fake.close();
        // Creating a table and dropping it makes SQLite write a real database file that has no
        // tables. It also lets the same statements run again on the existing file for the next
        // data row.
        QVERIFY(makeSqliteFile(path("notables.db"), {"create table t (a integer)", "drop table t"}));
        const QString target = file == QLatin1String("<account>") ? account_->path() : path(file);
        importWith(QStringLiteral("importContactsAccess"), [&](AccessImportWizard* w) {
            w->fileEdit->setText(target);
            w->nextButton->click();
            // The refused file keeps the wizard on its first page, where there is no way back. It
            // is left open here and importWith() cancels it; the message is still the last one
            // afterwards, so cancelling adds no box.
            QCOMPARE(w->step(), 1);
            QVERIFY(!w->backButton->isVisible());
        });
        QCOMPARE(boxes_->last(), message);
        // An error, said as one.
        QCOMPARE(boxes_->requests().last().icon, QMessageBox::Critical);
    }

    // The task mode leaves the tree's own columns out; a table of nothing
    // else has no columns to offer.
    void taskModeHidesTreeColumns()
    {
        startMain();
        // Table a mixes one ordinary column with three tree columns, one of them spelled
        // NodeLevel, so the names must be matched without regard to case. One column is left to
        // offer, 主题, which maps to rctitle. Table b consists of tree columns only.
        QVERIFY(makeSqliteFile(path("tree.db"),
                               {"create table a (parentid integer, 主题 text, NodeLevel integer, nodeindex integer)",
                                "create table b (parentid integer, nodelevel integer, nodeindex integer)",
                                "insert into a values (1, '甲', 2, 3)"}));
        importWith(QStringLiteral("importTasksAccess"), [&](AccessImportWizard* w) {
            w->fileEdit->setText(path("tree.db"));
            w->nextButton->click();
            QCOMPARE(w->step(), 2);
            QCOMPARE(w->tableBox->count(), 2);
            w->nextButton->click();
            QCOMPARE(w->step(), 3);
            QCOMPARE(w->columns->rowCount(), 1);
            QCOMPARE(w->columns->targetOf(0), QStringLiteral("rctitle"));
            // From the mapping page back to the table choice, then on with the second table, b.
            // The wizard must stay on step 2, since there is nothing to map.
            w->back();
            w->tableBox->setCurrentIndex(1);
            w->nextButton->click();
            QCOMPARE(w->step(), 2);
        });
        QCOMPARE(boxes_->last(), QStringLiteral("数据表中不包含任何字段！"));
    }

    // The Jet 4 file that tools/jet4gen writes, read through libmdb: its one
    // user table (not the catalog), the columns in order, dates in the
    // fixed form, NULL as an empty text, a memo with its line break.
    void tableSourceReadsJet()
    {
        std::unique_ptr<TableSource> s = TableSource::open(jetFile());
        QVERIFY(s);
        QCOMPARE(s->tables(), QStringList{"任务"});
        QStringList cols;
        QVERIFY(s->columns("任务", cols));
        QCOMPARE(cols, (QStringList{"主题", "开始日期", "结束日期", "完成百分比", "轻重缓急", "行动备注"}));
        QVector<QStringList> rows;
        QVERIFY(s->rows("任务", rows));
        QCOMPARE(rows, (QVector<QStringList>{
                           {"季度报告", "2024-06-01 09:00:00", "2024-06-03 18:00:00", "0.35", "2", "第一行\r\n第二行"},
                           {"年度总结", "2024-06-02 00:00:00", "2024-06-02 00:00:00", "1", "1", ""},
                           {"下月计划", "", "2024-06-05 00:00:00", "0", "", "只有一行"}}));
        QStringList none;
        // A name that tables() does not list is refused by columns() and rows() alike, even though
        // the file does contain that catalog table.
        QVERIFY(!s->columns("MSysObjects", none));
        QVERIFY(!s->rows("MSysObjects", rows));
    }

    // 导入 › 任务 › Access文件 on the Jet 4 file: every column mapped by its
    // caption, the three rows in the account with their values.
    void importsJetFile()
    {
        startMain();
        QVERIFY(Db().exec("delete from mytask"));
        QStringList unmapped;
        QCOMPARE(importFile(QStringLiteral("importTasksAccess"), jetFile(), &unmapped), QStringLiteral("共导入 3 条任务记录"));
        // This file has no id column, unlike an exported one, so nothing is left unticked.
        QVERIFY(unmapped.isEmpty());
        struct Want {
            const char* title;
            QVariant start, end;
            int progress;
            QVariant level, note;
        };
        // An empty QVariant stands for NULL in the account: 下月计划 has no start in the file, and
        // that must not be stored as an empty text. The fractions 0.35, 1 and 0 are expected as
        // 35, 100 and 0.
        const Want want[] = {
            {"季度报告", "2024-06-01 09:00:00", "2024-06-03 18:00:00", 35, 2, QStringLiteral("第一行\r\n第二行")},
            {"年度总结", "2024-06-02 00:00:00", "2024-06-02 00:00:00", 100, 1, QVariant()},
            {"下月计划", QVariant(), "2024-06-05 00:00:00", 0, QVariant(), QStringLiteral("只有一行")},
        };
        for (const Want& w : want) {
            SqlCursor c(Db(), "select startdtime,enddtime,progress,tasklevel,remarck from mytask where rctitle=?", {w.title});
            QVERIFY2(c.next(), w.title);
            QCOMPARE(c.isNull(0) ? QVariant() : QVariant(c.text(0)), w.start);
            QCOMPARE(c.text(1), w.end.toString());
            // The fallback of -1 keeps a NULL progress apart from a stored 0, which is what 下月计划
            // must have.
            QCOMPARE(int(c.integerOr(2, -1)), w.progress);
            QCOMPARE(c.isNull(3) ? QVariant() : QVariant(int(c.integer(3))), w.level);
            QCOMPARE(c.isNull(4) ? QVariant() : QVariant(c.text(4)), w.note);
            // A second row with the same title would mean the task was imported twice.
            QVERIFY(!c.next());
        }
    }

    // The table source reads an SQLite file's tables, columns and rows,
    // quoting a table's name where it is used.
    void tableSourceReadsSqlite()
    {
        // Doubled quotes inside a quoted SQL name stand for one, so the table is called a "b, with
        // a space and a quote. A reader that puts the name into its query bare, or in quotes
        // without doubling the inner one, fails on it.
        QVERIFY(makeSqliteFile(path("s.db"), {"create table \"a \"\"b\" (x text, y integer, z text)",
                                              "insert into \"a \"\"b\" values ('一', 2, null)"}));
        std::unique_ptr<TableSource> s = TableSource::open(path("s.db"));
        QVERIFY(s);
        QCOMPARE(s->tables(), QStringList{"a \"b"});
        QStringList cols;
        QVERIFY(s->columns("a \"b", cols));
        QCOMPARE(cols, (QStringList{"x", "y", "z"}));
        QVector<QStringList> rows;
        QVERIFY(s->rows("a \"b", rows));
        // Every cell comes back as text: the integer 2 as "2" and the null as an empty string.
        QCOMPARE(rows, (QVector<QStringList>{{"一", "2", ""}}));
        QVERIFY(!s->rows("sqlite_master", rows));
    }
};

// The class carries Q_OBJECT in a source file, so the moc output is included after it; without
// that the slots and the meta-object would have no definition to link.
QM_TEST_MAIN(TestAccess)
#include "tst_access.moc"
