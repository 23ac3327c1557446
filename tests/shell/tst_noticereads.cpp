// Every page of the real main window answers a notice by what it changed:
// with every page the registry makes open, a notice of one record of each
// kind (and of each kind's labels) is answered with reads by a key, a range
// or a limit, never one that walks a table of records (which grows with
// the account), neither at once nor in the turns of the event loop that
// follow. The statements are those SQLite ran, each judged by its plan.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/StatementTrace.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/ChangeNotices.h"
#include "core/ModuleRegistry.h"
#include "core/ModuleView.h"
#include "core/SharedServices.h"
#include "platform/RunSql.h"
#include "shell/MainWindow.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QDateTime kNoticeNow(QDate(2026, 3, 16), QTime(9, 30));

// The tables whose rows grow with the account: a read of one of them must
// be bounded (a key, a range, a limit).
const QStringList kRecordTables{"mytask",        "rcmytask",     "rctable",       "rwtable",       "userinfo",
                                "usertable",     "usernote",     "target",        "newnote",       "dydoc",
                                "moneylist",     "psdbox",       "doc",           "tasklinkplace", "rctasklinkplace",
                                "notelinkplace", "doclinkplace", "userlinkplace", "psdboxplace",   "newnoteplaces",
                                "useraction",    "userpic",      "taruser",       "mz_mrmy",       "quillmarchinfo"};

bool put(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params);
}

// One record of every kind, each the first of its table (id 1).
void oneOfEach()
{
    const QString day = QStringLiteral("2026-03-16"), moment = QStringLiteral("2026-03-16 10:00:00");
    QVERIFY(put("insert into mytask (rctitle,startdate,enddate,parentid,nodelevel,progress) values ('任务',?,?,0,1,0)",
                {day, day}));
    QVERIFY(put("insert into rcmytask (rctitle,startdate,enddate,progress) values ('日程',?,?,0)", {day, day}));
    QVERIFY(
        put("insert into rctable (rctitle,startdate,enddate,groupid,gqwtx) values ('日程',?,?,1,0)", {moment, moment}));
    QVERIFY(put("insert into userinfo (nodelevel,nodeparentkey,nodetype,nodeindex,uname) values (1,0,2,1,'联系人')"));
    QVERIFY(
        put("insert into usertable (title,startdate,enddate,groupid,gqwtx) values ('提醒',?,?,1,0)", {moment, moment}));
    QVERIFY(put("insert into usernote (keyid,nodetitle,nodetype,isjm,createdate,updatedate,gqwtx) values "
                "(1,'信息','2','2',?,?,0)",
                {moment, moment}));
    QVERIFY(
        put("insert into target (pid,nodelevel,nodeindex,tagname,tagstate,tagjd) values (0,1,1,'目标','进行中',0)"));
    QVERIFY(put("insert into newnote (nodetitle,nodelevel,nodeparentkey,nodetype,nodeindex,createdate,updatedate) "
                "values ('备忘',1,0,2,1,?,?)",
                {moment, moment}));
    QVERIFY(put("insert into dydoc (id,title,createdate,updatedate,nodelevel,parentid,indexnum,nodetype,docmode) "
                "values (1,'资料',?,?,1,0,1,'2',0)",
                {moment, moment}));
    QVERIFY(put("insert into moneylist (tagid,xmlx,xmname,szrq,srje,zcje) values (0,1,'工资',?,100,0)", {moment}));
    QVERIFY(put("insert into psdbox (boxtitle,boxname) values ('网站','用户')"));
    QVERIFY(put("insert into doc (dbid,dbtype,filename,filedatetime,filesize) values (1,1,'a.txt',?,'2')", {moment}));
}

// The reads that walk a table on purpose, each with why it is bounded.
struct DeliberateWalk {
    const char* statement; // what the statement holds
    const char* why;
};
const DeliberateWalk kDeliberateWalks[] = {
    // The dream board (the today page's goals with a picture) reads those
    // goals again: through the partial index that holds them alone.
    {"from target where imgchk<>0", "the goals with a picture, by their partial index"},
    // The in-basket's labels themselves changed (a rename, a merge or a
    // delete moves every link of a label): its label counts are made again
    // from the links alone, once per such command of the label dialog.
    {"select noteid,placename from notelinkplace", "the in-basket's links, when its labels themselves change"},
    // The same for the documents' labels: their counts made again from the
    // links of the existing documents, once per such command.
    {"select l.docid,l.placename from doclinkplace l join dydoc", "the documents' links, when their labels themselves change"},
};

// Whether a statement walks a table of records: its plan scans one whole
// (an index walked whole counts), and nothing bounds it.
QString walkedTable(const QString& sql)
{
    if (sql.contains(QRegularExpression(QStringLiteral("\\blimit\\b"), QRegularExpression::CaseInsensitiveOption)))
        return {};
    for (const DeliberateWalk& d : kDeliberateWalks)
        if (sql.contains(QLatin1String(d.statement))) return {};
    for (const QString& step : QueryPlanOf(sql)) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^SCAN TABLE (\\w+)")).match(step);
        if (m.hasMatch() && kRecordTables.contains(m.captured(1), Qt::CaseInsensitive)) return m.captured(1);
    }
    return {};
}

struct Notice {
    const char* name;
    RecordKind kind;
    bool labels; // a notice of the kind's labels
};

const Notice kNotices[] = {
    {"task", RecordKind::Task, false},
    {"schedule item", RecordKind::ScheduleItem, false},
    {"occurrence", RecordKind::ScheduleOccurrence, false},
    {"contact", RecordKind::Contact, false},
    {"contact reminder", RecordKind::ContactReminder, false},
    {"in-basket item", RecordKind::InBasket, false},
    {"goal", RecordKind::Goal, false},
    {"memo", RecordKind::Memo, false},
    {"document", RecordKind::Document, false},
    {"account book record", RecordKind::AccountBook, false},
    {"safe entry", RecordKind::PasswordEntry, false},
    {"attachment", RecordKind::Attachment, false},
    {"calendar type", RecordKind::CalendarType, false},
};

} // namespace

class TestNoticeReads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallModules(); }

    void everyPageAnswersANoticeOfOneRecordWithBoundedReads_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("labels");
        for (const Notice& n : kNotices)
            for (const auto& [word, change] :
                 {std::pair{"inserted", ChangeKind::Inserted}, std::pair{"updated", ChangeKind::Updated},
                  std::pair{"deleted", ChangeKind::Deleted}})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(n.name), QLatin1String(word))))
                    << int(n.kind) << int(change) << false;
        for (const Notice& n : kNotices)
            if (n.kind != RecordKind::Attachment && n.kind != RecordKind::CalendarType)
                QTest::newRow(qPrintable(QStringLiteral("labels of %1").arg(QLatin1String(n.name))))
                    << int(n.kind) << int(ChangeKind::Updated) << true;
    }
    void everyPageAnswersANoticeOfOneRecordWithBoundedReads()
    {
        QFETCH(int, kind);
        QFETCH(int, change);
        QFETCH(bool, labels);
        TestHome::reset();
        FixedClock clock(kNoticeNow);
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount account(QStringLiteral("notices"));
        oneOfEach();
        w.resize(1200, 800);
        w.show();
        // Every page the registry makes, each opened and read to its end.
        QStringList pages;
        for (int v = 0; v < int(ViewKind::Count); ++v) {
            if (!ModuleRegistry::has(ViewKind(v))) continue;
            w.showView(ViewKind(v));
            ModuleView* page = w.view(ViewKind(v));
            QVERIFY(page);
            QTRY_VERIFY(!page->loading());
            pages << page->objectName();
        }
        QVERIFY(pages.size() >= 8);
        QTest::qWait(50);

        const QStringList run = StatementsRunBy([&] {
            if (labels)
                ChangeNotices::announceLabels(RecordKind(kind));
            else
                ChangeNotices::announce(RecordKind(kind), 1, ChangeKind(change));
            // The turns of the event loop that follow (a refresh a page
            // queued, a read over turns it started).
            for (int i = 0; i < 20; ++i) QTest::qWait(10);
        });
        QStringList walked;
        for (const QString& sql : run)
            if (const QString table = walkedTable(sql); !table.isEmpty()) walked << table + QStringLiteral(": ") + sql;
        walked.removeDuplicates();
        QVERIFY2(walked.isEmpty(), qPrintable(walked.join(QStringLiteral("\n"))));
        w.releaseModuleViews();
    }
};

QM_TEST_MAIN(TestNoticeReads)
#include "tst_noticereads.moc"
