// The documents view's records headless: the rows its trees and lists read,
// the moves of the references tree (one transaction each, depths below
// following), the export of a document with its pictures, and the Word
// converter's layer.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/StatementTrace.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "DocViewRows.h"

#include "core/Bundle.h"
#include "documents/DocFileTransfer.h"
#include "documents/DocViewReader.h"
#include "documents/DocumentStore.h"
#include "documents/DocumentTreeStore.h"
#include "platform/DocConverter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <limits>

using namespace DocViewRows;

namespace {

// An unreadable or missing file gives the same empty array as an empty one, so a comparison with
// non-empty expected bytes also proves that the file is there.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Encodes an 8 by 8 picture of a single colour in memory. Different colours give different bytes
// and the same colour gives the same bytes, which is how the export test tells one picture from
// another under the same file name.
QByteArray jpeg(const QColor& colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return out;
}

// An image bundle holding the named pictures.
QByteArray bundleOf(const QMap<QString, QByteArray>& pictures)
{
    // AddFileToBundle takes a path, not bytes, so each picture goes to disk first, under its map
    // key as file name. The folder is removed on return, by which time the bundle is held in
    // memory.
    QTemporaryDir dir;
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    // The header has to come before the first file in the buffer. The files follow in name order,
    // since a QMap iterates by key.
    WriteBundleHeader(b);
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        const QString path = dir.path() + QLatin1Char('/') + it.key();
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(it.value());
        // Closing flushes the bytes to disk. Without it AddFileToBundle could read a short or
        // empty file through its own handle.
        f.close();
        AddFileToBundle(b, path);
    }
    return out;
}

} // namespace

// Each slot fills a fresh account through put() or raw SQL, calls one reader, store, transfer or
// converter function, then checks the returned rows or reads single columns back with field().
// Slots ending in _data supply the rows for the slot of the same name, which runs once per row,
// with init() and cleanup() around each run.
class TestDocViewStore : public QObject {
    Q_OBJECT
    std::unique_ptr<TestAccount> account_;
    // Answers message boxes in place of a user. A test queues the reply before the call that opens
    // the box, then checks the count and the last text.
    std::unique_ptr<MsgBoxAnswerer> boxes_;

private slots:
    // Runs before every test and every data row. The home is reset before the account is created,
    // so no documents carry over from one run to the next.
    void init()
    {
        TestHome::reset();
        account_ = std::make_unique<TestAccount>(QStringLiteral("docview"));
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        DocConverter::setFakeForTests({});
    }
    // Takes things down in the reverse order of init(). The fake converter goes first because its
    // lambda can hold a reference to a local of the test that has just returned.
    void cleanup()
    {
        DocConverter::setFakeForTests({});
        boxes_.reset();
        account_.reset();
    }

    // Depth comes ahead of everything else: "inner" is last although its parent "g-early" is
    // first. Within depth 1, "d" follows both groups despite its lower index 1, and the two groups
    // tie on index 2, so the earlier update date wins.
    void referencesReadInTreeOrder()
    {
        // Groups before documents among siblings, then indexnum, then updatedate.
        QVERIFY(put({.id = 1, .title = QStringLiteral("d"), .index = 1}));
        QVERIFY(put({.id = 2, .title = QStringLiteral("g-late"), .group = true, .index = 2,
                     .updated = QStringLiteral("2026-03-10 10:00:00")}));
        QVERIFY(put({.id = 3, .title = QStringLiteral("g-early"), .group = true, .index = 2,
                     .updated = QStringLiteral("2026-03-09 10:00:00")}));
        QVERIFY(put({.id = 4, .title = QStringLiteral("inner"), .parent = 3, .level = 2, .index = 1}));
        // Mode 1 marks a diary entry, which the references list must leave out.
        QVERIFY(put({.id = 5, .title = QStringLiteral("diary"), .mode = 1}));
        const QVector<DocViewRow> rows = DocViewReader(Db()).references();
        QStringList titles;
        for (const DocViewRow& r : rows) titles << r.title;
        QCOMPARE(titles, (QStringList{QStringLiteral("g-early"), QStringLiteral("g-late"), QStringLiteral("d"),
                                      QStringLiteral("inner")}));
        QVERIFY(rows.at(0).group);
        QCOMPARE(rows.at(3).level, 2);
    }

    // The same order with groups alone. "d" and "leaf" drop out because they are not groups, and
    // the group "diary" because of its mode. "inner" has index 0 and still comes last, as depth is
    // compared first.
    void referenceGroupsReadInTreeOrder()
    {
        QVERIFY(put({.id = 1, .title = QStringLiteral("d"), .index = 0}));
        QVERIFY(put({.id = 2, .title = QStringLiteral("g-late"), .group = true, .index = 2,
                     .updated = QStringLiteral("2026-03-10 10:00:00")}));
        QVERIFY(put({.id = 3, .title = QStringLiteral("g-early"), .group = true, .index = 2,
                     .updated = QStringLiteral("2026-03-09 10:00:00")}));
        QVERIFY(put({.id = 4, .title = QStringLiteral("inner"), .parent = 3, .level = 2, .group = true, .index = 0}));
        QVERIFY(put({.id = 5, .title = QStringLiteral("leaf"), .parent = 3, .level = 2, .index = 1}));
        QVERIFY(put({.id = 6, .title = QStringLiteral("diary"), .group = true, .mode = 1}));
        QVERIFY(put({.id = 7, .title = QStringLiteral("padded"), .group = true, .index = 3}));
        // Stores the node type as a tab, a 1 and a space. The row must still be read as a group,
        // while the sort sees the raw text, in which a tab comes before any digit; so index 3
        // lands ahead of index 2.
        QVERIFY(Db().exec(QStringLiteral("update dydoc set nodetype=?||'1 ' where id=7"), {QStringLiteral("\t")}));
        QStringList titles;
        for (const DocViewRow& r : DocViewReader(Db()).referenceGroups()) {
            QVERIFY(r.group);
            // Title, depth and parent are joined in one string, so a single comparison checks all
            // three along with the order.
            titles << QStringLiteral("%1:%2:%3").arg(r.title).arg(r.level).arg(r.parentId);
        }
        // The stored node type orders before indexnum: the padded one sorts first.
        QCOMPARE(titles, (QStringList{QStringLiteral("padded:1:0"), QStringLiteral("g-early:1:0"),
                                      QStringLiteral("g-late:1:0"), QStringLiteral("inner:2:3")}));
    }

    // Both trees read in one pass over the table and put in order in
    // memory hand their rows over in the order the database's sort gives
    // them (rows of equal keys in the order stored), read and handed over
    // a few rows at a time as at once; a row of no mode lists nowhere.
    void treesReadInOnePassKeepTheTreeOrders_data()
    {
        // The number is the most rows handled per call. One forces a pause after every row; three
        // does not divide the 34 stored rows evenly, so the last portion is a partial one.
        QTest::addColumn<int>("rows");
        QTest::newRow("at once") << std::numeric_limits<int>::max();
        QTest::newRow("a row at a time") << 1;
        QTest::newRow("three at a time") << 3;
    }
    void treesReadInOnePassKeepTheTreeOrders()
    {
        QFETCH(int, rows);
        // The list holds a repeated time, an empty string and a date without a time, so that the
        // sort meets ties and odd values as well as plain dates.
        const QStringList days = {"2026-03-10 09:00:00", "2026-03-09 10:00:00", "2026-03-10 09:00:00", "",
                                  "2026-03-01", "2026-02-28 23:59:59"};
        // Modes fall as follows: the five multiples of 6 get mode 1, 11 and 22 get mode 2, and the
        // other 23 get mode 0. Parent and level are computed independently, so the rows form no
        // real tree; they only vary the sort keys. Every mode 1 row here has the same two dates,
        // which tests that ties keep their stored order.
        for (int i = 1; i <= 30; ++i)
            QVERIFY(put({.id = i, .title = QString("r%1").arg(i), .parent = i % 5 ? 1 : 0, .level = i % 3 + 1,
                         .group = i % 7 == 0, .index = i % 4, .mode = i % 6 == 0 ? 1 : (i % 11 == 0 ? 2 : 0),
                         .created = days[i % days.size()], .updated = days[(i * 5) % days.size()]}));
        // Written directly to get NULL dates, a NULL mode and a node type with a leading space
        // into the table. Since this goes round put(), the titles are passed through EncryptHex
        // here.
        QVERIFY(Db().exec("insert into dydoc (id,title,nodelevel,nodetype,docmode,createdate) values "
                          "(31,?,1,' 1',0,NULL),(32,?,1,'2',3,NULL),(33,?,1,'2',NULL,''),(34,?,2,'1',0,'')",
                          {EncryptHex("padded"), EncryptHex("mode3"), EncryptHex("none"), EncryptHex("g34")}));
        auto ids = [](const QVector<DocViewRow>& list) {
            QList<qint64> out;
            for (const DocViewRow& r : list) out << r.id;
            return out;
        };
        // The order of calls matters: step() is repeated until it returns true, and only then are
        // the two lists handed out.
        DocViewReader::TreesRead read(Db());
        while (!read.step(rows)) {
        }
        QList<qint64> references, diary;
        QStringList diaryTitles;
        // False means there are more rows, and the next call carries on after the last one handed
        // over. Starting again from the top would repeat ids, and with a limit of one the loop
        // would not end.
        while (!read.eachReference([&references](DocViewRow& r) { references << r.id; }, rows)) {
        }
        while (!read.eachDiaryEntry(
            [&](DocViewRow& r) {
                diary << r.id;
                diaryTitles << r.title;
            },
            rows)) {
        }
        const DocViewReader reader(Db());
        // The separate queries of references() and diary() serve as the yardstick: both ways of
        // reading must agree on the ids and on their order.
        QCOMPARE(references, ids(reader.references()));
        QCOMPARE(diary, ids(reader.diary()));
        QStringList titles;
        for (const DocViewRow& r : reader.diary()) titles << r.title;
        // Ids alone would not show a title attached to the wrong row, so the titles are compared
        // in sequence too.
        QCOMPARE(diaryTitles, titles);
        QVERIFY(!references.contains(33) && !diary.contains(33));
        // Of the 34 rows only number 33, whose mode is NULL, is left out. The rows of mode 2 and 3
        // must therefore turn up in one of the two lists.
        QCOMPARE(references.size() + diary.size(), 33);
    }

    void calendarFiltersOnTheStoredDay_data()
    {
        QTest::addColumn<int>("kind"); // 0 month, 1 day, 2 week
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QList<qint64>>("ids");
        // Any day of the month will do: the 20th selects all of March. Row 3 is a diary entry and
        // is included, row 5 belongs to April, and row 6 is left out as a group.
        QTest::newRow("month") << 0 << QDate(2026, 3, 20) << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("day") << 1 << QDate(2026, 3, 10) << QList<qint64>{2};
        // The week is the given day and the six after it, not a calendar week. From the 9th it
        // runs to the 15th and takes in row 3; from the 10th it runs to the 16th and gains row 4.
        QTest::newRow("week from its first day") << 2 << QDate(2026, 3, 9) << QList<qint64>{2, 3};
        QTest::newRow("week ends on day six") << 2 << QDate(2026, 3, 10) << QList<qint64>{2, 3, 4};
        QTest::newRow("empty day") << 1 << QDate(2026, 3, 11) << QList<qint64>{};
    }
    void calendarFiltersOnTheStoredDay()
    {
        QFETCH(int, kind);
        QFETCH(QDate, day);
        QFETCH(QList<qint64>, ids);
        QVERIFY(put({.id = 1, .title = QStringLiteral("a"), .created = QStringLiteral("2026-03-01 08:00:00")}));
        // One minute before midnight here and exactly midnight in the next row test both edges of
        // a day.
        QVERIFY(put({.id = 2, .title = QStringLiteral("b"), .created = QStringLiteral("2026-03-10 23:59:00")}));
        QVERIFY(put({.id = 3, .title = QStringLiteral("c"), .mode = 1, .created = QStringLiteral("2026-03-15 00:00:00")}));
        QVERIFY(put({.id = 4, .title = QStringLiteral("d"), .created = QStringLiteral("2026-03-16 12:00:00")}));
        QVERIFY(put({.id = 5, .title = QStringLiteral("e"), .created = QStringLiteral("2026-04-01 00:00:00")}));
        QVERIFY(put({.id = 6, .title = QStringLiteral("group"), .group = true, .created = QStringLiteral("2026-03-10 10:00:00")}));
        DocViewReader reader(Db());
        const QVector<DocViewRow> rows = kind == 0 ? reader.month(day) : kind == 1 ? reader.day(day) : reader.week(day);
        QList<qint64> got;
        for (const DocViewRow& r : rows) got << r.id;
        // Only membership is tested, so the ids are sorted to make the comparison independent of
        // the reader's order.
        std::sort(got.begin(), got.end());
        QCOMPARE(got, ids);
        // Marked days cover the whole month whichever kind is under test. The 10th appears once,
        // and 1 April stays out.
        QCOMPARE(reader.markedDays(QDate(2026, 3, 1)),
                 (QSet<QDate>{QDate(2026, 3, 1), QDate(2026, 3, 10), QDate(2026, 3, 15), QDate(2026, 3, 16)}));
    }

    // The calendar's list of a month and its marked days, read on every
    // open of the page and change of month, are found through their index.
    void monthIsReadThroughItsIndex()
    {
        // The month is i % 3 + 1, which puts two documents in each of January to March. February
        // gets i = 1 and i = 4, the ids expected below.
        for (int i = 1; i <= 6; ++i)
            QVERIFY(put({.id = i, .title = QString("d%1").arg(i), .created = QString("2026-0%1-10 09:00:00").arg(i % 3 + 1)}));
        const DocViewReader reader(Db());
        QList<qint64> listed;
        QSet<QDate> marked;
        // The reader is built outside the traced block, so only the statements of the two calls
        // are recorded.
        const QStringList run = StatementsRunBy([&] {
            for (const DocViewRow& r : reader.month(QDate(2026, 2, 5))) listed << r.id;
            marked = reader.markedDays(QDate(2026, 2, 5));
        });
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, (QList<qint64>{1, 4}));
        QCOMPARE(marked, QSet<QDate>{QDate(2026, 2, 10)});
        // One statement per call. An extra query, such as one per row or per day, would fail here.
        QCOMPARE(run.size(), 2);
        for (const QString& sql : run) {
            // In SQLite's plan text SEARCH means a lookup through a key or index, while SCAN means
            // walking through a whole table or index. Naming the index is not enough, since it can
            // also be scanned; hence both conditions.
            const QString plan = QueryPlanOf(sql).join(" | ");
            QVERIFY2(plan.contains("ix_dydoc_createmonth") && !plan.contains("SCAN"), qPrintable(sql + "\n" + plan));
        }
    }

    void labelsCountExistingDocuments()
    {
        QVERIFY(put({.id = 1, .title = QStringLiteral("a")}));
        QVERIFY(put({.id = 2, .title = QStringLiteral("b")}));
        for (const auto& [name, order] : {std::pair{"x", 1}, std::pair{"y", 5}})
            QVERIFY(Db().exec(QStringLiteral("insert into docplaces (placesname,indexnum) values (?,?)"),
                              {QString::fromLatin1(name), order}));
        // Label x is linked to documents 1 and 2, label y to document 1 and to 99, which does not
        // exist.
        for (const auto& [doc, name] : {std::pair{1, "x"}, std::pair{2, "x"}, std::pair{99, "y"}, std::pair{1, "y"}})
            QVERIFY(Db().exec(QStringLiteral("insert into doclinkplace (docid,placename) values (?,?)"),
                              {doc, QString::fromLatin1(name)}));
        const QVector<DocLabelCount> labels = DocViewReader(Db()).labels();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels.at(0).name, QStringLiteral("x"));
        QCOMPARE(labels.at(0).count, 2);
        QCOMPARE(labels.at(1).count, 1); // the link to the missing document 99 is not counted
        QCOMPARE(labels.at(1).order, 5);
        QList<qint64> ids;
        for (const DocViewRow& r : DocViewReader(Db()).labelled(QStringLiteral("x"))) ids << r.id;
        QCOMPARE(ids, (QList<qint64>{1, 2}));
    }

    void moveRenumbersEveryLevelBelow()
    {
        // g1 > g2 > g3 > doc, moved into g0 (depth 1): all below follow.
        QVERIFY(put({.id = 10, .title = QStringLiteral("g0"), .group = true, .index = 1}));
        QVERIFY(put({.id = 1, .title = QStringLiteral("g1"), .group = true, .index = 2}));
        QVERIFY(put({.id = 2, .title = QStringLiteral("g2"), .parent = 1, .level = 2, .group = true}));
        QVERIFY(put({.id = 3, .title = QStringLiteral("g3"), .parent = 2, .level = 3, .group = true}));
        QVERIFY(put({.id = 4, .title = QStringLiteral("doc"), .parent = 3, .level = 4}));
        // Node 1 goes under parent 10 at depth 2 with order 7. Its depth rises from 1 to 2, and
        // the same difference of one applies to its descendants, so the document three levels down
        // goes from 4 to 5. The target group keeps depth 1.
        QVERIFY(DocumentTreeStore(Db()).moveTo(1, 10, 2, 7));
        QCOMPARE(field("parentid", 1).toLongLong(), 10);
        QCOMPARE(field("indexnum", 1).toInt(), 7);
        const QList<std::pair<qint64, int>> levels{{1, 2}, {2, 3}, {3, 4}, {4, 5}, {10, 1}};
        for (const auto& [id, level] : levels) QCOMPARE(field("nodelevel", id).toInt(), level);
    }

    void swapWritesBothOrders()
    {
        QVERIFY(put({.id = 1, .title = QStringLiteral("a"), .index = 0}));
        QVERIFY(put({.id = 2, .title = QStringLiteral("b"), .index = 1}));
        // The arguments are two pairs of id and new order: node 2 gets 0 and node 1 gets 1. The
        // caller supplies the final values.
        QVERIFY(DocumentTreeStore(Db()).swapOrder(2, 0, 1, 1));
        QCOMPARE(field("indexnum", 2).toInt(), 0);
        QCOMPARE(field("indexnum", 1).toInt(), 1);
    }

    void dropsOrderTheMovedNodeFirst()
    {
        QVERIFY(put({.id = 1, .title = QStringLiteral("g"), .group = true}));
        QVERIFY(put({.id = 2, .title = QStringLiteral("a"), .parent = 1, .level = 2, .index = 1}));
        QVERIFY(put({.id = 3, .title = QStringLiteral("b"), .parent = 1, .level = 2, .index = 2}));
        QVERIFY(put({.id = 4, .title = QStringLiteral("c"), .index = 3}));
        DocumentTreeStore store(Db());
        // Node 3 takes order 0 and its sibling moves from 1 to 2, leaving node 3 in front.
        QVERIFY(store.moveFirst(3, 1));
        QCOMPARE(field("indexnum", 3).toInt(), 0);
        QCOMPARE(field("indexnum", 2).toInt(), 2);
        // Node 4 comes from the top level, so parent and depth change along with the order. It
        // takes 0, while node 2 goes from 2 to 3 and node 3 from 0 to 3. Those two now tie on
        // order, which leaves the update date to decide between them.
        QVERIFY(store.moveInFront(4, 1, 2, 3));
        QCOMPARE(field("parentid", 4).toLongLong(), 1);
        QCOMPARE(field("nodelevel", 4).toInt(), 2);
        QCOMPARE(field("indexnum", 4).toInt(), 0);
        QCOMPARE(field("indexnum", 2).toInt(), 3);
        QCOMPARE(field("indexnum", 3).toInt(), 3);
    }

    void aFailedMoveWritesNothing()
    {
        QVERIFY(put({.id = 1, .title = QStringLiteral("g"), .group = true}));
        QVERIFY(put({.id = 2, .title = QStringLiteral("a"), .index = 4}));
        QVERIFY(put({.id = 3, .title = QStringLiteral("b"), .index = 5}));
        // The second statement of the pair fails: the first is rolled back.
        QVERIFY(Db().exec(QStringLiteral("create trigger qm_only3 before update on dydoc when old.id=3 "
                                         "begin select raise(fail,'no'); end")));
        // SQLite's raise(fail) stops the statement but keeps earlier changes and leaves the
        // transaction open. Node 2 can be back at 4 only because the store itself rolls back.
        QVERIFY(!DocumentTreeStore(Db()).swapOrder(2, 5, 3, 4));
        QCOMPARE(field("indexnum", 2).toInt(), 4);
        // The same for a list of ids: node 2 could be moved but node 3 cannot, so node 2 must stay
        // at the top level with parent 0.
        QVERIFY(!DocumentTreeStore(Db()).moveAllTo({2, 3}, 1, 2));
        QCOMPARE(field("parentid", 2).toLongLong(), 0);
    }

    void exportNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // A foreign suffix is kept and .htm is added after it. Names already ending in .htm or
        // .html, in any case, are left as they are.
        QTest::newRow("txt") << "/d/x.txt" << "/d/x.txt.htm";
        QTest::newRow("HTML kept") << "/d/x.HTML" << "/d/x.HTML";
        QTest::newRow("htm kept") << "/d/x.htm" << "/d/x.htm";
        QTest::newRow("no suffix") << "/d/x" << "/d/x.htm";
    }
    void exportNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(DocFileTransfer::exportFileName(chosen), written);
    }

    void exportWritesPageAndPictures()
    {
        QVERIFY(put({.id = 1, .title = QStringLiteral("a")}));
        // The backslash in the picture's path is deliberate: the page must be written byte for
        // byte, without its links being changed.
        const QByteArray page = "<html><body><img src=\"template.files\\p.jpg\"></body></html>";
        const QByteArray red = jpeg(Qt::red), blue = jpeg(Qt::blue), green = jpeg(Qt::green);
        // The page and the picture bundle are two columns of the same row. The bundle holds p.jpg,
        // which will clash with a file on disk, and q.jpg, which will not.
        QVERIFY(Db().exec(QStringLiteral("update dydoc set filemsg=?,imgfiles=? where id=1"),
                          {page, bundleOf({{QStringLiteral("p.jpg"), red}, {QStringLiteral("q.jpg"), green}})}));
        QTemporaryDir out;
        QDir().mkpath(out.path() + QStringLiteral("/template.files"));
        // Another export's picture of the same name: kept when the user says No.
        QFile other(out.path() + QStringLiteral("/template.files/p.jpg"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(blue);
        other.close();
        boxes_->queue(QMessageBox::No);
        QVERIFY(DocFileTransfer::exportDocument(nullptr, 1, out.path() + QStringLiteral("/x.txt")));
        QCOMPARE(fileBytes(out.path() + QStringLiteral("/x.txt.htm")), page);
        QCOMPARE(boxes_->count(), 1);
        QVERIFY(boxes_->last().startsWith(QStringLiteral("文件已经存在是否覆盖？")));
        // The answer No applies to that one picture: p.jpg keeps the blue bytes, while q.jpg is
        // still written and the export still returns true.
        QCOMPARE(fileBytes(out.path() + QStringLiteral("/template.files/p.jpg")), blue);
        QCOMPARE(fileBytes(out.path() + QStringLiteral("/template.files/q.jpg")), green);
        // No tem.img may be left behind in the folder the user chose.
        QVERIFY(!QFile::exists(out.path() + QStringLiteral("/tem.img")));
        // Yes replaces it; the same bytes again ask nothing.
        boxes_->clear();
        // With the count back at zero, this export asks once, about p.jpg; q.jpg already has the
        // same bytes. The third export finds both pictures identical, so the count is still 1 at
        // the end. Each export uses a new page name, so the questions concern pictures only.
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(DocFileTransfer::exportDocument(nullptr, 1, out.path() + QStringLiteral("/x.htm")));
        QCOMPARE(fileBytes(out.path() + QStringLiteral("/template.files/p.jpg")), red);
        QVERIFY(DocFileTransfer::exportDocument(nullptr, 1, out.path() + QStringLiteral("/y.htm")));
        QCOMPARE(boxes_->count(), 1);
    }

    void exportToAnUnwritablePlaceSaysSo()
    {
        QVERIFY(put({.id = 1, .title = QStringLiteral("a")}));
        QTemporaryDir out;
        // The folder "missing" does not exist and the export must not create it. Failure shows in
        // two ways, the false result and the message box.
        QVERIFY(!DocFileTransfer::exportDocument(nullptr, 1, out.path() + QStringLiteral("/missing/x.htm")));
        QVERIFY(boxes_->last().startsWith(QStringLiteral("无法写入文件")));
    }

    void relativePicturesBecomeAbsolute()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + QStringLiteral("/tep_html_1"));
        QFile f(dir.path() + QStringLiteral("/tep_html_1/a b.png"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // Three cases in one text. The first link is found on disk only after %20 is decoded to a
        // space, and is written back decoded, with its upper-case SRC kept. The web address and
        // the link to a file that does not exist must come through unchanged.
        const QString html = QStringLiteral("<p><IMG SRC=\"tep_html_1/a%20b.png\" alt=1><img src='http://x/y.png'>"
                                            "<img src=\"missing.png\"></p>");
        const QString fixed = DocFileTransfer::absolutePictures(html, dir.path());
        QVERIFY(fixed.contains(QStringLiteral("SRC=\"") + dir.path() + QStringLiteral("/tep_html_1/a b.png\"")));
        QVERIFY(fixed.contains(QStringLiteral("src='http://x/y.png'")));
        QVERIFY(fixed.contains(QStringLiteral("src=\"missing.png\"")));
    }

    void converterArgumentsAreFixedAndPrivate()
    {
        const QStringList args = DocConverter::converterArguments(QStringLiteral("/in/-x.doc"), QStringLiteral("/out"),
                                                                  QStringLiteral("/tmp/p"));
        // The converter gets its own profile folder, passed as a file URL built from the third
        // argument.
        QCOMPARE(args.first(), QStringLiteral("-env:UserInstallation=file:///tmp/p"));
        QVERIFY(args.contains(QStringLiteral("--headless")));
        // Taking two entries from the position of --convert-to checks that the format comes
        // directly after its option, not merely somewhere in the list.
        QCOMPARE(args.mid(args.indexOf(QStringLiteral("--convert-to")), 2),
                 (QStringList{QStringLiteral("--convert-to"), QStringLiteral("html")}));
        // The source is last and absolute: a name starting with "-" is no option.
        QCOMPARE(args.last(), QStringLiteral("/in/-x.doc"));
        // The suffix is matched without regard to case, and the name alone decides: no such file
        // exists here.
        QVERIFY(DocConverter::isConvertible(QStringLiteral("a.DOCX")));
        QVERIFY(!DocConverter::isConvertible(QStringLiteral("a.pdf")));
    }

    void converterRefusesWhatItCannotRead()
    {
        QString error;
        // The suffix is a supported one, so the refusal can only come from the file being absent.
        // An empty result signals failure, with the reason in the error text.
        QVERIFY(DocConverter::toHtml(QStringLiteral("/nowhere/a.doc"), QDir::tempPath(), &error).isEmpty());
        QVERIFY(error.startsWith(QStringLiteral("无法读取文件")));
        QTemporaryDir dir;
        QFile pdf(dir.path() + QStringLiteral("/a.pdf"));
        // Here the file exists and can be opened, which leaves its type as the only ground for
        // refusal. The error string is reused, so the second message must replace the first.
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.close();
        QVERIFY(DocConverter::toHtml(pdf.fileName(), dir.path(), &error).isEmpty());
        QVERIFY(error.startsWith(QStringLiteral("不支持的文件类型")));
    }

    void converterFakeStandsIn()
    {
        QString seen;
        // The fake replaces the conversion entirely: /a.doc need not exist, and the path the fake
        // returns is handed back as the result. It captures a local by reference, so it must not
        // outlive this test; cleanup() removes it.
        DocConverter::setFakeForTests([&seen](const QString& source, const QString& outDir, QString* error) {
            seen = source;
            if (error) *error = QStringLiteral("假的");
            return outDir + QStringLiteral("/x.html");
        });
        // With a fake set, the converter counts as available whether or not one is installed on
        // the machine.
        QVERIFY(DocConverter::available());
        QString error;
        QCOMPARE(DocConverter::toHtml(QStringLiteral("/a.doc"), QStringLiteral("/o"), &error), QStringLiteral("/o/x.html"));
        QCOMPARE(seen, QStringLiteral("/a.doc"));
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, its moc output has to be included here,
// after the class; without it the test's meta-object code would be missing at link time.
QM_TEST_MAIN(TestDocViewStore)
#include "tst_docviewstore.moc"
