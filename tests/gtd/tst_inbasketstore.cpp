// The in-basket records without windows: keys, the text and label rules,
// labels, reminders, deleting, the 列表 entries, and the records side of the
// hand-off (subject, attachments, reference page, do it now).
#include "support/FixedClock.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "GtdRows.h"

#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/SharedServices.h"
#include "core/TextCipher.h"
#include "gtd/GtdHandOff.h"
#include "gtd/InBasketListReader.h"
#include "gtd/InBasketStore.h"
#include "gtd/QuoteLineStore.h"
#include "support/StatementTrace.h"
#include "platform/Gbk.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace GtdRows;

namespace {
// Every expected date in the tests derives from this instant: a record saved at once carries
// 2024-05-20 09:00:00, and one saved after advance(60) carries 09:01:00.
const QDateTime kNow(QDate(2024, 5, 20), QTime(9, 0));

// Fills only text, labels and sound file. The key, the change flags and insertWhenMissing keep the
// defaults of InBasketItemSave, so a test sets just the ones its case is about.
InBasketItemSave newItem(const QString& text, const QString& labels = QString())
{
    InBasketItemSave s;
    s.text = text;
    s.labels = labels;
    s.soundFile = InBasketStore::defaultSoundFile();
    return s;
}

// Creates the parent folder first, since QFile::open() does not make missing folders. Returns the
// path so that a call can be used as a value.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A file that cannot be opened gives an empty array, so a comparison with expected bytes also
// fails when the file is absent.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot ending in
// _data supplies the rows for the slot of the same name.
class TestInBasketStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;
    // Declared after account_, so plain member destruction would take the clock first. cleanup()
    // resets both by hand to get the opposite order.
    std::unique_ptr<FixedClock> clock_;

private Q_SLOTS:
    // Runs before each test function and before each row of a data-driven one, so no test sees
    // records left by another. The clock is installed before the account is built, so the fixed
    // time already holds during its setup.
    void init()
    {
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(kNow);
        account_ = std::make_unique<TestAccount>("inbox");
    }
    // Undoes init() in reverse: the account goes while the fixed clock is still in place.
    void cleanup()
    {
        account_.reset();
        clock_.reset();
    }

    // ---- keys and columns --------------------------------------------------

    void firstSaveTakesKeyOneAndLaterSavesEditTheRow()
    {
        InBasketStore store(Db());
        // A spy records only signals emitted after it was made, so it has to exist before the
        // save.
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        InBasketSaveResult r = store.save(newItem("给房东打电话"));
        QVERIFY(r.ok);
        QVERIFY(r.inserted);
        QCOMPARE(r.key, qint64(1));
        QCOMPARE(value("select nodetype from usernote where keyid=1").toString(), QString("2"));
        // A value of 2 in isjm marks the title as plain text. itemTextRule checks how other values
        // are read.
        QCOMPARE(value("select isjm from usernote where keyid=1").toString(), QString("2"));
        QCOMPARE(value("select createdate from usernote where keyid=1").toString(), QString("2024-05-20 09:00:00"));
        // One save must send one notice. Its argument 0 is the record kind and argument 2 the kind
        // of change.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).value<RecordKind>(), RecordKind::InBasket);
        QCOMPARE(notices.at(0).at(2).value<ChangeKind>(), ChangeKind::Inserted);

        // Moving the clock by 60 seconds makes the two dates differ: the edit must set updatedate
        // to 09:01:00 and leave createdate at 09:00:00.
        clock_->advance(60);
        InBasketItemSave again = newItem("给房东打电话，问暖气");
        // Carrying the key over is what turns the second save into an edit of row 1 instead of a
        // second insert.
        again.key = r.key;
        r = store.save(again);
        QVERIFY(r.ok);
        QVERIFY(!r.inserted);
        QCOMPARE(count("select count(*) from usernote"), 1);
        QCOMPARE(value("select nodetitle from usernote where keyid=1").toString(), QString("给房东打电话，问暖气"));
        QCOMPARE(value("select createdate from usernote where keyid=1").toString(), QString("2024-05-20 09:00:00"));
        QCOMPARE(value("select updatedate from usernote where keyid=1").toString(), QString("2024-05-20 09:01:00"));
    }

    // A new key is the highest key present plus one. With 7 there the first save gets 8; once 8 is
    // deleted the highest is 7 again, so 8 is given out anew. Later 7 is gone and 8 remains, which
    // gives 9.
    void highestKeyIsReusedOnceDeletedAndAGoneRowGetsANewKey()
    {
        InBasketStore store(Db());
        addItem(7, "旧的");
        const InBasketSaveResult a = store.save(newItem("一"));
        QCOMPARE(a.key, qint64(8));
        QVERIFY(store.remove(8));
        QCOMPARE(store.save(newItem("二")).key, qint64(8));
        // The window's key whose row went elsewhere: a new row.
        QVERIFY(store.remove(7));
        InBasketItemSave s = newItem("三");
        s.key = 7;
        const InBasketSaveResult c = store.save(s);
        // The save asked for key 7 but must report the key it really used, so a caller has to take
        // r.key over and not go on with its old one.
        QVERIFY(c.inserted);
        QCOMPARE(c.key, qint64(9));
        // The in-basket page only updates.
        InBasketItemSave page = newItem("四");
        page.key = 7;
        // With this off, a key without a row makes the save fail instead of inserting.
        page.insertWhenMissing = false;
        QVERIFY(!store.save(page).ok);
        // The rows left are 8 and 9; the refused page save added nothing.
        QCOMPARE(count("select count(*) from usernote"), 2);
    }

    // Two editors may hold the same record. A save must leave alone the fields its flags call
    // unchanged, or it would put back stale text over the other editor's change.
    void aSaveWritesOnlyTheFieldsItsUserChanged()
    {
        InBasketStore store(Db());
        InBasketItemSave s = newItem("原文", "甲");
        const qint64 key = store.save(s).key;
        // Another window changed the text meanwhile.
        exec("update usernote set nodetitle='别处改过' where keyid=?", {key});
        s.key = key;
        s.text = "原文";
        s.labels = "乙";
        // The request still carries the old text, so only this flag keeps it from overwriting the
        // title changed above.
        s.textChanged = false;
        s.reminderChanged = false;
        QVERIFY(store.save(s).ok);
        QCOMPARE(value("select nodetitle from usernote where keyid=?", {key}).toString(), QString("别处改过"));
        QCOMPARE(value("select placenames from usernote where keyid=?", {key}).toString(), QString("乙"));
        // load() builds the labels from the link rows and puts a blank after each name, while
        // placenames holds the text as typed, without that blank.
        QCOMPARE(store.load(key)->labels, QString("乙 "));
    }

    // ---- text and label rules ------------------------------------------------

    void itemTextRule_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("isjm");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "买牛奶" << "2" << "买牛奶";
        // Blanks around the 2 must not make plain text count as enciphered, which would send
        // readable text through the decipherer.
        QTest::newRow("plain with blanks in isjm") << "买牛奶" << " 2 " << "买牛奶";
        // Without the mark 2 the stored title is taken as enciphered and is deciphered for
        // display.
        QTest::newRow("legacy enciphered") << EncryptHex("旧数据") << "" << "旧数据";
        QTest::newRow("legacy undecipherable") << "" << "1" << "";
    }
    void itemTextRule()
    {
        // QFETCH looks a column up by name, so these variables must be called and typed exactly as
        // in the addColumn calls.
        QFETCH(QString, stored);
        QFETCH(QString, isjm);
        QFETCH(QString, shown);
        QCOMPARE(InBasketStore::itemText(stored, isjm), shown);
    }

    // All three change flags are off, yet the save still converts the row. Title and isjm have to
    // change together: plain text under the old mark would be deciphered on the next read, and
    // cipher text marked 2 would be shown raw.
    void legacyRowReadsDecipheredAndIsWrittenPlain()
    {
        addItem(3, EncryptHex("旧的条目"), "1");
        InBasketStore store(Db());
        QCOMPARE(store.load(3)->text, QString("旧的条目"));
        InBasketItemSave s = newItem("旧的条目", "");
        s.key = 3;
        s.textChanged = false;
        s.labelsChanged = false;
        s.reminderChanged = false;
        QVERIFY(store.save(s).ok);
        QCOMPARE(value("select nodetitle from usernote where keyid=3").toString(), QString("旧的条目"));
        QCOMPARE(value("select isjm from usernote where keyid=3").toString(), QString("2"));
    }

    // Without link rows the text passed in comes back as it is. With them it is ignored: each
    // linked name is trimmed and followed by a blank, so ' 工作 ' and '家庭' give "工作 家庭 ".
    void labelRuleTakesLinksBeforePlacenames()
    {
        addItem(1, "x");
        exec("update usernote set placenames='缓存' where keyid=1");
        InBasketStore store(Db());
        QCOMPARE(store.labelText(1, "缓存"), QString("缓存"));
        exec("insert into notelinkplace (noteid,placename) values (1,' 工作 ')");
        exec("insert into notelinkplace (noteid,placename) values (1,'家庭')");
        QCOMPARE(store.labelText(1, "缓存"), QString("工作 家庭 "));
    }

    // Column labels is what noteplaces must hold after the save, column links what notelinkplace
    // must hold for the item.
    void labels_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allExists");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("a name twice") << "甲 乙 甲" << false << QStringList{"甲", "乙"} << QStringList{"甲", "乙"};
        // A comma separates names just as a blank does, while quotes keep a blank inside one name,
        // so this text gives two labels and not three.
        QTest::newRow("commas and quotes") << "甲,\"乙 丙\"" << false << QStringList{"甲", "乙 丙"}
                                           << QStringList{"甲", "乙 丙"};
        QTest::newRow("trailing comma") << "甲," << false << QStringList{"甲"} << QStringList{"甲"};
        // 全部 is skipped as a label unless noteplaces already has a row of that name; the next row
        // covers that case.
        QTest::newRow("全部 not a label") << "全部 甲" << false << QStringList{"甲"} << QStringList{"甲"};
        QTest::newRow("全部 a label") << "全部 甲" << true << QStringList{"全部", "甲"} << QStringList{"全部", "甲"};
        QTest::newRow("empty") << "" << false << QStringList{} << QStringList{};
    }
    void labels()
    {
        QFETCH(QString, typed);
        QFETCH(bool, allExists);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, links);
        // This has to come before the saves, because the rule for 全部 depends on what noteplaces
        // holds when the item is saved.
        if (allExists) exec("insert into noteplaces (placesname,subplaces,indexnum) values ('全部','',0)");
        InBasketStore store(Db());
        // A first save with other labels, so the links are rewritten.
        const qint64 key = store.save(newItem("条目", "旧标签")).key;
        // Dropping the first label's row leaves noteplaces with only what the second save adds,
        // plus 全部 where it was put in. The old link is left on purpose: the second save must
        // remove it.
        exec("delete from noteplaces where placesname='旧标签'");
        InBasketItemSave s = newItem("条目", typed);
        s.key = key;
        QVERIFY(store.save(s).ok);
        QStringList stored, linked;
        SqlQuery q(&Db());
        // Ordering by rowid gives the order of insertion, so the test also checks that labels are
        // stored in the order typed.
        RunSql(q, "select placesname from noteplaces order by rowid");
        for (; !q.eof(); q.next()) stored << q.str("placesname");
        RunSql(q, "select placename from notelinkplace where noteid=? order by rowid", {key});
        for (; !q.eof(); q.next()) linked << q.str("placename");
        QCOMPARE(stored, labels);
        QCOMPARE(linked, links);
        // Only the label and link tables get the split names. placenames keeps the typed text with
        // its repeats, commas and quotes.
        QCOMPARE(value("select placenames from usernote where keyid=?", {key}).toString(), typed);
    }

    // ---- reminders -----------------------------------------------------------

    void aChangedReminderTimeArmsTheReminderAgain()
    {
        InBasketStore store(Db());
        InBasketItemSave s = newItem("提醒我");
        // Reminders are kept to the minute, so the 40 seconds are dropped and 09:05:00 is stored.
        s.reminder = QDateTime(QDate(2024, 5, 20), QTime(9, 5, 40));
        const qint64 key = store.save(s).key;
        QCOMPARE(value("select txtime from usernote where keyid=?", {key}).toString(), QString("2024-05-20 09:05:00"));
        QCOMPARE(value("select gqwtx from usernote where keyid=?", {key}).toInt(), 0);
        // Stands in for the reminder having fired: 0 in gqwtx is armed, 1 is fired.
        exec("update usernote set gqwtx=1 where keyid=?", {key});
        // The same time keeps the fired mark.
        s.key = key;
        s.text = "提醒我（改）";
        // The request still says 09:05:40 while the row holds 09:05:00. The two must count as the
        // same time, or a mere edit of the text would make an old reminder go off again.
        QVERIFY(store.save(s).ok);
        QCOMPARE(value("select gqwtx from usernote where keyid=?", {key}).toInt(), 1);
        // A new time arms it again.
        s.reminder = QDateTime(QDate(2024, 5, 20), QTime(10, 0));
        QVERIFY(store.save(s).ok);
        QCOMPARE(value("select gqwtx from usernote where keyid=?", {key}).toInt(), 0);
        // No reminder: no time stored.
        s.reminder = QDateTime();
        QVERIFY(store.save(s).ok);
        // The column must become null when the reminder is taken away; the earlier time must not
        // stay behind in it.
        QVERIFY(value("select txtime from usernote where keyid=?", {key}).isNull());
        QVERIFY(!store.load(key)->reminder.isValid());
    }

    void zeroDateOfOlderDataIsNoReminder()
    {
        addItem(1, "x");
        // 1899-12-30 is day zero of OLE Automation dates, so an empty date written as text looks
        // like this. load() must give an invalid QDateTime and not a reminder long overdue.
        exec("update usernote set txtime='1899-12-30 00:00:00' where keyid=1");
        QVERIFY(!InBasketStore(Db()).load(1)->reminder.isValid());
    }

    // ---- deleting --------------------------------------------------------------

    void deletingTakesOnlyTheItemsOwnAttachments()
    {
        InBasketStore store(Db());
        // The label makes the save write a link row, so the later check for an empty notelinkplace
        // has something to prove.
        const qint64 key = store.save(newItem("带附件", "甲")).key;
        // An attachment belongs to the pair of dbtype and dbid, with 3 for the in-basket. Of these
        // four rows only the first matches both; the others share just the type or just the number
        // and must stay.
        addDoc(3, key, "a.txt", 1, "A");
        addDoc(3, key + 1, "b.txt", 1, "B");
        addDoc(1, key, "c.txt", 1, "C");
        addDoc(2, key, "d.txt", 1, "D");
        QVERIFY(store.remove(key));
        QCOMPARE(count("select count(*) from usernote"), 0);
        QCOMPARE(count("select count(*) from notelinkplace"), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=3 and dbid=?", {key}), 0);
        QCOMPARE(count("select count(*) from doc"), 3);
    }

    // ---- the 列表 entries --------------------------------------------------------

    void listEntriesCutLongTextsNewestFirst()
    {
        // Keys and dates run in different orders on purpose. By date the order is 2, 3, 1, 4, so
        // sorting by key would fail.
        addItem(1, "短", "2", QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
        addItem(2, "一二三四五六七八九十甲", "2", QDateTime(QDate(2024, 1, 3), QTime(8, 0)));
        addItem(3, EncryptHex("旧的"), "", QDateTime(QDate(2024, 1, 2), QTime(8, 0)));
        addItem(4, "一二三四五六七八九十", "2", QDateTime(QDate(2023, 1, 1), QTime(8, 0)));
        const auto entries = InBasketStore(Db()).listEntries(20);
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0].key, qint64(2));
        // A text of eleven characters is cut to ten plus dots, while entry 4 with exactly ten
        // stays whole.
        QCOMPARE(entries[0].caption, QString("一二三四五六七八九十..."));
        QCOMPARE(entries[1].caption, QString("旧的"));
        QCOMPARE(entries[2].caption, QString("短"));
        QCOMPARE(entries[3].caption, QString("一二三四五六七八九十"));
    }

    // ---- hand-off: subject, attachments, reference page ----------------------------

    void subjectIsCutByBytes()
    {
        // Counted in GBK, where 汉 takes two bytes, a limit of 20 stands for 40 bytes and so 20 of
        // these characters. Below, a limit of 2 stands for 4 bytes: "a" uses one and the first 汉
        // two, and the second does not fit in the one left.
        const QString hundred = QString(100, QChar(0x6C49)); // 汉 x 100
        QCOMPARE(GtdHandOff::subject(hundred, 20), QString(20, QChar(0x6C49)));
        QCOMPARE(GtdHandOff::subject("第一行\n第二行", 20), QString("第一行\n第二行"));
        // After a single-byte character the limit falls inside a character: it is dropped.
        QCOMPARE(GtdHandOff::subject(QString("a") + QString(10, QChar(0x6C49)), 2), QString("a") + QChar(0x6C49));
    }

    void handedAttachmentsReachTheirFiles()
    {
        const QString attach = Account().attachDir;
        QTemporaryDir outside;
        const QString linked = writeFile(outside.path() + "/link.txt", "LINK");
        writeFile(attach + "old.txt", "OLD");
        writeFile(attach + "sub/copy.txt", "COPY");
        const qint64 key = 5;
        addItem(key, "带附件");
        // The number after the name is the attachment kind. This test uses -1 for a link to a file
        // elsewhere, 0 for a file in the attachment folder, 1 for content held in the row, and 3
        // for a path below the attachment folder.
        addDoc(3, key, linked, -1);
        // The stored folder does not exist here. Only the file name is used, and old.txt is looked
        // for in the present attachment folder.
        addDoc(3, key, "C:\\older\\old.txt", 0);
        // Two rows share a name but not their content. Each must get a file of its own, or the
        // second would overwrite the first before the receiver reads it.
        addDoc(3, key, "report.txt", 1, "FIRST");
        addDoc(3, key, "report.txt", 1, "SECOND");
        addDoc(3, key, "sub/copy.txt", 3);

        QList<Attachment> docs = GtdHandOff::attachments(key);
        QCOMPARE(docs.size(), 5);
        // The handed-over entries must not count as stored, since they have to become new rows
        // under another owner while the item's rows are deleted.
        for (const Attachment& d : docs) QVERIFY(!d.isStored());
        QCOMPARE(docs[0].filePath, linked);
        QCOMPARE(docs[1].filePath, attach + "old.txt");
        QCOMPARE(docs[1].attachKind, 0);
        QVERIFY(docs[2].filePath != docs[3].filePath);
        QCOMPARE(readFile(docs[2].filePath), QByteArray("FIRST"));
        QCOMPARE(readFile(docs[3].filePath), QByteArray("SECOND"));
        QCOMPARE(docs[4].filePath, attach + "sub/copy.txt");
        // The subfolder travels apart from the path, so the receiver can store the file under the
        // same relative name, sub/copy.txt.
        QCOMPARE(docs[4].targetFolder, QString("sub/"));

        // The receiver stores them under its record; the item's rows go.
        AttachmentStore::storeAll(docs, 42, OwnerTask);
        // Deleting comes after storing, so the attachments already have rows under their new owner
        // when the item's rows go.
        QVERIFY(SharedServices::deleteInBasketItem(key));
        QCOMPARE(count("select count(*) from doc where dbtype=1 and dbid=42"), 5);
        QCOMPARE(count("select count(*) from doc where dbtype=3"), 0);
        const QList<Attachment> stored = AttachmentStore::load(42, OwnerTask);
        QCOMPARE(stored[1].attachKind, 0);
        QVERIFY(QFile::exists(AttachmentStore::fileOf(stored[1])));
        // The contents are read back by docId to show that the two files of one name were not
        // mixed up on the way.
        QCOMPARE(value("select fileblob from doc where id=?", {stored[2].docId}).toByteArray(), QByteArray("FIRST"));
        QCOMPARE(value("select fileblob from doc where id=?", {stored[3].docId}).toByteArray(), QByteArray("SECOND"));
        QCOMPARE(value("select filename from doc where id=?", {stored[4].docId}).toString(), QString("sub/copy.txt"));
        // Deleting the item must not delete this file from the disk, because the receiver's row
        // now refers to it.
        QCOMPARE(readFile(attach + "sub/copy.txt"), QByteArray("COPY"));
    }

    void referencePage()
    {
        const QString page = GtdHandOff::referencePage("a & b\r\n<script>x</script>\n\"q\"", true);
        QVERIFY(page.startsWith("<HTML><HEAD><TITLE>墨舟</TITLE>"));
        QVERIFY(page.contains("text/html; charset=GB2312"));
        QVERIFY(page.contains("Content-Language content=zh-cn"));
        QVERIFY(page.contains("FONT-SIZE: 10pt; FONT-FAMILY: 宋体"));
        // The text is escaped first and its line breaks turned into <br> after that. The other way
        // round the <br> tags would be escaped too and appear as text.
        QVERIFY(page.contains(">a &amp; b<br>&lt;script&gt;x&lt;/script&gt;<br>&quot;q&quot;</P></BODY></HTML>"));
        // A CR LF pair counts as one break, so the two line ends in the text give two tags and not
        // three.
        QCOMPARE(page.count("<br>"), 2);
        QVERIFY(!page.contains("<script>"));
        // The second argument decides whether the page carries the Content-Language line.
        QVERIFY(!GtdHandOff::referencePage("x", false).contains("Content-Language"));

        const QString path = GtdHandOff::writeReferencePage("第一行\n第二行", true);
        QVERIFY(path.endsWith("/tep.htm"));
        // The file is written in GBK, which contains the GB2312 set the page declares, so its
        // bytes must be decoded that way before comparing.
        QVERIFY(Gbk::decode(readFile(path)).contains("第一行<br>第二行"));
    }

    // ---- do it now ---------------------------------------------------------------------

    void doItNowFromCollectorRecordsAFinishedScheduleItem()
    {
        InBasketStore store(Db());
        // Three names are typed: 全部 must be dropped, and the quoted one keeps its blank. That
        // leaves two labels to link.
        InBasketItemSave s = newItem("交房租", "家庭 全部 \"月 末\"");
        s.reminder = QDateTime(QDate(2024, 5, 20), QTime(10, 0));
        const qint64 key = store.save(s).key;
        addDoc(3, key, "a.txt", 1, "A");
        addDoc(3, key, "b.txt", 1, "B");
        // Made after the save, so the in-basket notice checked at the end can only come from the
        // hand-off deleting the item.
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);

        const qint64 id = GtdHandOff::doItNowFromCollector(Db(), key, "家庭 全部 \"月 末\"", true);
        QVERIFY(id > 0);
        QCOMPARE(count("select count(*) from rcmytask"), 1);
        QCOMPARE(value("select rctitle from rcmytask where id=?", {id}).toString(), QString("交房租"));
        QCOMPARE(value("select progress from rcmytask where id=?", {id}).toInt(), 100);
        QCOMPARE(value("select isalarm from rcmytask where id=?", {id}).toInt(), 1);
        QCOMPARE(value("select alarmdate from rcmytask where id=?", {id}).toString(), QString("2024-05-20 10:00:00"));
        // As with in-basket items, the record keeps the label text as typed, 全部 and quotes
        // included; only the link and label tables leave 全部 out.
        QCOMPARE(value("select placenames from rcmytask where id=?", {id}).toString(), QString("家庭 全部 \"月 末\""));
        // The schedule item is spread over two tables: rctable refers to the rcmytask row through
        // groupid, and both must show 100 percent.
        QCOMPARE(count("select count(*) from rctable where groupid=?", {id}), 1);
        QCOMPARE(value("select rwjindw from rctable where groupid=?", {id}).toInt(), 100);
        QCOMPARE(value("select startdate from rctable where groupid=?", {id}).toString(), QString("2024-05-20 09:00:00"));
        QCOMPARE(value("select qvtext1 from rctable where groupid=?", {id}).toString(), QString("家庭 全部 \"月 末\""));
        // With two attachments fjnum is still 1, so it says that there are some and not how many.
        QCOMPARE(value("select fjnum from rctable where groupid=?", {id}).toInt(), 1);
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {id}), 2);
        // The attachments move and are not copied: two rows now stand under type 2 and none is
        // left under type 3.
        QCOMPARE(count("select count(*) from doc where dbtype=3"), 0);
        QCOMPARE(count("select count(*) from usernote"), 0);
        QCOMPARE(count("select count(*) from rctasklinkplace where taskid=?", {id}), 2);
        QCOMPARE(count("select count(*) from rctaskplaces where placesname='全部'"), 0);
        QCOMPARE(count("select count(*) from rctaskplaces where placesname='月 末'"), 1);
        QList<RecordKind> kinds;
        // Only the presence of both kinds is checked; neither the order nor the number of notices
        // is fixed here.
        for (const auto& n : notices) kinds << n.at(0).value<RecordKind>();
        QVERIFY(kinds.contains(RecordKind::ScheduleItem));
        QVERIFY(kinds.contains(RecordKind::InBasket));
    }

    // The hand-off is all or nothing. If one statement fails, both entry points return 0, no
    // half-made task stays in rcmytask, and the item keeps its attachment.
    void doItNowKeepsTheItemWhenItsStatementsFail()
    {
        InBasketStore store(Db());
        const qint64 key = store.save(newItem("交房租")).key;
        addDoc(3, key, "a.txt", 1, "A");
        // Removing a table the hand-off writes to forces the failure. The drop itself is verified,
        // as otherwise the test would start from a false premise.
        QVERIFY(exec("drop table rctable"));
        QCOMPARE(GtdHandOff::doItNowFromCollector(Db(), key, "", false), qint64(0));
        // The same item serves for the second entry point, which works only because the first
        // failure left it untouched.
        QCOMPARE(GtdHandOff::doItNow(Db(), key, "交房租"), qint64(0));
        QCOMPARE(count("select count(*) from usernote"), 1);
        QCOMPARE(count("select count(*) from rcmytask"), 0);
        QCOMPARE(count("select count(*) from doc where dbtype=3"), 1);
        QCOMPARE(count("select count(*) from doc where dbtype=2"), 0);
    }

    void doItNowFromTheInBasketPage()
    {
        addItem(4, "  回邮件 \n");
        addDoc(3, 4, "a.txt", 1, "A");
        const qint64 id = GtdHandOff::doItNow(Db(), 4, "  回邮件 \n");
        QVERIFY(id > 0);
        // The title passed in is trimmed of blanks and line breaks at both ends before it is
        // stored.
        QCOMPARE(value("select rctitle from rcmytask where id=?", {id}).toString(), QString("回邮件"));
        QCOMPARE(value("select startdtime from rcmytask where id=?", {id}).toString(), QString("2024-05-20 09:00:00"));
        QCOMPARE(value("select rwjindw from rctable where groupid=?", {id}).toInt(), 100);
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {id}), 1);
        QCOMPARE(count("select count(*) from usernote"), 0);
    }

    // ---- quote lines ---------------------------------------------------------------------

    void quoteLinesStepThroughTheRows_data()
    {
        QTest::addColumn<qint64>("last");
        QTest::addColumn<int>("random");
        QTest::addColumn<qint64>("shown");
        QTest::newRow("from 0, draw 0") << qint64(0) << 0 << qint64(1);
        // Draws 0 and 1 both give the first row after the last key, and draw 2 gives the second,
        // so a draw is never read as a step of zero.
        QTest::newRow("from 0, draw 1") << qint64(0) << 1 << qint64(1);
        QTest::newRow("from 0, draw 2") << qint64(0) << 2 << qint64(2);
        QTest::newRow("from 1") << qint64(1) << 1 << qint64(2);
        QTest::newRow("from 2: the last row") << qint64(2) << 0 << qint64(3);
        // Nothing shown lies after key 3, so the choice starts over from all rows, where draw 2
        // gives key 2.
        QTest::newRow("after the last: again from the start") << qint64(3) << 2 << qint64(2);
    }
    void quoteLinesStepThroughTheRows()
    {
        QFETCH(qint64, last);
        QFETCH(int, random);
        QFETCH(qint64, shown);
        // The table is emptied first so that only the rows added here take part in the count.
        exec("delete from mz_mrmy");
        for (int k = 1; k <= 3; ++k)
            exec("insert into mz_mrmy (keyid,nodetitle,nodetype) values (?,?,'2')", {k, EncryptHex(QString("名言%1").arg(k))});
        // Nodetype 1 marks a group. Were it counted, the case from 3 would find key 4 instead of
        // starting again.
        exec("insert into mz_mrmy (keyid,nodetitle,nodetype) values (4,?,'1')", {EncryptHex("分组")});
        int asked = -1;
        // The draw is capped at n - 1, since the function handed in must answer with a number from
        // 0 to n - 1. asked keeps the n it was given, and the last check shows it was called with
        // at least one row to choose from.
        const auto line = QuoteLineStore::next(Db(), "mz_mrmy", last, [&](int n) {
            asked = n;
            return qMin(random, n - 1);
        });
        QVERIFY(line);
        QCOMPARE(line->key, shown);
        QCOMPARE(line->text, QString("名言%1").arg(shown));
        QVERIFY(asked >= 1);
    }

    // A draw counts the shown rows and reads the one drawn through the
    // index on (nodetype, keyid): no other row's text is read.
    void quoteLinesReadThroughTheirIndex()
    {
        for (const QString table : {"mz_mrmy", "quillmarchinfo"}) {
            exec("delete from " + table);
            // Every fifth row is a group, so 40 is one and 39 is the last row that may be shown.
            for (int k = 1; k <= 40; ++k)
                exec("insert into " + table + " (keyid,nodetitle,nodetype) values (?,?,?)",
                     {k, EncryptHex(QString("行%1").arg(k)), k % 5 ? "2" : "1"});
            std::optional<QuoteLineStore::Line> line;
            const QStringList run = StatementsRunBy([&] { line = QuoteLineStore::next(Db(), table, 38, [](int n) { return n - 1; }); });
            // After 38 only 39 is shown (40 is a group).
            QVERIFY(line);
            QCOMPARE(line->key, qint64(39));
            QCOMPARE(line->text, QString("行39"));
            // Without this an empty trace would let the loop below pass with no plan checked.
            QVERIFY(!run.isEmpty());
            for (const QString& sql : run) {
                const QString plan = QueryPlanOf(sql).join(" | ");
                QVERIFY2(plan.contains("USING COVERING INDEX ix_" + table + "_shown") ||
                             plan.contains("USING INDEX ix_" + table + "_shown"),
                         qPrintable(sql + "\n" + plan));
                // In SQLite's plan a SCAN walks through all entries and a TEMP B-TREE sorts or
                // groups them aside; either would make the cost grow with the table.
                QVERIFY2(!plan.contains("SCAN") && !plan.contains("TEMP B-TREE"), qPrintable(sql + "\n" + plan));
            }
        }
    }

    void aSingleQuoteRowIsAlwaysShown()
    {
        exec("delete from quillmarchinfo");
        exec("insert into quillmarchinfo (keyid,nodetitle,nodetype) values (9,?,'2')", {EncryptHex("唯一")});
        // From 0 the row lies ahead; from 9 and 20 nothing does, so the search has to start over
        // and find the same row, even when it was the one shown last.
        for (qint64 last : {0, 9, 20}) {
            const auto line = QuoteLineStore::next(Db(), "quillmarchinfo", last, {});
            QVERIFY(line);
            QCOMPARE(line->key, qint64(9));
        }
        exec("delete from quillmarchinfo");
        // An empty table gives no line, so callers must test the result before using it.
        QVERIFY(!QuoteLineStore::next(Db(), "quillmarchinfo", 0, {}));
    }

    // The in-basket page's lists (all, by label, by keyword) come newest
    // first, the higher key first among equal times, for every shape a
    // creation time takes, exactly as "order by createdate desc, keyid desc".
    void pageListsAreNewestFirstInEveryShape()
    {
        // In SQLite's text order, descending, "junk" comes first, then the form with T, as T sorts
        // after a blank, then 08:00:01, the two equal times, 08:00 and the bare date. Null sorts
        // below all text and comes last.
        const QVariantList created = {QStringLiteral("2024-05-01 08:00:00"), QStringLiteral("2024-05-01 08:00:00"),
                                      QVariant(), QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01T09:00:00"),
                                      QStringLiteral(""), QStringLiteral("2023-12-31 23:59:59"), QStringLiteral("junk"),
                                      QStringLiteral("2024-05-01 08:00:01"), QStringLiteral("2024-05-01 08:00")};
        qint64 key = 100;
        for (const QVariant& c : created) {
            // Keys fall from 93 to 30 as rows are added, so key order and insertion order oppose
            // each other. For the two equal times 93 must come before 86, which a tie broken by
            // latest insertion would get wrong.
            key -= 7;
            // Every title contains 记下 and every row gets the label 工作, so the three lists must
            // each return all ten rows.
            exec("insert into usernote (keyid,nodetitle,nodetype,isjm,createdate,gqwtx) values (?,'想法 记下','2','2',?,0)",
                 {key, c});
            exec("insert into notelinkplace (noteid,placename) values (?,'工作')", {key});
        }
        exec("insert into noteplaces (placesname,indexnum) values ('工作',0)");
        // The database's own sort supplies the expected order, so the test does not repeat the
        // rules for odd values by hand.
        QList<qint64> expected;
        {
            SqlQuery q(&Db());
            QVERIFY(RunSql(q, QStringLiteral("select keyid from usernote order by createdate desc, keyid desc")));
            for (; !q.eof(); q.next()) expected << q.value(0).toLongLong();
        }
        auto keys = [](const QVector<InBasketRow>& rows) {
            QList<qint64> out;
            for (const InBasketRow& r : rows) out << r.keyId;
            return out;
        };
        const InBasketListReader reader(Db());
        QCOMPARE(keys(reader.all()), expected);
        QCOMPARE(keys(reader.withLabel(QStringLiteral("工作"))), expected);
        QCOMPARE(keys(reader.containing(QStringLiteral("记下"))), expected);
    }
    // The label filter menu: each label in its order with the links of
    // items that still exist, a label without any left out, counted in one
    // statement that passes over the links once (each link's item found in
    // the keys' index), never once per label.
    void labelMenuCountsEveryLabelInOnePass()
    {
        for (qint64 key : {1, 2, 3}) addItem(key, QString("想法%1").arg(key));
        // By indexnum the order is 空, 工作, 家庭, 旧, which differs from the order of insertion.
        exec("insert into noteplaces (placesname,indexnum) values ('家庭',2),('工作',1),('空',0),('旧',3)");
        // Item 9 does not exist and 未列出 is no row of noteplaces, so links to either must not show
        // up in the menu.
        exec("insert into notelinkplace (noteid,placename) values (1,'工作'),(2,'工作'),(3,'家庭'),"
             "(9,'工作'),(9,'旧'),(2,'家庭'),(3,'未列出')");
        QVector<InBasketListReader::LabelCount> menu;
        const QStringList run = StatementsRunBy([&menu] { menu = InBasketListReader(Db()).labelMenu(); });
        QStringList shown;
        for (const auto& l : menu) shown << QString("%1(%2)").arg(l.name).arg(l.count);
        // 工作 counts items 1 and 2 but not 9, and 家庭 counts 3 and 2. 空 has no link and 旧 only one
        // to the missing item, so both are left out.
        QCOMPARE(shown, QStringList({"工作(2)", "家庭(2)"}));
        QCOMPARE(run.size(), 1);
        const QString plan = QueryPlanOf(run.first()).join(" | ");
        // These checks match the wording of SQLite's query plan, which can change between its
        // releases; a failure may then mean new wording and not a slower query.
        QVERIFY2(plan.contains("USING INDEX ix_usernote_keyid FOR IN-OPERATOR"), qPrintable(plan));
        QVERIFY2(!plan.contains("CORRELATED"), qPrintable(plan));
        QVERIFY2(plan.count("SCAN TABLE notelinkplace") == 1, qPrintable(plan));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it; without it the meta-object would be missing at link time.
QM_TEST_MAIN(TestInBasketStore)
#include "tst_inbasketstore.moc"
