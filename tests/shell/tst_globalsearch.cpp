// The global search: which rows each kind finds (deciphered where the rows
// are enciphered), the database matches of labels and attachments, and the
// window that lists the hits and opens them.
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/AccountState.h"
#include "core/PasswordDigest.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "core/GlobalSearch.h"
#include "core/ModuleRegistry.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"
#include "core/PasswordPromptDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressDialog>
#include "core/LongWork.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <memory>

namespace {

// Runs one insert on the open account's database and returns the new row's id, or -1 after logging
// the database's error. Tests that ignore the result see a failed insert only later, as a hit that
// is absent, so read the log first when a list comes out short.
qint64 exec(const QString& sql, const QVariantList& params)
{
    if (!Db().exec(sql, params)) {
        qWarning() << Db().lastError();
        return -1;
    }
    return Db().lastInsertId();
}

// A title left as {} is a null string and is stored as NULL, while "" is stored as empty text;
// taskRows() needs both cases. The arguments follow the order of the columns in the statement,
// with the labels as one comma-separated text such as "work,50%".
qint64 addTask(const QString& title, const QString& remark = {}, const QString& start = {}, const QString& end = {},
               int progress = 0, const QString& labels = {})
{
    return exec("insert into mytask (rctitle, remarck, startdate, enddate, progress, placenames) values (?,?,?,?,?,?)",
                {title.isNull() ? QVariant() : QVariant(title), remark, start, end, progress, labels});
}

// Keeps the order of the hits, so comparing the result with a list checks the order and the number
// of hits as well as their names.
QStringList captions(const QVector<SearchHit>& hits)
{
    QStringList out;
    for (const SearchHit& h : hits) out << h.caption;
    return out;
}

// The type text is worked out by the hit itself and may be empty, as for an attachment whose owner
// type is unknown, so an empty entry here is still a hit.
QStringList types(const QVector<SearchHit>& hits)
{
    QStringList out;
    for (const SearchHit& h : hits) out << h.typeText();
    return out;
}

// Searches without a window, on a GlobalSearch made for this one call, so nothing is carried from
// one search to the next. Db() is read at the time of the call and is the account that init() has
// just opened.
QVector<SearchHit> find(const QString& k, SearchKinds kinds)
{
    GlobalSearch s(Db());
    return s.run(k, kinds);
}

// Records the ids each editor was asked to open.
struct OpenLog {
    QList<QPair<SearchTarget, qint64>> opened;
    // Each opener captures this and is kept in GlobalSearch, not in the log. The log must
    // therefore stay where it is, uncopied, for as long as a hit may be opened; cleanup() removes
    // the openers after the test.
    void install(std::initializer_list<SearchTarget> targets)
    {
        // The target is captured by value, because the loop variable is gone when the opener runs.
        // One append per call keeps the order in which the hits were opened.
        for (SearchTarget t : targets)
            GlobalSearch::setOpener(t, [this, t](qint64 id) { opened.append({t, id}); });
    }
};

// Must be called before the hit is opened. The prompt blocks inside openHit(), so the answer is
// queued first and runs from the event loop that the prompt starts. With ok false the text is
// still typed in, but the dialog is rejected.
void answerPassword(const QString& entry, bool ok = true)
{
    QTimer::singleShot(0, [entry, ok] {
        PasswordPromptDialog* dlg = PasswordPromptDialog::shared();
        // A failure here is recorded for the running test but leaves only the lambda, so the test
        // function itself goes on.
        QVERIFY(dlg && dlg->isVisible());
        dlg->passwordEdit->setText(entry);
        ok ? dlg->accept() : dlg->reject();
    });
}

// Every module counts as built, so every kind is offered.
void registerEveryModule()
{
    // Relies on the ViewKind values running from 0 without gaps up to Count, so a new kind added
    // before Count is covered by itself. The factory has to be a real one: a null factory takes
    // the kind away again, as offersTheKindsOfBuiltModules() does.
    for (int k = 0; k < int(ViewKind::Count); ++k)
        ModuleRegistry::setFactory(ViewKind(k), [](QWidget* p) { return new ModuleView(p); });
}

} // namespace

// Each test gets an account of its own, but the module registry, the openers, the delay of long
// work and the shared window belong to the process. A test that changes one of these has to put it
// back, or the tests after it run under other conditions.
class TestGlobalSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all the tests, since a search window offers only the kinds whose modules
    // are registered. Several tests count on every kind being there and checked.
    void initTestCase() { registerEveryModule(); }
    void init()
    {
        // The home is reset before the account is created in it; the other way round the reset
        // would work on a folder already in use.
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("search");
    }
    void cleanup()
    {
        // The openers outlive the test function, while the OpenLog they point to is a local of it.
        // They are dropped here so that no later test can call into a log that is gone.
        GlobalSearch::clearOpeners();
        account_.reset();
    }

    // ---- scanned kinds ---------------------------------------------------

    void taskRows()
    {
        // The keyword stands in three rows, but the ones with a NULL and an empty title are not
        // listed. The third row holds it in both title and remark and still gives a single hit.
        addTask({}, "鲸鱼 in the remark only");
        addTask("", "鲸鱼 again, blank title");
        const qint64 both = addTask("鲸鱼 title", "鲸鱼 remark");
        addTask("nothing here", "none");
        const QVector<SearchHit> hits = find("鲸鱼", SearchKind::Task);
        QCOMPARE(captions(hits), QStringList{"鲸鱼 title"});
        QCOMPARE(hits[0].id, both);
        QVERIFY(hits[0].hasId);
        QCOMPARE(types(hits), QStringList{"任务"});
    }

    void taskDatesAndCase_data()
    {
        // Rows are matched against the three tasks that the test adds. "2008" finds "start" by its
        // start date and "end" by the tail of its end date, while "2008-03" fits only the date
        // 2008-03-01. The blanks around "2009-12-31" are trimmed, and a keyword of blanks alone
        // finds nothing, unlike the empty keyword of the label search.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("year of start") << "2008" << QStringList{"start", "end"};
        QTest::newRow("month text") << "2008-03" << QStringList{"start"};
        QTest::newRow("blanks trimmed") << "  2009-12-31 " << QStringList{"end"};
        QTest::newRow("case-sensitive") << "START" << QStringList{};
        QTest::newRow("exact text") << "sta" << QStringList{"start"};
        QTest::newRow("blank keyword finds nothing") << "   " << QStringList{};
    }
    void taskDatesAndCase()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, found);
        addTask("start", {}, "2008-03-01", "2010-01-01");
        // The end date is deliberately no date: it holds "2008" after the day. It is found all the
        // same, which shows that the date columns are searched as plain text.
        addTask("end", {}, "2009-01-01", "2009-12-31 2008");
        addTask("other", {}, "2011-01-01", "2011-02-01");
        QCOMPARE(captions(find(keyword, SearchKind::Task)), found);
    }

    void completedTasksAreStruckOut()
    {
        addTask("done 鲸", {}, {}, {}, 100);
        addTask("open 鲸", {}, {}, {}, 50);
        // A schedule row keeps its progress in rwjindw, so 100 there has to strike the row out
        // just as progress 100 does for a task.
        exec("insert into rctable (rctitle, qvtext4, rwjindw) values (?,?,?)", {"meeting 鲸", "", 100});
        SearchResultModel model;
        model.setHits(find("鲸", SearchKind::Task | SearchKind::Schedule));
        QCOMPARE(model.rowCount(), 3);
        // The rows are in the order of the kinds, tasks first: row 0 is the task at 100, row 1 the
        // one at 50 and row 2 the schedule at 100.
        QCOMPARE(model.index(0, 0).data(Qt::FontRole).value<QFont>().strikeOut(), true);
        // An unfinished row gives no font at all rather than a plain one, so the view keeps using
        // its own font for it.
        QVERIFY(!model.index(1, 0).data(Qt::FontRole).isValid());
        QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("日程"));
        QCOMPARE(model.index(2, 0).data(Qt::FontRole).value<QFont>().strikeOut(), true);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("类型"));
    }

    void legacyContactsAreDeciphered()
    {
        // Earlier versions kept these columns enciphered; kzfield2 "2" marks a plain row.
        const qint64 legacy = exec("insert into userinfo (nodetype, uname, umtel, uqq, kzfield2) values (2,?,?,?,?)",
                                   {EncryptHex("张三"), EncryptHex("13918345678"), EncryptHex("55501"), QVariant()});
        // Neither this phone number nor the plain values of the legacy row contain the digit 2.
        // The search for "2" further down can therefore match only the marker in kzfield2.
        const qint64 plain = exec("insert into userinfo (nodetype, uname, umtel, kzfield2) values (2,?,?,?)",
                                  {"李四", "13700000000", "2"});
        // A group row (nodetype 1) whose name holds the digits searched for next. It must not
        // appear, because only rows of nodetype 2 are contacts.
        exec("insert into userinfo (nodetype, uname, kzfield2) values (1,?,?)", {"group 1391834", "2"});

        QVector<SearchHit> hits = find("1391834", SearchKind::Contact);
        QCOMPARE(captions(hits), QStringList{"张三"});
        QCOMPARE(hits[0].id, legacy);
        QCOMPARE(types(hits), QStringList{"人脉"});
        QCOMPARE(captions(find("55501", SearchKind::Contact)), QStringList{"张三"});
        // The stored cipher text itself is no match.
        QVERIFY(find(EncryptHex("13918345678").left(12), SearchKind::Contact).isEmpty());
        // The plain row is found by its marker column.
        hits = find("2", SearchKind::Contact);
        QCOMPARE(captions(hits), QStringList{"李四"});
        QCOMPARE(hits[0].id, plain);
    }

    // Contacts are listed in the order of their stored names under the GBK
    // collation, as the database sorts them; equal names keep the order of
    // their rows. Rows that do not hold the keyword are left out.
    void contactsInGbkOrder_data()
    {
        // Only the names are given; the expected order is asked of the database in the test. Each
        // set mixes names whose place depends on the collation, such as upper and lower case,
        // signs, full-width letters or an accented letter.
        QTest::addColumn<QStringList>("names");
        QTest::newRow("latin, mixed case") << QStringList{"bob", "Alice", "alice", "Bob", "ALICE", "b", "Ab", "aB"};
        QTest::newRow("digits and signs") << QStringList{"10", "9", "1", "2a", "_x", " space", "-dash", "100"};
        QTest::newRow("chinese by pinyin") << QStringList{"张三", "李四", "王五", "阿明", "赵六", "陈七", "啊", "钱八"};
        QTest::newRow("mixed") << QStringList{"张三", "zhang", "Zhang", "12张", "张3", "李", "li", "ＡＢ", "é"};
        // "Ann" is row 1, 4 and 7 and "王五" is row 0, 2 and 5, so a sort that does not keep equal
        // names in row order is noticed.
        QTest::newRow("equal names") << QStringList{"王五", "Ann", "王五", "ann", "Ann", "王五", "王", "Ann"};
        // A legacy row sorts by its enciphered text, not by the name that is shown. "Bob" and
        // "#Bob" have the same caption but are compared by different stored texts, so they need
        // not stand next to each other.
        QTest::newRow("legacy rows by their stored text") << QStringList{"#张三", "李四", "#李四", "Bob", "#Bob", "#Bob"};
    }
    void contactsInGbkOrder()
    {
        QFETCH(QStringList, names);
        QList<qint64> keys;
        for (const QString& name : names) {
            // "#": a row of an earlier version, its name enciphered.
            const bool legacy = name.startsWith(QLatin1Char('#'));
            const QString plain = legacy ? name.mid(1) : name;
            // The keyword goes into the phone number, so the names can be chosen freely for the
            // sort. The number is the row's index, because the key is appended only afterwards:
            // the first row gets "鲸 0".
            const QString phone = QStringLiteral("鲸 %1").arg(keys.size());
            // nodeindex 0 marks the rows under test and 1 the ones without the keyword, so that
            // the reference query below can pick out the former. A legacy row has NULL in kzfield2
            // and every text enciphered; a plain row has "2" and readable text.
            keys << exec("insert into userinfo (nodetype, nodeindex, uname, kzfield2, umtel) values (2,0,?,?,?)",
                         {legacy ? EncryptHex(plain) : plain, legacy ? QVariant() : QVariant("2"),
                          legacy ? EncryptHex(phone) : phone});
            // A contact without the keyword between them.
            exec("insert into userinfo (nodetype, nodeindex, uname, kzfield2, umtel) values (2,1,?,?,?)",
                 {plain + QStringLiteral(" x"), "2", QStringLiteral("none")});
        }
        QList<qint64> expected;
        SqlQuery q(&Db());
        // The expected order comes from the database's own sort with the GBK collation. If the
        // collation changes, the search has to change with it for this test to pass.
        QVERIFY(RunSql(q, QStringLiteral("select keyid from userinfo where nodetype=2 and nodeindex=0 "
                                         "order by uname collate GBK")));
        // The query already stands on its first row after RunSql(), so the value is read before
        // next() is called.
        for (; !q.eof(); q.next()) expected << q.value(0).toLongLong();
        // Without this check a reference query that lost rows would be compared as if it were the
        // full list.
        QCOMPARE(expected.size(), names.size());
        const QVector<SearchHit> hits = find(QStringLiteral("鲸"), SearchKind::Contact);
        QList<qint64> listed;
        for (const SearchHit& h : hits) listed << h.id;
        QCOMPARE(listed, expected);
        // The captions are the names, deciphered.
        QStringList plainNames;
        for (const QString& n : names) plainNames << (n.startsWith(QLatin1Char('#')) ? n.mid(1) : n);
        // Finds the inserted name through the position of the hit's id in keys, as both lists were
        // filled in step. The comparison of the ids above has to come first: an unknown id would
        // give index -1, which at() does not accept.
        for (const SearchHit& h : hits) QCOMPARE(h.caption, plainNames.at(keys.indexOf(h.id)));
    }

    void enciphered_data()
    {
        // Each row brings its own insert with the fixed key 7, so one test can check the id for
        // every table. An empty caption means that the row must not be found. The kind travels as
        // an int and is turned back into SearchKinds by the test.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("type");
        QTest::newRow("saying") << "insert into mz_mrmy (keyid, nodetitle, nodetype) values (7,?,'2')"
                                << QVariantList{EncryptHex("知足者常乐 海豚")} << int(SearchKind::Sayings)
                                << "知足者常乐 海豚" << "名言";
        // The same text as a saying would have, but on a group row (nodetype '1'), which is not
        // listed even though its deciphered title holds the keyword.
        QTest::newRow("saying group") << "insert into mz_mrmy (keyid, nodetitle, nodetype) values (7,?,'1')"
                                      << QVariantList{EncryptHex("海豚")} << int(SearchKind::Sayings) << "" << "";
        // Recommended articles come from another table but belong to the same kind as the sayings;
        // only the type text tells the two apart.
        QTest::newRow("recommended") << "insert into quillmarchinfo (keyid, nodetitle, nodetype) values (7,?,'2')"
                                     << QVariantList{EncryptHex("海豚 article")} << int(SearchKind::Sayings)
                                     << "海豚 article" << "推荐资料";
        // isjm decides how the title is read: '1' means enciphered and '2', as in the next case,
        // means plain. Both must show the readable title.
        QTest::newRow("inbox enciphered") << "insert into usernote (keyid, nodetitle, isjm) values (7,?,'1')"
                                          << QVariantList{EncryptHex("call 海豚")} << int(SearchKind::InBasket)
                                          << "call 海豚" << "收集器";
        QTest::newRow("inbox plain") << "insert into usernote (keyid, nodetitle, isjm) values (7,?,'2')"
                                     << QVariantList{"plain 海豚"} << int(SearchKind::InBasket) << "plain 海豚"
                                     << "收集器";
        QTest::newRow("document title") << "insert into dydoc (id, title, nodetype) values (7,?,'2')"
                                        << QVariantList{EncryptHex("diary 海豚")} << int(SearchKind::Document)
                                        << "diary 海豚" << "日记资料";
        // The keyword is only in the remark here, while the caption is still the title. The goal
        // and schedule cases below do the same with their second text column.
        QTest::newRow("memo remark") << "insert into newnote (keyid, nodetitle, remark) values (7,?,?)"
                                     << QVariantList{"memo", "buy 海豚 food"} << int(SearchKind::Memo) << "memo"
                                     << "备忘录";
        QTest::newRow("goal") << "insert into target (id, tagname, tagzj) values (7,?,?)"
                              << QVariantList{"goal", "about 海豚"} << int(SearchKind::Goal) << "goal" << "目标";
        QTest::newRow("schedule") << "insert into rctable (id, rctitle, qvtext4) values (7,?,?)"
                                  << QVariantList{"event", "海豚 place"} << int(SearchKind::Schedule) << "event"
                                  << "日程";
    }
    void enciphered()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, type);
        // The insert has to be checked, because the case that expects no hit would also pass if
        // the row had never been stored.
        QVERIFY(exec(sql, params) >= 0);
        const QVector<SearchHit> hits = find("海豚", SearchKinds(SearchKind(kind)));
        if (caption.isEmpty()) {
            QVERIFY(hits.isEmpty());
            return;
        }
        QCOMPARE(captions(hits), QStringList{caption});
        QCOMPARE(types(hits), QStringList{type});
        QCOMPARE(hits[0].id, qint64(7));
        // Other kinds do not look at these rows.
        QVERIFY(find("海豚", SearchKinds(~kind & 0x3FF) & ~SearchKinds(SearchKind::Label | SearchKind::Attachment))
                    .isEmpty());
    }

    void documentRecordCarriesProtection()
    {
        // The marker is stored with a blank on each side and must come out trimmed, as "marker";
        // bhdoc 1 becomes docFlag.
        exec("insert into dydoc (id, title, nodetype, bhdoc, bhpsd) values (3,?,'2',1,?)",
             {EncryptHex("secret 海豚"), " marker "});
        // The title of a document is always deciphered before it is compared. This one was stored
        // as plain text, so it is not found although the keyword can be read in the table.
        exec("insert into dydoc (id, title, nodetype, bhpsd) values (4,?,'2',?)", {"not enciphered 海豚", ""});
        const QVector<SearchHit> hits = find("海豚", SearchKind::Document);
        QCOMPARE(hits.size(), 1);
        QVERIFY(hits[0].docFlag);
        QCOMPARE(hits[0].docMarker, QStringLiteral("marker"));
    }

    // ---- database matches -------------------------------------------------

    void labelsMatchLiterally_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("found");
        // Were the percent sign a wildcard, "50%" would also find the label "500" of "five
        // hundred".
        QTest::newRow("percent") << "50%" << QStringList{"fifty percent"};
        // Were the underscore a wildcard for one character, "a_b" would also find "axb".
        QTest::newRow("underscore") << "a_b" << QStringList{"underscore"};
        QTest::newRow("backslash") << "c\\d" << QStringList{"backslash"};
        QTest::newRow("quote") << "o'k" << QStringList{"quote"};
        // Labels ignore the case of ASCII letters, so "WORK" finds both rows labelled "work"; the
        // scan of task titles is case-sensitive and would not.
        QTest::newRow("ascii case ignored") << "WORK" << QStringList{"fifty percent", "underscore"};
        // An empty keyword is allowed for labels and lists all rows that have one, in the order
        // they were added. The row whose placenames is NULL stays out.
        QTest::newRow("empty lists every labelled row")
            << "" << QStringList{"fifty percent", "five hundred", "underscore", "axb", "backslash", "quote"};
    }
    void labelsMatchLiterally()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, found);
        addTask("fifty percent", {}, {}, {}, 0, "work,50%");
        addTask("five hundred", {}, {}, {}, 0, "500");
        addTask("underscore", {}, {}, {}, 0, "a_b,work");
        addTask("axb", {}, {}, {}, 0, "axb");
        addTask("backslash", {}, {}, {}, 0, "c\\d");
        addTask("quote", {}, {}, {}, 0, "o'k");
        exec("insert into mytask (rctitle, placenames) values (?,?)", {"no labels", QVariant()});
        QCOMPARE(captions(find(keyword, SearchKind::Label)), found);
    }

    void labelsOfEveryKind()
    {
        addTask("task", {}, {}, {}, 100, "家庭");
        exec("insert into rctable (id, rctitle, qvtext1, rwjindw) values (5,?,?,?)", {"event", "家庭", 20});
        const qint64 contact = exec("insert into userinfo (nodetype, uname, kzfield2) values (2,?,?)",
                                    {EncryptHex("王五"), QVariant()});
        exec("insert into userlinkplace (keyid, placename) values (?,?)", {contact, "家庭"});
        // A second matching label on the same contact. The contact must still be listed once, so
        // the expected list has "王五" a single time.
        exec("insert into userlinkplace (keyid, placename) values (?,?)", {contact, "家庭 2"});
        // The key is text rather than a whole number. The row is passed over and does not bring in
        // other contacts.
        exec("insert into userlinkplace (keyid, placename) values (?,?)", {"1 or 1=1", "家庭"});
        exec("insert into userlinkplace (keyid, placename) values (?,?)", {999, "家庭"}); // no such contact
        exec("insert into dydoc (id, title, nodetype, bhpsd) values (8,?,'2',?)", {EncryptHex("doc"), "m"});
        // A group with the label "家庭" linked to it below. Like the other group rows it is not
        // listed, so of the two linked documents only 8 appears.
        exec("insert into dydoc (id, title, nodetype) values (9,?,'1')", {EncryptHex("group")});
        exec("insert into doclinkplace (docid, placename) values (8,?)", {"家庭"});
        exec("insert into doclinkplace (docid, placename) values (9,?)", {"家庭"});
        exec("insert into usernote (keyid, nodetitle, isjm, placenames) values (4,?,'1',?)",
             {EncryptHex("inbox"), "家庭"});
        exec("insert into newnote (keyid, nodetitle, placenames) values (6,?,?)", {"memo", "家庭"});
        // Goals have no label in this test; this one is found by its name through the Goal kind,
        // after all label hits.
        exec("insert into target (id, tagname) values (3,?)", {"家庭 goal"});

        const QVector<SearchHit> hits = find("家庭", SearchKind::Label | SearchKind::Goal);
        QCOMPARE(captions(hits), (QStringList{"task", "event", "王五", "doc", "inbox", "memo", "家庭 goal"}));
        QCOMPARE(types(hits), (QStringList{"任务", "日程", "人脉", "日记资料", "收集器", "备忘录", "目标"}));
        QCOMPARE(hits[0].progress, 100);
        QCOMPARE(hits[1].progress, 20);
        QCOMPARE(hits[2].id, contact);
        // A label hit carries the document's marker and the progress of its task or event just as
        // a scanned hit does.
        QCOMPARE(hits[3].docMarker, QStringLiteral("m"));
        QCOMPARE(hits[4].id, qint64(4));
    }

    void attachments()
    {
        // The caption is the file name without its folder, for both kinds of separator:
        // "C:\files\plan_v1.doc" gives "plan_v1.doc". The type text follows dbtype, where 1 is a
        // task and 5 a document; 9 is no known owner, so its type text is empty but the file is
        // listed.
        exec("insert into doc (dbid, dbtype, filename) values (1,1,?)", {"C:\\files\\plan_v1.doc"});
        // "planxv1" differs from "plan_v1" only where the underscore stands, so it would be found
        // if the underscore were a wildcard. The later search for "PLAN" does find it.
        exec("insert into doc (dbid, dbtype, filename) values (2,5,?)", {"/home/u/planxv1.txt"});
        exec("insert into doc (dbid, dbtype, filename) values (3,9,?)", {"plan_v1.pdf"});
        // dbid 0 means that the file has no owner, and such a row is not listed.
        exec("insert into doc (dbid, dbtype, filename) values (0,1,?)", {"plan_v1 orphan"});
        QVector<SearchHit> hits = find("plan_v1", SearchKind::Attachment);
        QCOMPARE(captions(hits), (QStringList{"plan_v1.doc", "plan_v1.pdf"}));
        QCOMPARE(types(hits), (QStringList{"任务附件", ""}));
        hits = find("PLAN", SearchKind::Attachment);
        QCOMPARE(types(hits), (QStringList{"任务附件", "日记资料附件", ""}));
    }

    void kindsRunInTheirOrder()
    {
        // One task with the keyword in both title and label. It is listed twice, once for each
        // kind that finds it, as hits of different kinds are not merged.
        addTask("鲸 task", {}, {}, {}, 0, "鲸");
        exec("insert into newnote (keyid, nodetitle) values (1,?)", {"鲸 memo"});
        exec("insert into doc (dbid, dbtype, filename) values (1,4,?)", {"鲸.txt"});
        exec("insert into target (id, tagname) values (1,?)", {"鲸 goal"});
        const QVector<SearchHit> hits = find("鲸", SearchKinds(0x3FF));
        QCOMPARE(types(hits), (QStringList{"任务", "任务", "备忘录", "备忘录附件", "目标"}));
    }

    void failingKindLeavesTheOthers()
    {
        addTask("鲸 task");
        exec("insert into target (id, tagname) values (1,?)", {"鲸 goal"});
        // Without its table the query for memos fails. Task comes before it and Goal after it, so
        // the test shows that neither the hits found earlier nor the kinds still to run are lost.
        // The next test has a new account with the table in place.
        QVERIFY(Db().exec("drop table newnote"));
        QCOMPARE(captions(find("鲸", SearchKind::Task | SearchKind::Memo | SearchKind::Goal)),
                 (QStringList{"鲸 task", "鲸 goal"}));
    }

    void wholeNumbers_data()
    {
        // For refused values the number column is a filler and is not compared. A real is accepted
        // when it has no fraction (42.0), but text must consist of digits with an optional sign,
        // so "1.0" is refused while " 17 " is trimmed and accepted.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("number");
        QTest::newRow("integer") << QVariant(qint64(42)) << true << qint64(42);
        QTest::newRow("integral real") << QVariant(42.0) << true << qint64(42);
        QTest::newRow("fraction") << QVariant(4.5) << false << qint64(0);
        QTest::newRow("digits") << QVariant(" 17 ") << true << qint64(17);
        QTest::newRow("negative") << QVariant("-3") << true << qint64(-3);
        QTest::newRow("statement text") << QVariant("1 or 1=1") << false << qint64(0);
        QTest::newRow("hex") << QVariant("0x1A") << false << qint64(0);
        QTest::newRow("decimal text") << QVariant("1.0") << false << qint64(0);
        QTest::newRow("sign only") << QVariant("-") << false << qint64(0);
        QTest::newRow("empty") << QVariant("") << false << qint64(0);
        QTest::newRow("null") << QVariant() << false << qint64(0);
    }
    void wholeNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(qint64, number);
        const std::optional<qint64> n = GlobalSearch::wholeNumber(value);
        QCOMPARE(n.has_value(), accepted);
        if (accepted) QCOMPARE(*n, number);
    }

    // ---- the window ---------------------------------------------------------

    void windowIsCreatedOnce()
    {
        GlobalSearchWindow* first = GlobalSearchWindow::showShared();
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("墨舟－综合搜索"));
        QVERIFY(first->isWindow() && !first->parentWidget());
        first->searchEdit->setText("kept");
        first->kindBox(SearchKind::Memo)->setChecked(true);
        first->hide();
        GlobalSearchWindow* second = GlobalSearchWindow::showShared();
        QCOMPARE(second, first);
        QVERIFY(second->isVisible());
        QCOMPARE(second->searchEdit->text(), QStringLiteral("kept"));
        QVERIFY(second->kindBox(SearchKind::Memo)->isChecked());
        // A key press reaches the search field reliably only when the window is active, so the
        // test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(second));
        QTest::keyClick(second->searchEdit, Qt::Key_Escape);
        QVERIFY(!second->isVisible());
        // Escape only hides the window; the same object stays the shared one and keeps its text
        // and its checked kinds.
        QCOMPARE(GlobalSearchWindow::shared(), first);
        // The window has no parent that would delete it, so the test does.
        delete first;
    }

    void searchThroughTheWindow()
    {
        addTask("鲸 one");
        addTask("鲸 two", {}, {}, {}, 0, "鲸");
        GlobalSearchWindow w;
        w.show();
        QCOMPARE(w.hitList->horizontalHeader()->sectionSize(0), 300);
        QCOMPARE(w.hitList->horizontalHeader()->sectionSize(1), 100);
        // Every kind starts checked; 全选 unchecks and checks every kind.
        QCOMPARE(w.checkedKinds(), SearchKinds(0x3FF));
        QVERIFY(w.allKindsCheck->isChecked());
        w.allKindsCheck->click();
        QCOMPARE(w.checkedKinds(), SearchKinds());
        w.allKindsCheck->click();
        QCOMPARE(w.checkedKinds(), SearchKinds(0x3FF));
        // The third click leaves every kind unchecked, so that the next click on Task makes it the
        // only kind searched.
        w.allKindsCheck->click();

        w.kindBox(SearchKind::Task)->click();
        w.searchEdit->setText("鲸");
        QTest::keyClick(w.searchEdit, Qt::Key_Return);
        QCOMPARE(w.results()->rowCount(), 2);
        // A second search starts with an empty list.
        w.kindBox(SearchKind::Label)->click();
        QVERIFY(TestWidgets::clickButton(&w, "搜索"));
        // Two task hits and one label hit for "鲸 two". If the list were not cleared first, the two
        // hits of the search before would make it 5.
        QCOMPARE(w.results()->rowCount(), 3);
        // Nothing checked: the list is cleared and the user is told why.
        w.kindBox(SearchKind::Task)->click();
        w.kindBox(SearchKind::Label)->click();
        // The answerer has to exist before the button is clicked, since it closes the message box
        // that would otherwise wait for a user.
        MsgBoxAnswerer boxes;
        QVERIFY(TestWidgets::clickButton(&w, "搜索"));
        QCOMPARE(w.results()->rowCount(), 0);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请至少勾选一种要搜索的内容！")});
    }

    // Only the kinds of built modules are offered, all of them checked, so a
    // first search finds what there is; a module that registers its view
    // brings its kind back.
    // A long search shows its progress with 取消 above the window; a
    // cancelled one lists what it found so far and says that the list is
    // incomplete; one that runs to its end lists everything and says nothing.
    void longSearchShowsProgressAndCanBeCancelled_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("hits");
        QTest::addColumn<QString>("status");
        // 603 is 600 tasks found by title plus 3 found by label. The cancelled run keeps 3 hits,
        // and its status text must name the same number.
        QTest::newRow("runs to its end") << false << 603 << QString();
        QTest::newRow("cancelled") << true << 3 << QStringLiteral("搜索已取消：只列出了取消前找到的 3 项，结果不完整。");
    }
    void longSearchShowsProgressAndCanBeCancelled()
    {
        QFETCH(bool, cancel);
        QFETCH(int, hits);
        QFETCH(QString, status);
        {
            // One transaction for all 603 inserts saves a commit per row, and its block ends
            // before the search starts.
            Transaction t(Db());
            // These titles do not contain the keyword; it stands only in the label. They therefore
            // count once, through the Label kind.
            for (int i = 0; i < 3; ++i) addTask(QStringLiteral("贴标签的 %1").arg(i), {}, {}, {}, 0, "鲸");
            for (int i = 0; i < 600; ++i) addTask(QStringLiteral("鲸 %1").arg(i));
            QVERIFY(t.commit());
        }
        const int delay = LongWork::delayMs;
        // With no delay the progress dialog appears at once, however fast the machine is. The
        // value is shared by the whole process, so the old one is put back right after the search.
        LongWork::delayMs = 0;
        GlobalSearchWindow* w = GlobalSearchWindow::showShared();
        // Reaches "nothing checked" from either state: if the first click turned everything on,
        // the second turns it off. The two kinds are then clicked on one by one.
        w->allKindsCheck->click();
        if (w->allKindsCheck->isChecked()) w->allKindsCheck->click();
        w->kindBox(SearchKind::Task)->click();
        w->kindBox(SearchKind::Label)->click();
        w->searchEdit->setText("鲸");
        bool shown = false;
        QString cancelText;
        QTimer poll;
        // A timer of 0 ms fires whenever events are processed. clickButton() returns only after
        // the search, so the dialog can be seen and cancelled only from within it.
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QProgressDialog* d : w->findChildren<QProgressDialog*>()) {
                // Once shown is set the poll does nothing more, so the text is read and the button
                // clicked a single time.
                if (!d->isVisible() || shown) continue;
                shown = true;
                for (QPushButton* b : d->findChildren<QPushButton*>()) cancelText = b->text();
                if (cancel)
                    for (QPushButton* b : d->findChildren<QPushButton*>()) b->click();
            }
        });
        poll.start();
        QVERIFY(TestWidgets::clickButton(w, "搜索"));
        poll.stop();
        LongWork::delayMs = delay;
        QVERIFY(shown);
        QCOMPARE(cancelText, QStringLiteral("取消"));
        QVERIFY(w->findChildren<QProgressDialog*>().isEmpty() || !w->findChildren<QProgressDialog*>().first()->isVisible());
        QCOMPARE(w->results()->rowCount(), hits);
        auto* label = w->findChild<QLabel*>(QStringLiteral("searchStatus"));
        QVERIFY(label);
        // isVisibleTo() asks whether the label would show together with the window, so it does not
        // depend on the state of the window itself.
        QCOMPARE(label->isVisibleTo(w), !status.isEmpty());
        if (!status.isEmpty()) QCOMPARE(label->text(), status);
        // The next search that runs to its end takes the note away.
        QVERIFY(TestWidgets::clickButton(w, "搜索"));
        QCOMPARE(w->results()->rowCount(), 603);
        QVERIFY(!label->isVisibleTo(w));
        delete w;
    }

    void offersTheKindsOfBuiltModules()
    {
        // A null factory withdraws the module. Only Task is left, yet the window still offers
        // Attachment and Label beside it.
        for (ViewKind k : ModuleRegistry::views())
            if (k != ViewKind::Task) ModuleRegistry::setFactory(k, nullptr);
        addTask("鲸 one", {}, {}, {}, 0, "鲸");
        {
            GlobalSearchWindow w;
            QVERIFY(!w.kindBox(SearchKind::Schedule));
            QVERIFY(!w.kindBox(SearchKind::Memo));
            QCOMPARE(w.checkedKinds(), SearchKind::Task | SearchKind::Attachment | SearchKind::Label);
            w.searchEdit->setText("鲸");
            QVERIFY(TestWidgets::clickButton(&w, "搜索"));
            QCOMPARE(types(w.results()->hits()), (QStringList{"任务", "任务"}));
        }
        // The modules come back before the second window is built, and the later tests also need
        // every kind registered.
        registerEveryModule();
        GlobalSearchWindow w;
        QVERIFY(w.kindBox(SearchKind::Schedule) && w.kindBox(SearchKind::Schedule)->isChecked());
    }

    void resultsGoWithTheAccount()
    {
        addTask("鲸 one");
        GlobalSearchWindow w;
        w.kindBox(SearchKind::Task)->setChecked(true);
        w.searchEdit->setText("鲸");
        w.runSearch();
        QCOMPARE(w.results()->rowCount(), 1);
        TestAccount other("other");
        // The listed ids belong to rows of the first account and could name other rows in the
        // second. The list is emptied by the change of account alone, without a new search.
        QCOMPARE(w.results()->rowCount(), 0);
    }

    void doubleClickOpensTheHit()
    {
        const qint64 id = addTask("鲸 task");
        exec("insert into rctable (id, rctitle, qvtext4) values (11,?,?)", {"鲸 event", ""});
        // An attachment opens its owner: the expected id is 12, the dbid, not the key of the
        // file's own row. dbtype 2 leads to ScheduleItem, while the event found directly opens as
        // ScheduleOccurrence.
        exec("insert into doc (dbid, dbtype, filename) values (12,2,?)", {"鲸.doc"});
        OpenLog log;
        log.install({SearchTarget::Task, SearchTarget::ScheduleOccurrence, SearchTarget::ScheduleItem});
        GlobalSearchWindow w;
        w.show();
        QVERIFY(w.allKindsCheck->isChecked()); // every kind is checked from the start
        w.searchEdit->setText("鲸");
        w.runSearch();
        QCOMPARE(w.results()->rowCount(), 3);

        // The position is taken from the first column of the row, which needs the window to be
        // shown and laid out. The single click comes first, as it does when a user double-clicks.
        const auto dblClick = [&](int row) {
            const QRect r = w.hitList->visualRect(w.results()->index(row, 0));
            QTest::mouseClick(w.hitList->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(w.hitList->viewport(), Qt::LeftButton, {}, r.center());
        };
        dblClick(0);
        dblClick(1);
        dblClick(2);
        QCOMPARE(log.opened, (QList<QPair<SearchTarget, qint64>>{{SearchTarget::Task, id},
                                                                   {SearchTarget::ScheduleOccurrence, 11},
                                                                   {SearchTarget::ScheduleItem, 12}}));
    }

    void hitsThatDoNotOpen()
    {
        OpenLog log;
        // Task has an opener here, so the first hit can be refused only for its lack of an id.
        // Memo has none, so the second is refused although its id is valid.
        log.install({SearchTarget::Task, SearchTarget::Document});
        GlobalSearchWindow w;
        SearchHit noId;
        noId.type = HitType::Task;
        QVERIFY(!w.openHit(noId));
        SearchHit noOpener;
        noOpener.type = HitType::Memo;
        noOpener.id = 3;
        noOpener.hasId = true;
        QVERIFY(!w.openHit(noOpener));
        SearchHit unknown = noOpener;
        unknown.type = HitType::None;
        QVERIFY(!w.openHit(unknown));
        QVERIFY(log.opened.isEmpty());
        // A document row whose id is no whole number is listed but not opened.
        exec("insert into dydoc (id, title, nodetype) values (?,?,'2')", {"5x", EncryptHex("鲸 doc")});
        const QVector<SearchHit> hits = find("鲸", SearchKind::Document);
        QCOMPARE(captions(hits), QStringList{"鲸 doc"});
        QVERIFY(!hits[0].hasId);
        QVERIFY(!w.openHit(hits[0]));
        QVERIFY(log.opened.isEmpty());
    }

    void protectedDocuments_data()
    {
        QTest::addColumn<QString>("stored");   // the account's documents password
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        // The stored password may be a digest or, as in the later cases, plain text, and both must
        // accept the right entry. The comparison is exact: a capital letter or a blank at the end
        // is enough to be refused. A cancelled prompt opens nothing and shows no message.
        QTest::newRow("digest, right") << MakePasswordDigest("s3cret") << "s3cret" << true << true << "";
        QTest::newRow("digest, wrong") << MakePasswordDigest("s3cret") << "S3cret" << true << false << "密码不正确！";
        QTest::newRow("plain, right") << "507938" << "507938" << true << true << "";
        QTest::newRow("plain, blanks count") << "507938" << "507938 " << true << false << "密码不正确！";
        QTest::newRow("cancel") << "507938" << "507938" << false << false << "";
    }
    void protectedDocuments()
    {
        QFETCH(QString, stored);
        QFETCH(QString, entry);
        QFETCH(bool, accept);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        Account().docPassword = stored;
        // The document's marker is the same in all cases, even where another password opens it. It
        // only says that the document is protected; the entry is checked against the account's
        // docPassword.
        exec("insert into dydoc (id, title, nodetype, bhdoc, bhpsd) values (21,?,'2',1,?)",
             {EncryptHex("diary"), MakePasswordDigest("s3cret")});
        exec("insert into doc (dbid, dbtype, filename) values (21,5,?)", {"diary.jpg"});
        OpenLog log;
        log.install({SearchTarget::Document});
        MsgBoxAnswerer boxes;
        GlobalSearchWindow w;
        w.show();
        const QVector<SearchHit> hits = find("diary", SearchKind::Document | SearchKind::Attachment);
        QCOMPARE(types(hits), (QStringList{"日记资料", "日记资料附件"}));
        for (const SearchHit& hit : hits) {
            // The attachment hit reads the protection from the document's row.
            answerPassword(entry, accept);
            QCOMPARE(w.openHit(hit), opens);
            QCOMPARE(boxes.last(), message);
            boxes.clear();
        }
        // Both hits lead to the same document, the attachment through its dbid, and each asks for
        // the password again, hence 2 openings or none.
        QCOMPARE(log.opened.size(), opens ? 2 : 0);
    }

    void unprotectedDocumentOpensWithoutPrompt()
    {
        // bhdoc is 1, but the marker is a single blank and counts as empty. A set flag without a
        // marker does not bring up the prompt.
        exec("insert into dydoc (id, title, nodetype, bhdoc, bhpsd) values (22,?,'2',1,?)", {EncryptHex("open"), " "});
        OpenLog log;
        log.install({SearchTarget::Document});
        GlobalSearchWindow w;
        const QVector<SearchHit> hits = find("open", SearchKind::Document);
        QCOMPARE(hits.size(), 1);
        QVERIFY(w.openHit(hits[0]));
        // The shared prompt may not exist if no earlier test has brought it up, so a null pointer
        // counts as not shown.
        QVERIFY(!PasswordPromptDialog::shared() || !PasswordPromptDialog::shared()->isVisible());
        QCOMPARE(log.opened, (QList<QPair<SearchTarget, qint64>>{{SearchTarget::Document, 22}}));
    }

private:
    // Made in init() and released in cleanup(), so it is open for the whole of each test.
    std::unique_ptr<TestAccount> account_;
};

QM_TEST_MAIN(TestGlobalSearch)
#include "tst_globalsearch.moc"
