// The memo rules without windows: the save (subject, reminder columns,
// labels with freed links reused, the fired mark), deletion, the done
// conversion into the schedule and the reference page.
#include "support/FixedClock.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/Attachments.h"
#include "core/ProgramSettings.h"
#include "core/DataModule.h"
#include "platform/RunSql.h"
#include "records/MemoStore.h"
#include "records/Records.h"

namespace {

// Reports the SQL text when a statement fails. QVERIFY2 returns from this helper alone, so the
// calling test runs on to its next line, though it is already marked as failed.
void exec(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    QVERIFY2(RunSql(q, sql, params), qPrintable(sql));
}

QVariant value(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params) && !q.isEmpty() ? q.value(0) : QVariant(QStringLiteral("<none>"));
}

int number(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toInt(); }

// A memo with the fewest fields set; the rest keep the defaults of MemoSave. The text is filled in
// unless given, as a memo with neither subject nor text isn't saved.
MemoSave memo(const QString& subject, const QString& text = QStringLiteral("正文"))
{
    MemoSave m;
    m.subject = subject;
    m.text = text;
    return m;
}

} // namespace

class TestMemoStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestHome::reset(); }

    void subjectFromText_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("typed subject, trimmed") << "  会议  " << "正文" << "会议";
        // The limit of 10 is counted as 20 bytes, two for each Chinese character. After the
        // leading blanks are dropped, 十 ends at byte 20 and 壹贰 is left off.
        QTest::newRow("20 bytes of Chinese") << "" << "  一二三四五六七八九十壹贰" << "一二三四五六七八九十";
        // The letter takes 1 byte and nine Chinese characters take 18, which makes 19. 十 would end
        // at byte 21, so it is left out whole instead of being split. The subject of one blank
        // counts as none.
        QTest::newRow("no half character") << " " << "a一二三四五六七八九十" << "a一二三四五六七八九";
        QTest::newRow("short text") << "" << "喝水" << "喝水";
    }
    void subjectFromText()
    {
        QFETCH(QString, subject);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        Settings().subjectLength = 10;
        TestAccount acc("subject");
        const MemoSaveResult r = MemoStore(Db()).saveNote(memo(subject, text));
        QCOMPARE(r.outcome, MemoSaveResult::Saved);
        // The subject is worked out during the save and handed back in the result, so a caller can
        // show it without reading the row again. Both have to agree.
        QCOMPARE(r.subject, stored);
        QCOMPARE(value("select nodetitle from newnote where keyid=?", {r.key}).toString(), stored);
    }

    // Each reminder field goes to its own column, whether or not its switch is on.
    void savesReminderColumns()
    {
        FixedClock clock(QDateTime(QDate(2025, 5, 6), QTime(9, 15, 30)));
        TestAccount acc("reminder");
        MemoSave m = memo("a");
        // An untouched MemoSave already carries the window from 8 to 18 o'clock; windowText turns
        // a time into the form with seconds in which stime and etime are stored.
        QCOMPARE(MemoStore::windowText(m.windowStart), QString("08:00:00"));  // what a new editor holds
        QCOMPARE(MemoStore::windowText(m.windowEnd), QString("18:00:00"));
        m.interval = true;
        m.windowStart = QTime(7, 5);
        m.windowEnd = QTime(21, 40);
        // The minutes come as text from an input box; the blanks around the number must not turn
        // it into 0.
        m.minutesText = " 30 ";
        // The single reminder is off, but its date is still expected in txtime below, so the user
        // finds it again when switching it back on.
        m.once = false;
        m.onceAt = QDateTime(QDate(2025, 5, 7), QTime(10, 0));
        m.soundFile = "/s/a.wav";
        m.labels = "全部";
        const MemoSaveResult r = MemoStore(Db()).saveNote(m);
        QCOMPARE(r.outcome, MemoSaveResult::Saved);
        QCOMPARE(value("select stime from newnote where keyid=?", {r.key}).toString(), QString("07:05:00"));
        QCOMPARE(value("select etime from newnote where keyid=?", {r.key}).toString(), QString("21:40:00"));
        QCOMPARE(number("select jgfz from newnote where keyid=?", {r.key}), 30);
        QCOMPARE(number("select istimetx from newnote where keyid=?", {r.key}), 1);
        QCOMPARE(number("select nodetype from newnote where keyid=?", {r.key}), 2);
        // The save leaves the next reminder time null rather than working it out.
        QCOMPARE(number("select nexttxtime is null from newnote where keyid=?", {r.key}), 1);
        QCOMPARE(value("select txtime from newnote where keyid=?", {r.key}).toString(), QString("2025-05-07 10:00:00"));
        // The creation time comes from the program's clock, which FixedClock holds at 09:15:30, so
        // it can be compared to the second.
        QCOMPARE(value("select createdate from newnote where keyid=?", {r.key}).toString(), QString("2025-05-06 09:15:30"));
        QCOMPARE(number("select count(*) from newnoteplaces"), 0);  // "全部" is never a label
    }

    void intervalBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("blank") << "" << 0;
        QTest::newRow("below 0") << "-15" << 0;
        QTest::newRow("number") << "45" << 45;
    }
    // Text that isn't a number and numbers below 0 both become 0, so the column gets a usable
    // value whatever was typed.
    void intervalBox()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        QCOMPARE(MemoStore::minutesOf(text), minutes);
    }

    // Follows the rows of newnoteplaces. A label taken off a memo keeps its row with id -1, and
    // the next memo that uses the name takes that row over, so the table grows just for names
    // without a free row.
    void labelsReuseFreedLinks()
    {
        TestAccount acc("labels");
        MemoStore store(Db());
        MemoSave m = memo("a");
        m.labels = "a b";
        const qint64 key = store.saveNote(m).key;
        QCOMPARE(number("select count(*) from newnoteplaces where id=?", {key}), 2);

        // With the key of the first save set, the following saves change that memo instead of
        // adding another.
        m.key = key;
        m.labels = "a";
        QCOMPARE(store.saveNote(m).outcome, MemoSaveResult::Saved);
        QCOMPARE(number("select count(*) from newnoteplaces where id=? and placesname='a'", {key}), 1);
        QCOMPARE(number("select count(*) from newnoteplaces where id=-1 and placesname='b'"), 1);
        QCOMPARE(number("select count(*) from newnoteplaces"), 2);  // b stays a label, ready for reuse

        // Another memo takes the freed row of b instead of a new one.
        MemoSave other = memo("o");
        other.labels = "b";
        const qint64 second = store.saveNote(other).key;
        // Still two rows: a belongs to the first memo and b has moved from -1 to the second.
        QCOMPARE(number("select count(*) from newnoteplaces"), 2);
        QCOMPARE(number("select count(*) from newnoteplaces where id=? and placesname='b'", {second}), 1);

        // A cleared box frees the memo's links.
        m.labels = "";
        store.saveNote(m);
        QCOMPARE(number("select count(*) from newnoteplaces where id=?", {key}), 0);
        QCOMPARE(number("select count(*) from newnoteplaces where id=-1 and placesname='a'"), 1);
        QCOMPARE(store.load(key)->labels, QString());

        // A name with a blank reads back as one name.
        m.labels = "\"生 活\" a";
        store.saveNote(m);
        QCOMPARE(store.load(key)->labels, QString("a \"生 活\" "));  // storage order: a took its freed row
    }

    // gqwtx is set by hand to stand for a reminder that has fired. A save that changes just the
    // subject must keep the mark, or the old reminder would fire again; a save with
    // reminderChanged clears it, so the new time can fire.
    void firedMarkFollowsTheReminder()
    {
        TestAccount acc("fired");
        MemoStore store(Db());
        const qint64 key = store.saveNote(memo("a")).key;
        exec("update newnote set gqwtx=1 where keyid=?", {key});
        MemoSave m = memo("b");
        m.key = key;
        store.saveNote(m);
        QCOMPARE(number("select gqwtx from newnote where keyid=?", {key}), 1);
        m.reminderChanged = true;
        store.saveNote(m);
        QCOMPARE(number("select gqwtx from newnote where keyid=?", {key}), 0);
    }

    void blankAndMissing()
    {
        TestAccount acc("blank");
        MemoStore store(Db());
        // Blanks alone count as empty in both fields. The outcome is Blank and no row is written.
        QCOMPARE(store.saveNote(memo(" ", "  ")).outcome, MemoSaveResult::Blank);
        QCOMPARE(number("select count(*) from newnote"), 0);
        MemoSave m = memo("gone");
        // No row has the key 77, as if the memo had been deleted while its window was open. With
        // noRecreate the save reports Missing and writes nothing; without it the same memo is
        // inserted as a new row.
        m.key = 77;
        m.noRecreate = true;
        QCOMPARE(store.saveNote(m).outcome, MemoSaveResult::Missing);
        QCOMPARE(number("select count(*) from newnote"), 0);
        m.noRecreate = false;
        // The place in the tree is written as given: parent 5, and a level one below the parent's,
        // 2 + 1 = 3. The store doesn't look the parent up, as no row 5 exists here.
        m.placed = true;
        m.parentKey = 5;
        m.parentLevel = 2;
        const MemoSaveResult r = store.saveNote(m);
        QVERIFY(r.inserted);
        QCOMPARE(number("select nodeparentkey from newnote where keyid=?", {r.key}), 5);
        QCOMPARE(number("select nodelevel from newnote where keyid=?", {r.key}), 3);
    }

    // Builds a group, a group inside it and a memo inside that, with keep outside. Deleting the
    // outer group must reach the memo two levels down along with its attachment row, and leave
    // keep alone.
    void deleteTakesTheSubtree()
    {
        TestAccount acc("delete");
        MemoStore store(Db());
        const qint64 group = store.newGroup(0, 0, 1, "组");
        const qint64 inner = store.newGroup(group, 1, 1, "内");
        MemoSave m = memo("x");
        m.placed = true;
        m.parentKey = inner;
        m.parentLevel = 2;
        m.labels = "工作";
        const qint64 key = store.saveNote(m).key;
        exec("insert into doc (dbtype,dbid,filename,filesize) values (4,?,'/a.txt','-1')", {key});
        const qint64 keep = store.saveNote(memo("keep")).key;
        QVERIFY(store.deleteNote(group));
        QCOMPARE(number("select count(*) from newnote"), 1);
        QCOMPARE(number("select keyid from newnote"), int(keep));
        QCOMPARE(number("select count(*) from doc where dbtype=4"), 0);
        // Deletion sets the label's id to 0, unlike taking a label off a memo, which sets -1. The
        // name 工作 remains in the table either way.
        QCOMPARE(number("select count(*) from newnoteplaces where id=0 and placesname='工作'"), 1);
    }

    void doneGoesToTheSchedule()
    {
        FixedClock clock(QDateTime(QDate(2025, 5, 6), QTime(9, 0)));
        TestAccount acc("done");
        MemoStore store(Db());
        MemoSave m = memo("任务", "做完了");
        const qint64 key = store.saveNote(m).key;
        // Two attachments, one with an absolute path and one with a relative path, so the change
        // of owner is checked for more than a single row. The key is bound twice, once for each
        // row.
        exec("insert into doc (dbtype,dbid,filename,filesize,filedatetime) values (4,?,'/a.txt','-1','2025-01-01 00:00:00'),"
             "(4,?,'b/c.txt','3','2025-01-02 00:00:00')",
             {key, key});

        // A title isn't enough here: with blank text the conversion returns 0 and writes nothing.
        // This is stricter than saveNote, which accepts a subject with no text.
        MemoStore::DoneInput blank;
        blank.key = key;
        blank.title = "t";
        blank.text = "  ";
        QCOMPARE(store.recordAsDone(blank), 0);
        QCOMPARE(number("select count(*) from rcmytask"), 0);

        MemoStore::DoneInput in;
        in.key = key;
        in.title = "任务";
        in.text = "做完了";
        // The blank at the end is how label text reads back from the store; the link row must hold
        // 工作 without it.
        in.labels = "工作 ";
        // The returned id is the row in rcmytask. The rctable row refers to it as groupid, the
        // attachments as dbid and the label link as taskid, so the checks below follow that one
        // number.
        const qint64 series = store.recordAsDone(in);
        QVERIFY(series > 0);
        QCOMPARE(number("select count(*) from rcmytask"), 1);
        QCOMPARE(number("select progress from rcmytask where id=?", {series}), 100);
        QCOMPARE(value("select remarck from rcmytask where id=?", {series}).toString(), QString("做完了"));
        QCOMPARE(number("select count(*) from rctable where groupid=?", {series}), 1);
        QCOMPARE(number("select rwjindw from rctable where groupid=?", {series}), 100);
        QCOMPARE(number("select count(*) from doc where dbtype=2 and dbid=?", {series}), 2);
        QCOMPARE(number("select count(*) from doc where dbtype=4"), 0);
        QCOMPARE(number("select count(*) from newnote"), 0);
        QCOMPARE(number("select count(*) from rctasklinkplace where taskid=? and placename='工作'", {series}), 1);
    }

    void referencePage()
    {
        // The text mixes both kinds of line end, and each becomes a single <br>. Markup typed by
        // the user is escaped and shows as plain characters.
        const QString page = Records::WrapMemoHtml("第一行\r\n<b>第二行</b>\n三");
        QVERIFY(page.contains("text/html; charset=GB2312"));
        QVERIFY(page.contains("第一行<br>&lt;b&gt;第二行&lt;/b&gt;<br>三"));
        // The page's own <br> doesn't match this search, since an r follows the b, so a hit could
        // come just from a tag that wasn't escaped.
        QVERIFY(!page.contains("<b>"));
        QVERIFY(page.contains("zh-cn"));
    }
};

QM_TEST_MAIN(TestMemoStore)
#include "tst_memostore.moc"
