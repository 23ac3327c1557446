// Reminder polling: which rows fire when, that they fire once, what the
// pop-up gets, and that the statements read the pending-reminder indexes.
#include "support/FixedClock.h"
#include "support/StatementTrace.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/ReminderPoller.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"

#include <algorithm>
#include <sqlite3.h>

namespace {

// The timestamps in the tests are written out as text for 2024-05-06, so this date and those
// literals have to change together.
const QDate Day(2024, 5, 6);

// Takes the time with its seconds: text in another form gives an invalid QTime, and QDateTime then
// falls back to midnight of Day instead of reporting anything.
QDateTime at(const QString& hhmmss) { return QDateTime(Day, QTime::fromString(hhmmss, QStringLiteral("HH:mm:ss"))); }

// Records what the polls hand over, in list order (top first).
class FakeSink : public ReminderSink {
public:
    QVector<ReminderEntry> list;
    QString sound;
    QString caption;
    int plays = 0;
    int shows = 0;
    void addReminder(const ReminderEntry& e, bool atTop) override
    {
        // Entries added at the top end up in reverse order of arrival: A, B, C handed over in turn
        // read C, B, A. The lists of captions expected further down are written that way round.
        // Only the contact-date check is expected to append.
        if (atTop) list.prepend(e);
        else list.append(e);
        // An entry without a sound leaves the sound of an earlier one in place, so after a pass
        // this holds the last non-empty sound.
        if (!e.sound.isEmpty()) sound = e.sound;
    }
    int reminderCount() const override { return int(list.size()); }
    void playReminderSound() override { ++plays; }
    void showReminders() override { ++shows; }
    void setReminderCaption(const QString& c) override { caption = c; }
};

// Returns whether the statement ran. Inserts that only prepare rows mostly drop the result; calls
// whose failure would make the test meaningless, such as creating a trigger or dropping a table,
// are wrapped in QVERIFY.
bool exec(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params);
}

// Gives the first column of the first row, or an invalid QVariant when the statement fails or
// finds nothing. toInt() turns that into 0, so a comparison with 1 also proves that the row
// exists, while one with 0 does not.
QVariant value(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params) && !q.eof() ? q.value(0) : QVariant();
}

// The parameter task goes into groupid, and that is the id the pop-up entry carries. The returned
// key of the new row is a different number and serves to read gqwtx back afterwards.
qint64 addTaskReminder(const QString& title, const QString& due, int progress = 0, int fired = 0,
                       qint64 task = 7, const QString& sound = {})
{
    exec("insert into rwtable (rctitle,alarmdate,rwjindw,gqwtx,groupid,soundfile,isalarm) values (?,?,?,?,?,?,1)",
         {title, due, progress, fired, task, sound});
    return Db().lastInsertId();
}

// The lead of an advance reminder is amount times unit in seconds: 15 and 60 give 900 s, so a
// start at 10:00 is due at 09:45. With advance false the row goes by due. Rows start unfired, in
// group 42.
qint64 addOccurrence(const QString& title, const QString& due, const QString& start, bool advance, int amount,
                     int unit, const QString& sound = {}, int progress = 0, bool alarm = true)
{
    // gqwtx and groupid are literals in the middle of the column list, so the nine bound values
    // skip them. Adding a column means keeping both lists in the same order.
    exec("insert into rctable (rctitle,alarmdate,startdate,isalarm,gqwtx,myfield1,myfield2,myfield3,groupid,"
         "soundfile,rwjindw) values (?,?,?,?,0,?,?,?,42,?,?)",
         {title, due, start, alarm ? 1 : 0, advance ? 1 : 0, amount, unit, sound, progress});
    return Db().lastInsertId();
}

// One helper for both sorts of memo: interval sets istimetx and clears istx, otherwise the
// reverse. A one-time memo goes by due; an interval memo goes by start, end and every, and its
// callers pass a null QVariant for due.
qint64 addMemo(const QString& title, const QVariant& due, int fired, bool interval = false, const QString& start = {},
               const QString& end = {}, int every = 0)
{
    exec("insert into newnote (nodetitle,nodetype,istx,txtime,gqwtx,istimetx,stime,etime,jgfz,soundfile) "
         "values (?,2,?,?,?,?,?,?,?,'memo.wav')",
         {title, interval ? 0 : 1, due, fired, interval ? 1 : 0, start, end, every});
    return Db().lastInsertId();
}

ReminderEntry entry(const QString& caption)
{
    ReminderEntry e;
    e.caption = caption;
    return e;
}

QStringList captions(const FakeSink& sink)
{
    QStringList out;
    for (const ReminderEntry& e : sink.list) out << e.caption;
    return out;
}

} // namespace

class TestReminderPoll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before each test function and again before each data row, so the reset
    // also comes between two rows of the same table.
    void init() { TestHome::reset(); }

    // A task reminder fires at the first poll at or after its minute, with
    // its stored time, and never again; done tasks and fired rows never fire.
    void taskReminder_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("fired");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("fires");
        QTest::newRow("minute before") << "2024-05-06 08:30:00" << 0 << 0 << "08:29:59" << false;
        QTest::newRow("its minute") << "2024-05-06 08:30:00" << 0 << 0 << "08:30:00" << true;
        // The poll comes 40 seconds before the stored second and still fires, because due time and
        // clock are compared by minute: both are 08:30.
        QTest::newRow("seconds within the minute") << "2024-05-06 08:30:45" << 0 << 0 << "08:30:05" << true;
        QTest::newRow("missed earlier") << "2024-05-06 08:30:00" << 0 << 0 << "11:02:00" << true;
        QTest::newRow("stored without seconds") << "2024-05-06 08:30" << 0 << 0 << "08:30:00" << true;
        QTest::newRow("task done") << "2024-05-06 08:30:00" << 100 << 0 << "09:00:00" << false;
        QTest::newRow("already fired") << "2024-05-06 08:30:00" << 0 << 1 << "09:00:00" << false;
        // An empty alarmdate sorts before any real time as text, so a bare "not later than now"
        // would match it. The row has to be left out on its own account.
        QTest::newRow("no date") << "" << 0 << 0 << "09:00:00" << false;
    }
    void taskReminder()
    {
        QFETCH(QString, due);
        QFETCH(int, progress);
        QFETCH(int, fired);
        QFETCH(QString, now);
        QFETCH(bool, fires);
        TestAccount acc;
        FixedClock clock(at(now));
        const qint64 id = addTaskReminder("交报告", due, progress, fired, 7, "ring.wav");
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        QCOMPARE(poller.pollReminders(), fires ? 1 : 0);
        QCOMPARE(sink.list.size(), fires ? 1 : 0);
        // The caption is set even when nothing fires, so a pass without results still writes a
        // count of 0. Sound and window, in contrast, are asked for only when something fired.
        QCOMPARE(sink.caption, fires ? QStringLiteral("1 个提醒") : QStringLiteral("0 个提醒"));
        QCOMPARE(sink.plays, fires ? 1 : 0);
        QCOMPARE(sink.shows, fires ? 1 : 0);
        if (!fires) return;
        const ReminderEntry& e = sink.list.first();
        QCOMPARE(e.caption, QStringLiteral("交报告"));
        // The time is handed over as it is stored, not reformatted: the row stored as "2024-05-06
        // 08:30" must show without seconds.
        QCOMPARE(e.timeText, due);
        QCOMPARE(e.image, 0);
        // This is the groupid given to the row, not the row's own key, which is in id.
        QCOMPARE(e.record.id, QStringLiteral("7"));
        QCOMPARE(e.record.kind, int(ItemRecordTask));
        QCOMPARE(e.sound, QStringLiteral("ring.wav"));
        QCOMPARE(value("select gqwtx from rwtable where id=?", {id}).toInt(), 1);
        // 15 seconds later is the next tick, mostly within the same minute; a day later the row is
        // long overdue. Neither may bring it back, since the first poll has set gqwtx.
        clock.advance(15);
        QCOMPARE(poller.pollReminders(), 0);
        clock.advance(24 * 3600);
        QCOMPARE(poller.pollReminders(), 0);
        QCOMPARE(sink.list.size(), 1);
    }

    // Schedule occurrences: at alarmdate, or myfield2 x myfield3 seconds
    // before the start whatever alarmdate says.
    void scheduleReminder_data()
    {
        QTest::addColumn<bool>("advance");
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("fires");
        QTest::addColumn<QString>("shown"); // the moment the row shows: when it was due
        // start 10:00, alarmdate 07:00
        QTest::newRow("at alarmdate") << false << 0 << 0 << true << "07:00:00" << true << "2024-05-06 07:00:00";
        QTest::newRow("before alarmdate") << false << 0 << 0 << true << "06:59:59" << false << "";
        QTest::newRow("no reminder") << false << 0 << 0 << false << "09:50:00" << false << "";
        // 10:00:00 less 15 x 60 s is 09:45:00, so this poll is one second too early and the next
        // row's is exactly on time.
        QTest::newRow("15 min ahead, 09:44") << true << 15 << 60 << true << "09:44:59" << false << "";
        QTest::newRow("15 min ahead, 09:45") << true << 15 << 60 << true << "09:45:00" << true << "2024-05-06 09:45:00";
        // alarmdate 07:00 has passed by 07:30, which would fire a plain reminder. With advance
        // set, only the 09:45 worked out from the start counts.
        QTest::newRow("15 min ahead ignores alarmdate") << true << 15 << 60 << true << "07:30:00" << false << "";
        QTest::newRow("2 hours ahead") << true << 2 << 3600 << true << "08:00:00" << true << "2024-05-06 08:00:00";
        // 10:00 less 86400 s falls on 5 May at 10:00, so the reminder is already overdue at
        // midnight. The entry shows that due moment, not the time of the poll that found it.
        QTest::newRow("1 day ahead: fired since the day before")
            << true << 1 << 86400 << true << "00:00:00" << true << "2024-05-05 10:00:00";
        // With a unit of 0 the lead is 15 x 0 = 0 seconds, which makes the start itself the due
        // moment, whatever the amount.
        QTest::newRow("no unit: at the start") << true << 15 << 0 << true << "10:00:00" << true << "2024-05-06 10:00:00";
        QTest::newRow("no unit: not before") << true << 15 << 0 << true << "09:59:00" << false << "";
    }
    void scheduleReminder()
    {
        QFETCH(bool, advance);
        QFETCH(int, amount);
        QFETCH(int, unit);
        QFETCH(bool, alarm);
        QFETCH(QString, now);
        QFETCH(bool, fires);
        QFETCH(QString, shown);
        TestAccount acc;
        FixedClock clock(at(now));
        const qint64 id = addOccurrence("周会", "2024-05-06 07:00:00", "2024-05-06 10:00:00", advance, amount, unit,
                                        "s.wav", 30, alarm);
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        QCOMPARE(poller.pollReminders(), fires ? 1 : 0);
        if (!fires) return;
        const ReminderEntry& e = sink.list.first();
        QCOMPARE(e.timeText, shown);
        QCOMPARE(e.image, 1);
        // An occurrence is identified by its own key, with the group kept separately in groupId. A
        // task reminder puts the group into id instead, so the two kinds can't be read the same
        // way.
        QCOMPARE(e.record.id, QString::number(id));
        QCOMPARE(e.record.groupId, QStringLiteral("42"));
        QCOMPARE(e.record.progress, 30);
        QCOMPARE(e.record.kind, int(ItemRecordSchedule));
        clock.advance(60);
        QCOMPARE(poller.pollReminders(), 0);
    }

    // Advance reminders of different leads: the longest lead decides how far
    // ahead the poll looks, every row fires at its own moment.
    void advanceLeadsOfDifferentLengths()
    {
        TestAccount acc;
        // Start on 7 May at 10:00 less 86400 s gives 6 May at 10:00. This is the longest lead of
        // the four, so the poll has to look at least a day ahead to find the row at all.
        addOccurrence("明天的会", "", "2024-05-07 10:00:00", true, 1, 86400);
        addOccurrence("今天的会", "", "2024-05-06 10:00:00", true, 15, 60);
        // Due two minutes before its start, on 8 May at 09:58. It lies outside the two hours
        // polled here and must be missing from the result, although a longer lead exists in the
        // table.
        addOccurrence("后天的会", "", "2024-05-08 10:00:00", true, 2, 60);
        // A negative amount puts the reminder after the start: 08:00 plus 30 x 60 s is 08:30. A
        // search that took the start as the latest possible due time would lose it.
        addOccurrence("之后提醒", "", "2024-05-06 08:00:00", true, -30, 60);
        FixedClock clock(at("08:29:00"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        QStringList firedAt;
        // 480 ticks of 15 seconds cover two hours, from 08:29:00 to 10:28:45, which takes in the
        // due times 08:30, 09:45 and 10:00.
        for (int tick = 0; tick < 4 * 120; ++tick) {
            // The list is not cleared between ticks, but new entries go on top, so the first one
            // is what this tick added. A row firing twice would show up as an extra entry in
            // firedAt.
            if (poller.pollReminders() > 0) firedAt << Clock::now().toString("HH:mm") + " " + sink.list.first().caption;
            clock.advance(15);
        }
        QCOMPARE(firedAt, (QStringList{"08:30 之后提醒", "09:45 今天的会", "10:00 明天的会"}));
    }

    // Contact reminders fire only within their own minute.
    void contactReminderOnlyInItsMinute()
    {
        TestAccount acc;
        {
            IniFile ini(ConfigIniPath());
            // The path is stored with blanks around it and expected back without them, so the
            // setting is trimmed when it is read.
            ini.writeString("USERSET", "vidfilename", " /snd/contact.wav ");
        }
        exec("insert into usertable (title,alarmtime,groupid,gqwtx) values ('回电话','2024-05-06 08:30:00',5,0)");
        exec("insert into usertable (title,alarmtime,groupid,gqwtx) values ('约饭','2024-05-06 08:31:00',6,0)");
        // At 08:31:20 the first contact is a minute past and the second is within its minute. A
        // task reminder in the first one's place would still fire; contacts aren't caught up on.
        FixedClock clock(at("08:31:20"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        QCOMPARE(poller.pollReminders(), 1);
        QCOMPARE(captions(sink), QStringList{"约饭"});
        QCOMPARE(sink.list.first().record.id, QStringLiteral("6"));
        QCOMPARE(sink.list.first().record.kind, int(ItemRecordContact));
        QCOMPARE(sink.list.first().image, 2);
        QCOMPARE(sink.sound, QStringLiteral("/snd/contact.wav"));
        // The passed one stays unfired and never comes back.
        QCOMPARE(value("select gqwtx from usertable where groupid=5").toInt(), 0);
        clock.advance(3600);
        QCOMPARE(poller.pollReminders(), 0);
        // The sound is looked up at the time of the call: once the key is deleted below, the same
        // function returns the default file under the program's folder.
        QCOMPARE(ContactReminderSound(), QStringLiteral("/snd/contact.wav"));
        {
            IniFile ini(ConfigIniPath());
            ini.deleteKey("USERSET", "vidfilename");
        }
        QCOMPARE(ContactReminderSound(), AppDir() + "res/sound/DefaultAlarm.wav");
    }

    // In-basket items behave like tasks, not like contacts: due at their time, marked, and not
    // repeated. The entry's id is the item's keyid. Of the three rows only the first is due; the
    // others cover a missing time and a later day.
    void inbasketReminder()
    {
        TestAccount acc;
        exec("insert into usernote (keyid,nodetitle,txtime,gqwtx,soundfile) values (11,'买票','2024-05-06 08:00:00',0,'t.wav')");
        // In SQL a comparison with null is not true, so an item without a time isn't matched by
        // any "due by now" condition.
        exec("insert into usernote (keyid,nodetitle,txtime,gqwtx) values (12,'无时间',null,0)");
        exec("insert into usernote (keyid,nodetitle,txtime,gqwtx) values (13,'明天','2024-05-07 08:00:00',0)");
        FixedClock clock(at("08:00:30"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        QCOMPARE(poller.pollReminders(), 1);
        QCOMPARE(sink.list.first().record.id, QStringLiteral("11"));
        QCOMPARE(sink.list.first().record.kind, int(ItemRecordInBasket));
        QCOMPARE(sink.list.first().image, 4);
        // The clock has not moved, so the item is still due by its time; only its having fired
        // keeps it out.
        QCOMPARE(poller.pollReminders(), 0);
    }

    // Two rows in one tick: the later-fetched one is on top, the sound is the
    // last non-empty one, the caption counts the list.
    void severalInOneTick()
    {
        TestAccount acc;
        addOccurrence("早", "2024-05-06 08:00:00", "2024-05-06 09:00:00", false, 0, 0, "first.wav");
        addOccurrence("晚", "2024-05-06 08:05:00", "2024-05-06 09:00:00", false, 0, 0, "");
        // Inserted last, yet expected at the bottom: tasks are handed over before occurrences, and
        // what comes later goes on top. Its sound is replaced by first.wav, which then stays
        // because the entry after it has none.
        addTaskReminder("更早", "2024-05-06 07:00:00", 0, 0, 3, "task.wav");
        FixedClock clock(at("08:10:00"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        QCOMPARE(poller.pollReminders(), 3);
        QCOMPARE(captions(sink), (QStringList{"晚", "早", "更早"}));
        QCOMPARE(sink.sound, QStringLiteral("first.wav"));
        QCOMPARE(sink.caption, QStringLiteral("3 个提醒"));
        // Three entries in one pass make one sound, not three.
        QCOMPARE(sink.plays, 1);
    }

    // With no account open neither poll asks for the pop-up.
    void noAccountNoPopup()
    {
        TestAccount acc;
        addTaskReminder("x", "2024-05-06 08:00:00");
        FixedClock clock(at("09:00:00"));
        // This database is never opened. It is given to the poller as its second argument, in
        // place of the one it uses by default, while the account of the test stays open and holds
        // a row that is due.
        Database closed;
        // Counts how often the poller asks for its sink. The sink is fetched through a function so
        // that it is obtained only when needed, and here it must not be needed.
        int asked = 0;
        FakeSink sink;
        ReminderPoller poller([&] { ++asked; return &sink; }, [&] { return &closed; });
        QCOMPARE(poller.pollReminders(), 0);
        QCOMPARE(poller.pollMemos(), 0);
        QCOMPARE(asked, 0);
        QVERIFY(sink.caption.isEmpty());
        // A pass without an account doesn't use up its minute, so an account opened within that
        // minute can still get its memo pass.
        QVERIFY(poller.lastMemoPollMinute.isEmpty());
        // Through the data module's timers too.
        ReminderPoller installed([&] { ++asked; return &sink; });
        InstallReminderPoller(*acc.data(), installed);
        acc.data()->dbConnection.close();
        acc.data()->alarmTimerTimer();
        acc.data()->pollMemoReminders();
        QCOMPARE(asked, 0);
        // The hooks belong to the data module, which outlives the poller: locals go in reverse
        // order, and acc was declared first. Clearing them leaves nothing that could call a poller
        // already gone.
        acc.data()->onReminderPoll = nullptr;
        acc.data()->onMemoPoll = nullptr;
    }

    // Each timer entry runs its own pass only: after the first call the memo, though due as well,
    // is not yet listed. The second call adds it on top of the task.
    void installedPollsRunOnTheTimers()
    {
        TestAccount acc;
        addTaskReminder("x", "2024-05-06 08:00:00");
        addMemo("m", "2024-05-06 08:00:00", 0);
        FixedClock clock(at("09:00:00"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        InstallReminderPoller(*acc.data(), poller);
        acc.data()->alarmTimerTimer();
        QCOMPARE(captions(sink), QStringList{"x"});
        acc.data()->pollMemoReminders();
        QCOMPARE(captions(sink), (QStringList{"m", "x"}));
        acc.data()->onReminderPoll = nullptr;
        acc.data()->onMemoPoll = nullptr;
    }

    // One-time memos: due this minute fires whatever its flag; earlier only
    // when not fired; one pass per minute.
    void oneTimeMemo_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<int>("fired");
        QTest::addColumn<bool>("fires");
        QTest::newRow("this minute") << "2024-05-06 08:30:00" << 0 << true;
        // Unlike a task, a memo of the current minute fires even with its mark set. The mark holds
        // back only memos of earlier minutes, as the row "earlier, fired" shows.
        QTest::newRow("this minute, fired in an earlier run") << "2024-05-06 08:30:00" << 1 << true;
        QTest::newRow("earlier, not fired") << "2024-05-06 07:00:00" << 0 << true;
        QTest::newRow("earlier, fired") << "2024-05-06 07:00:00" << 1 << false;
        QTest::newRow("later") << "2024-05-06 08:45:00" << 0 << false;
    }
    void oneTimeMemo()
    {
        QFETCH(QString, due);
        QFETCH(int, fired);
        QFETCH(bool, fires);
        TestAccount acc;
        const qint64 id = addMemo("备忘", due, fired);
        FixedClock clock(at("08:30:10"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        QCOMPARE(poller.pollMemos(), fires ? 1 : 0);
        // Noted to the minute, without the 10 seconds of the clock, and also when nothing fired.
        // This text is what makes a second pass in the same minute return at once.
        QCOMPARE(poller.lastMemoPollMinute, QStringLiteral("2024-05-06 08:30"));
        QCOMPARE(sink.caption, QString::number(sink.list.size()) + " 个提醒");
        if (fires) {
            QCOMPARE(sink.list.first().record.id, QString::number(id));
            QCOMPARE(sink.list.first().record.kind, int(ItemRecordMemo));
            QCOMPARE(sink.list.first().image, 3);
            QCOMPARE(sink.list.first().timeText, due);
            QCOMPARE(value("select gqwtx from newnote where keyid=?", {id}).toInt(), 1);
        }
        clock.advance(30);
        // At 08:30:40 a memo of 08:30 would qualify again, since its mark doesn't count within its
        // own minute. What stops it is the remembered minute.
        QCOMPARE(poller.pollMemos(), 0); // same minute
        // Now 08:31:40, a new minute, so the pass does run. The memo of 08:30 has become an
        // earlier one and its mark keeps it out; the one of 08:45 is still ahead.
        clock.advance(60);
        QCOMPARE(poller.pollMemos(), 0); // fired rows stay fired
    }

    // An interval memo 08:00-18:00 every 30 minutes fires at 08:00, 08:30 ...
    // 18:00 and at no other minute of the day; with jgfz 0 never.
    void intervalMemo_data()
    {
        QTest::addColumn<int>("every");
        QTest::addColumn<QStringList>("expected");
        QStringList half;
        // Both ends of the window count: from minute 480 to minute 1080 in steps of 30 makes 21
        // times, the last at 18:00.
        for (int m = 8 * 60; m <= 18 * 60; m += 30) half << QTime(m / 60, m % 60).toString("HH:mm");
        QTest::newRow("every 30") << 30 << half;
        QTest::newRow("every 0") << 0 << QStringList();
        QTest::newRow("negative") << -5 << QStringList();
    }
    void intervalMemo()
    {
        QFETCH(int, every);
        QFETCH(QStringList, expected);
        TestAccount acc;
        addMemo("喝水", QVariant(), 0, true, "08:00:00", "18:00:00", every);
        // Starting 20 seconds into the minute puts the ticks at :20, :35, :50 and :05, off the
        // full minute. A memo must fire without a tick hitting its exact second, and several ticks
        // in one minute must not repeat it.
        FixedClock clock(at("00:00:20"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        QStringList firedAt;
        for (int minute = 0; minute < 24 * 60; ++minute) {
            for (int tick = 0; tick < 4; ++tick) { // four 15-second ticks a minute
                if (poller.pollMemos() > 0) firedAt << Clock::now().toString("HH:mm");
                clock.advance(15);
            }
        }
        QCOMPARE(firedAt, expected);
        if (!expected.isEmpty()) {
            // An interval memo has no stored due time, so the entry shows the day and minute of
            // the repeat. The last repeat of the day is on top.
            QCOMPARE(sink.list.first().timeText, QStringLiteral("2024-05-06 18:00"));
            QCOMPARE(sink.list.first().caption, QStringLiteral("喝水"));
        }
        // Every row inside its window is marked fired, fired or not.
        QCOMPARE(value("select gqwtx from newnote").toInt(), 1);
    }

    // Many interval memos of different intervals and windows: at every
    // minute of the day exactly those whose interval counted from their
    // start meets the minute fire, listed in the order of their starts;
    // every memo inside its window is marked.
    void intervalMemosOfManyIntervals()
    {
        TestAccount acc;
        struct Memo {
            QString title, start, end;
            int every;
        };
        // The set covers the edges: an empty start counting from midnight, an interval of 0, a
        // window of a single minute, an interval of 1440 that meets only its own start, and two
        // memos with the same start and interval, told apart by their keys alone.
        const QVector<Memo> memos = {
            {"甲", "08:00:00", "18:00:00", 30}, {"乙", "07:13:00", "23:59:00", 7}, {"丙", "00:00:00", "23:59:00", 45},
            {"丁", "09:05:00", "09:40:00", 5},  {"戊", "", "12:00:00", 60},        {"己", "10:00:00", "11:00:00", 0},
            {"庚", "08:00:00", "08:00:00", 1},  {"辛", "22:31:00", "23:59:00", 1440}, {"壬", "07:13:00", "20:00:00", 7},
        };
        for (const Memo& m : memos) addMemo(m.title, QVariant(), 0, true, m.start, m.end, m.every);
        // Minutes since midnight, with the seconds ignored: "07:13:00" gives 7 x 60 + 13 = 433,
        // and an empty start gives 0.
        auto minuteOf = [](const QString& hhmm) {
            return hhmm.isEmpty() ? 0 : hhmm.left(2).toInt() * 60 + hhmm.mid(3, 2).toInt();
        };
        FixedClock clock(at("00:00:05"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const QString t = QTime(minute / 60, minute % 60).toString("HH:mm") + ":00";
            // Found in the order of their starts (then of their keys) and
            // listed at the top one after the other: the last found is first.
            QVector<QPair<QString, int>> due;
            for (int i = 0; i < memos.size(); ++i) {
                const Memo& m = memos[i];
                // The times can be compared as text because they are zero-padded, and an empty
                // start sorts before all of them. At 08:00, minute 480, 甲 is due (480 - 480 = 0)
                // but 乙 is not: 480 - 433 = 47, which leaves 5 when divided by 7.
                if (m.start <= t && m.end >= t && m.every > 0 && (minute - minuteOf(m.start)) % m.every == 0)
                    due.append({m.start, i});
            }
            // Sorts by start, then by position in memos, which is the order of insertion and so of
            // the keys. At 08:00 this gives 戊 (empty start), 甲, 庚; prepending turns it into 庚, 甲,
            // 戊 as the list shows it.
            std::sort(due.begin(), due.end());
            QStringList expected;
            for (const auto& d : due) expected.prepend(memos[d.second].title);
            // Emptied each minute so that the comparison sees only what this minute's pass adds.
            sink.list.clear();
            poller.pollMemos();
            QVERIFY2(captions(sink) == expected,
                     qPrintable(t + ": " + captions(sink).join(',') + " <> " + expected.join(',')));
            clock.advance(60);
        }
        // Each memo's window came once this day (the empty start counts
        // from midnight): every one is marked.
        QCOMPARE(value("select count(*) from newnote where gqwtx=0").toInt(), 0);
    }

    // A tick that finds nothing due only reads: it neither waits for nor
    // fails on another connection that holds the write lock.
    void quietTickDoesNotTakeTheWriteLock()
    {
        TestAccount acc;
        addTaskReminder("以后", "2024-05-07 08:00:00");
        // The memo is already marked, which matters here: 08:01 lies inside its window, and an
        // unmarked one would have to be marked there even though no repeat falls on that minute.
        // That would be a write.
        addMemo("喝水", QVariant(), 1, true, "08:00:00", "18:00:00", 30);
        Database writer;
        QVERIFY(writer.open(Db().path(), Db().key()));
        QVERIFY(writer.begin());
        // Matches no row, but an update statement takes SQLite's write lock all the same, and the
        // open transaction holds it until the rollback at the end.
        QVERIFY(writer.exec("update rwtable set rctitle='以后' where 0"));
        QStringList warnings;
        // A message handler is a plain function pointer, so the lambda can't capture the local
        // list and reaches it through this static pointer. It is assigned separately because a
        // static's initialiser runs only once.
        static QStringList* sinkOfWarnings = nullptr;
        sinkOfWarnings = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type >= QtWarningMsg && sinkOfWarnings) *sinkOfWarnings << m;
        });
        FixedClock clock(at("08:01:00"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        QCOMPARE(poller.pollReminders(), 0);
        QCOMPARE(poller.pollMemos(), 0);
        // The handler is put back and the pointer cleared before the check, because a failing
        // QVERIFY2 leaves the function at once and warnings goes with it.
        qInstallMessageHandler(previous);
        sinkOfWarnings = nullptr;
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        QCOMPARE(sink.caption, QStringLiteral("0 个提醒"));
        writer.rollback();
    }

    // A row whose fired mark cannot be written does not stop the others and
    // is shown once, not on every tick.
    void badRowDoesNotStopThePass()
    {
        TestAccount acc;
        addTaskReminder("一", "2024-05-06 08:00:00");
        addTaskReminder("坏", "2024-05-06 08:01:00");
        addTaskReminder("三", "2024-05-06 08:02:00");
        addOccurrence("日程", "2024-05-06 08:03:00", "2024-05-06 09:00:00", false, 0, 0);
        // Rejects any update of the one row with this title, so setting its gqwtx fails while the
        // other rows can still be marked.
        QVERIFY(exec("create trigger keep_bad before update on rwtable when old.rctitle='坏' "
                     "begin select raise(abort, 'row is locked'); end"));
        FixedClock clock(at("08:10:00"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        // The row that can't be marked counts as fired and is listed like the rest: four entries,
        // but only two of the three tasks end up with gqwtx 1.
        QCOMPARE(poller.pollReminders(), 4);
        QCOMPARE(captions(sink), (QStringList{"日程", "三", "坏", "一"}));
        QCOMPARE(value("select count(*) from rwtable where gqwtx=1").toInt(), 2);
        QCOMPARE(value("select gqwtx from rctable").toInt(), 1);
        clock.advance(15);
        // In the table the bad row is still unfired and overdue, so the select alone would bring
        // it back at each tick. The poller itself has to remember that it was shown.
        QCOMPARE(poller.pollReminders(), 0);
        QCOMPARE(sink.list.size(), 4);
        // A later row of the same table still fires.
        addTaskReminder("四", "2024-05-06 08:10:00");
        // Exactly one: the new row fires and the remembered one stays out, so the memory covers
        // that single row and not the table.
        QCOMPARE(poller.pollReminders(), 1);
        QCOMPARE(sink.list.first().caption, QStringLiteral("四"));
    }

    // A failing statement skips its own step only.
    void failingStepSkipsOnlyItself()
    {
        TestAccount acc;
        addOccurrence("日程", "2024-05-06 08:03:00", "2024-05-06 09:00:00", false, 0, 0);
        exec("insert into usernote (keyid,nodetitle,txtime,gqwtx) values (1,'收集','2024-05-06 08:00:00',0)");
        // From here on the statement for tasks can't even be prepared. The steps after it,
        // occurrences and then the in-basket, must still run and give the two entries.
        QVERIFY(exec("drop table rwtable"));
        FixedClock clock(at("08:10:00"));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        QCOMPARE(poller.pollReminders(), 2);
        QCOMPARE(captions(sink), (QStringList{"收集", "日程"}));
    }

    // The daily contact-date check: solar and lunar birthdays and
    // anniversaries of today and those whose days of notice begin today,
    // appended at the end, once per lunar day of the run.
    void contactDates()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("first");
        FixedClock clock(at("09:00:00"));
        // A stand-in calendar: the lunar date is the solar one 38 days earlier.
        auto lunar = [](const QDate& d) { return d.addDays(-38).toString("MM-dd"); };
        // 6 May less 38 days is 29 March, so today reads "03-29" in the lunar calendar used here.
        const QString today = lunar(Day);
        // Inserts a contact with just the given columns. A plain one stores its name as it is,
        // with kzfield2 "2"; otherwise the name is stored encrypted and kzfield2 is empty, and the
        // check has to decrypt it for the caption. Names and values are appended together, so they
        // stay in step.
        auto contact = [](const QString& name, bool plain, const QVariantMap& v) {
            QStringList cols{"uname", "kzfield2"};
            QVariantList vals{plain ? name : EncryptHex(name), plain ? "2" : ""};
            for (auto it = v.begin(); it != v.end(); ++it) {
                cols << it.key();
                vals << it.value();
            }
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i) marks << "?";
            QVERIFY(exec("insert into userinfo (" + cols.join(',') + ",nodetype) values (" + marks.join(',') + ",2)", vals));
        };
        // The birthday is three days ahead, lunar "04-01", and the notice is three days, so the
        // notice begins today.
        contact("张三", true, {{"udtfmt", "阴历"}, {"srtxsj", 3}, {"srmd", lunar(Day.addDays(3))}, {"uhsr", "x"}});
        contact("李四", false, {{"udtfmt", "阴历"}, {"srtxsj", 0}, {"srmd", today}, {"uhsr", "三月廿八"}});
        // Only month and day of the stored date count: 1990-05-06 falls on 6 May of the year of
        // the run.
        contact("王五", true, {{"udtfmt", "阳历"}, {"srtxsj", 0}, {"glrq", "1990-05-06 00:00:00"}});
        // Set to both calendars, with only the solar date three days ahead; "01-01" matches
        // nothing. The contact must be listed once, through the solar side.
        contact("赵六", true, {{"udtfmt", "阳历阴历"}, {"srtxsj", 3}, {"glrq", "1991-05-09 00:00:00"},
                              {"srmd", "01-01"}});
        contact("孙七", true, {{"jnrfmt", "阳历"}, {"jnrtxsj", 2}, {"ujhjnr", "05-08"}});
        contact("周八", true, {{"jnrfmt", "阳历阴历"}, {"jnrtxsj", 5}, {"jnrmd", lunar(Day.addDays(5))}});
        contact("吴九", true, {{"jnrfmt", "阴历"}, {"jnrtxsj", 0}, {"jnrmd", today}, {"jnrylrq", "三月廿八"}});
        // Not today: notice days that do not begin today, another calendar,
        // no days of notice at all.
        contact("郑十", true, {{"udtfmt", "阴历"}, {"srtxsj", 3}, {"srmd", today}});
        // The lunar date would match today, but the contact is set to the solar calendar only, and
        // its solar date is tomorrow with no notice asked for.
        contact("钱一", true, {{"udtfmt", "阳历"}, {"srtxsj", 0}, {"srmd", today}, {"glrq", "1990-05-07"}});
        // srtxsj is left null here. That means no reminder at all, which differs from 0, a
        // reminder on the day itself.
        contact("冯二", true, {{"udtfmt", "阴历"}, {"srmd", today}});
        // Set to the lunar calendar, but only the solar date is filled in, so there is nothing to
        // compare.
        contact("陈三", true, {{"jnrfmt", "阴历"}, {"jnrtxsj", 0}, {"ujhjnr", "05-06"}});

        FakeSink sink;
        // An entry already in the list stays first, which shows that the check appends while the
        // polls insert at the top.
        sink.addReminder(entry("已有"), true);
        sink.caption = "1 个提醒";
        ReminderPoller poller([&] { return &sink; });
        poller.contactSound = [] { return QStringLiteral("/snd/birthday.wav"); };
        poller.lunarMonthDay = lunar;
        QCOMPARE(poller.checkBirthdays(), 7);
        // The order follows the kind of date, not the insertion: solar birthdays, lunar dates of
        // today, solar anniversaries, then lunar dates ahead. 张三 was inserted first and comes next
        // to last.
        QCOMPARE(captions(sink), (QStringList{"已有", "王五-今日阳历生日", "赵六-3天后阳历生日", "李四-今日阴历生日",
                                              "吴九-今日阴历纪念日", "孙七-2天后阳历纪念日", "张三-3天后阴历生日",
                                              "周八-5天后阴历纪念日"}));
        QCOMPARE(sink.list[1].timeText, QStringLiteral("1990-05-06 00:00:00"));
        // On the day itself a lunar date shows its written form, from uhsr or jnrylrq. Ahead of
        // the day the month and day are shown instead, as 张三 does below despite having a uhsr.
        QCOMPARE(sink.list[3].timeText, QStringLiteral("三月廿八"));
        QCOMPARE(sink.list[4].timeText, QStringLiteral("三月廿八"));
        QCOMPARE(sink.list[5].timeText, QStringLiteral("05-08"));
        QCOMPARE(sink.list[6].timeText, lunar(Day.addDays(3)));
        for (int i = 1; i < sink.list.size(); ++i) {
            QCOMPARE(sink.list[i].image, 1);
            QCOMPARE(sink.list[i].record.kind, int(ItemRecordContact));
        }
        QCOMPARE(sink.sound, QStringLiteral("/snd/birthday.wav"));
        QCOMPARE(sink.plays, 1);
        QCOMPARE(sink.shows, 1);
        QCOMPARE(sink.caption, QStringLiteral("1 个提醒")); // not the check's business
        // The day is remembered as the lunar month and day, and a check that finds the same text
        // returns without listing anything.
        QCOMPARE(poller.lastBirthdayCheckDay, today);
        QCOMPARE(value("select count(*) from userinfo where kzfield2 is null").toInt(), 0);

        // Later the same day, also after switching account: nothing.
        clock.advance(3 * 3600);
        QCOMPARE(poller.checkBirthdays(), 0);
        TestAccount second("second");
        contact("新人", true, {{"udtfmt", "阳历"}, {"srtxsj", 0}, {"glrq", "1990-05-06 00:00:00"}});
        QCOMPARE(poller.checkBirthdays(), 0);
        // The next lunar day lists the account open then.
        clock.advance(24 * 3600);
        // It is now 7 May. The account's only contact has its birthday on the 6th, so nothing is
        // listed, yet this day too is now used up.
        QCOMPARE(poller.checkBirthdays(), 0);
        QCOMPARE(poller.lastBirthdayCheckDay, lunar(Day.addDays(1)));
        // Added after the check of 7 May. Another 24 hours on it is 8 May, its birthday, and a new
        // lunar day, so the check runs and finds it.
        contact("明天", true, {{"udtfmt", "阳历"}, {"srtxsj", 0}, {"glrq", "1990-05-08 00:00:00"}});
        clock.advance(24 * 3600);
        QCOMPARE(poller.checkBirthdays(), 1);
        QCOMPARE(sink.list.last().caption, QStringLiteral("明天-今日阳历生日"));
    }

    // Two cases in which the sink must not be fetched. Without an open account the check gives up
    // before noting the day, so it can still run later that day. With an account but no matching
    // contact it runs and finds nothing.
    void contactDatesNeedAnOpenAccount()
    {
        TestAccount acc;
        FixedClock clock(at("09:00:00"));
        exec("insert into userinfo (uname,kzfield2,udtfmt,srtxsj,glrq) values ('王五','2','阳历',0,'1990-05-06')");
        Database closed;
        int asked = 0;
        FakeSink sink;
        ReminderPoller poller([&] { ++asked; return &sink; }, [&] { return &closed; });
        poller.lunarMonthDay = [](const QDate& d) { return d.toString("MM-dd"); };
        QCOMPARE(poller.checkBirthdays(), 0);
        QCOMPARE(asked, 0);
        QVERIFY(poller.lastBirthdayCheckDay.isEmpty());
        // Nothing to list: the pop-up is not needed.
        ReminderPoller open([&] { ++asked; return &sink; });
        open.lunarMonthDay = [](const QDate& d) { return d.addDays(-1).toString("MM-dd"); };
        exec("delete from userinfo");
        QCOMPARE(open.checkBirthdays(), 0);
        QCOMPARE(asked, 0);
    }

    // A row is marked fired in the step that puts its entry on screen, and
    // the sound comes after both: whatever the sound does, the reminder was
    // shown before its row says so.
    void firedOnlyOnceOnScreen()
    {
        TestAccount acc;
        FixedClock clock(at("08:31:00"));
        const qint64 row = addTaskReminder("交报告", "2024-05-06 08:30:00");
        // Notes the row's mark at each call before passing the call on. The value is read over the
        // connection the poller uses by default, where even an uncommitted write would be visible,
        // so "fired 0" means that nothing has been written yet.
        struct OrderSink : FakeSink {
            qint64 row = 0;
            QStringList steps;
            void addReminder(const ReminderEntry& e, bool atTop) override
            {
                steps << QStringLiteral("add, fired %1").arg(value("select gqwtx from rwtable where id=?", {row}).toInt());
                FakeSink::addReminder(e, atTop);
            }
            void showReminders() override
            {
                steps << QStringLiteral("show, fired %1").arg(value("select gqwtx from rwtable where id=?", {row}).toInt());
                FakeSink::showReminders();
            }
            void playReminderSound() override
            {
                steps << QStringLiteral("sound, fired %1").arg(value("select gqwtx from rwtable where id=?", {row}).toInt());
                FakeSink::playReminderSound();
            }
        } sink;
        sink.row = row;
        ReminderPoller poller([&] { return &sink; });
        QCOMPARE(poller.pollReminders(), 1);
        // The mark is written between showing and sounding. Marked earlier, a failure to show
        // would lose the reminder; marked after the sound, a failure there would show it a second
        // time on the next start.
        QCOMPARE(sink.steps, (QStringList{"add, fired 0", "show, fired 0", "sound, fired 1"}));
        QCOMPARE(poller.pollReminders(), 0);
    }

    // The program dies before the entry reaches the screen (here: the window
    // fails to show): the row is not marked, and the next start shows it.
    void failureBeforeTheScreenShowsItAgain()
    {
        TestAccount acc;
        FixedClock clock(at("08:31:00"));
        const qint64 row = addTaskReminder("交报告", "2024-05-06 08:30:00");
        struct DyingSink : FakeSink {
            // Throws after addReminder has already taken the entry, the last moment at which the
            // row must still be unmarked.
            void showReminders() override { throw std::runtime_error("the pop-up never showed"); }
        } dying;
        {
            // The block ends this poller's life, and with it whatever it remembers of rows already
            // shown. The next one has only the database to go by, as after a restart.
            ReminderPoller first([&] { return &dying; });
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, first.pollReminders());
        }
        QCOMPARE(value("select gqwtx from rwtable where id=?", {row}).toInt(), 0);
        // The next run of the program.
        FakeSink sink;
        ReminderPoller next([&] { return &sink; });
        QCOMPARE(next.pollReminders(), 1);
        QCOMPARE(captions(sink), QStringList{"交报告"});
        QCOMPARE(value("select gqwtx from rwtable where id=?", {row}).toInt(), 1);
    }

    // The daily contact-date check lists the same contacts as reading
    // every contact would, around leap days and the year's end, for short
    // and long days of notice.
    void contactDatesAsEveryContactReadsThem_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::newRow("the day before a leap day") << QDate(2024, 2, 28);
        QTest::newRow("a leap day") << QDate(2024, 2, 29);
        QTest::newRow("the last of February, no leap year") << QDate(2025, 2, 28);
        QTest::newRow("the year's last day") << QDate(2024, 12, 31);
        QTest::newRow("the year's first day") << QDate(2025, 1, 1);
        QTest::newRow("an ordinary day") << QDate(2024, 5, 6);
    }
    void contactDatesAsEveryContactReadsThem()
    {
        QFETCH(QDate, today);
        TestAccount acc;
        FixedClock clock(QDateTime(today, QTime(9, 0)));
        // Notices on both sides of a year (365 and 366) and longer than one check that month and
        // day are worked out by real date arithmetic. 1461 is 4 x 365 + 1 days, a span of four
        // years with its leap day.
        const QList<int> notices{0, 1, 2, 3, 30, 365, 366, 400, 1461, 10000};
        QStringList expected;
        int made = 0;
        // Up to 250 rows go in under one transaction. It is committed before either reading
        // starts.
        Transaction t(Db());
        for (const int n : notices)
            for (int back = -2; back <= 2; ++back)
                for (const int year : {1900, 1996, 2000, 2001, 2023}) {
                    // Born on the day the notice ends, give or take a day,
                    // in leap and common years.
                    const QDate ends = today.addDays(n + back);
                    // Keeps the month and day on which the notice ends and changes the year. For
                    // 29 February this is a valid date only in 1996 and 2000 of the years used,
                    // since 1900 was no leap year; the others are skipped.
                    const QDate born(year, ends.month(), ends.day());
                    if (!born.isValid()) continue;
                    const QString name = QStringLiteral("c%1").arg(++made);
                    const QString stored = born.toString("yyyy-MM-dd") + " 00:00:00";
                    // Notice and date are used for birthday and anniversary alike, but every third
                    // contact stores its anniversary as bare month and day, so both stored forms
                    // are covered.
                    QVERIFY(exec("insert into userinfo (uname,kzfield2,udtfmt,srtxsj,glrq,jnrfmt,jnrtxsj,ujhjnr,nodetype) "
                                 "values (?,'2','阳历',?,?,'阳历',?,?,2)",
                                 {name, n, stored, n, made % 3 ? stored : born.toString("MM-dd")}));
                }
        QVERIFY(t.commit());
        // The contacts a reading of every row finds, in the order of their keys.
        SqlQuery q(&Db());
        // Counts the notice back from the birthday within the year of birth, so that year decides
        // about the leap day. Born 2001-03-01 with one day of notice gives 02-28 and is listed on
        // 28 February 2024; born 1996-03-01 gives 02-29 and is not.
        QVERIFY(RunSql(q, "select uname,srtxsj from userinfo where srtxsj>=0 and glrq>='1900' and udtfmt='阳历' and "
                          "strftime('%m-%d',glrq,(-srtxsj)||' days')=? order by keyid",
                       {today.toString("MM-dd")}));
        for (; !q.eof(); q.next())
            expected << q.str("uname") + (q.toInt("srtxsj") ? QStringLiteral("-%1天后").arg(q.toInt("srtxsj")) : "-今日") + "阳历生日";
        // Here the notice is added to today instead, so the current year decides: 28 February 2024
        // plus one day is 02-29, and an anniversary on 03-01 does not match. Text of up to five
        // characters is already month and day and is compared as it stands.
        QVERIFY(RunSql(q, "select uname,jnrtxsj from userinfo where jnrtxsj>=0 and ujhjnr<>'' and jnrfmt='阳历' and "
                          "(case when length(trim(ujhjnr))<=5 then trim(ujhjnr) else strftime('%m-%d',ujhjnr) end)="
                          "strftime('%m-%d',?,jnrtxsj||' days') order by keyid",
                       {today.toString("yyyy-MM-dd")}));
        for (; !q.eof(); q.next())
            expected << q.str("uname") + (q.toInt("jnrtxsj") ? QStringLiteral("-%1天后").arg(q.toInt("jnrtxsj")) : "-今日") + "阳历纪念日";
        q.close();
        // Two empty lists would compare equal, so the data must yield a fair number of contacts
        // for the comparison to mean something.
        QVERIFY(expected.size() > 20);

        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        poller.lunarMonthDay = [](const QDate& d) { return d.addDays(-38).toString("MM-dd"); };
        QCOMPARE(poller.checkBirthdays(), int(expected.size()));
        // Compares the order as well: birthdays before anniversaries, each in the order of their
        // keys. All contacts are set to the solar calendar, so the lunar function adds none.
        QCOMPARE(captions(sink), expected);
    }

    // The daily check finds its contacts through indexes: no statement it
    // runs reads every contact, however many days of notice are in use.
    void contactDateCheckReadsThroughIndexes()
    {
        TestAccount acc;
        FixedClock clock(at("09:00:00"));
        // Twelve different notices from 0 to 11 days, each with a date exactly that many days
        // ahead, so each notice begins today. Calendars and stored forms alternate, so that the
        // different lookups have rows to find.
        for (int n = 0; n < 12; ++n)
            QVERIFY(exec("insert into userinfo (uname,kzfield2,udtfmt,srtxsj,glrq,srmd,jnrfmt,jnrtxsj,ujhjnr,jnrmd,nodetype) "
                         "values ('某','2',?,?,?,'03-01',?,?,?,'03-01',2)",
                         {n % 2 ? "阳历" : "阳历阴历", n, Day.addDays(n).toString("yyyy-MM-dd"), n % 2 ? "阳历" : "阴历", n,
                          n % 3 ? Day.addDays(n).toString("yyyy-MM-dd") : Day.addDays(n).toString("MM-dd")}));
        FakeSink sink;
        ReminderPoller poller([&] { return &sink; });
        poller.lunarMonthDay = [](const QDate& d) { return d.toString("MM-dd"); };
        int listed = 0;
        // Collects the statements while the check runs, so the plans below belong to what was
        // really executed and not to a separate list of texts.
        const QStringList run = StatementsRunBy([&] { listed = poller.checkBirthdays(); });
        QVERIFY(listed > 0);
        QVERIFY(run.size() > 12); // a lookup per day of notice
        for (const QString& sql : run) {
            const QStringList plan = QueryPlanOf(sql);
            const QString text = plan.join(" | ");
            QVERIFY2(!plan.isEmpty(), qPrintable(sql));
            // In SQLite's plan a step that walks a whole table or index begins with SCAN, and a
            // lookup by key or range with SEARCH. None of the former is allowed here, not even
            // over an index.
            for (const QString& line : plan)
                QVERIFY2(!line.startsWith("SCAN"), qPrintable(sql + "\n" + text));
            QVERIFY2(text.contains("USING INDEX") || text.contains("USING COVERING INDEX"), qPrintable(sql + "\n" + text));
        }
    }

    // Every poll statement reads an index, never the whole table.
    void statementsUseIndexes()
    {
        TestAccount acc;
        const QStringList statements = ReminderPoller::statementTexts();
        // The number is fixed, so a statement added to or dropped from the list fails here until
        // this test is adjusted to it.
        QCOMPARE(statements.size(), 10);
        for (const QString& sql : statements) {
            QVariantList params;
            // The statement is only planned, not run, so one text can stand in for all parameters;
            // what matters is that there is a value for each question mark.
            for (int i = 0; i < sql.count('?'); ++i) params << QStringLiteral("2024-05-06 08:00");
            // RunSql opens only statements that begin with select: ask the
            // connection directly.
            QStringList plan;
            Database& db = Db();
            // When the statement can't be prepared, plan stays empty and the check below reports
            // its text. One that was prepared has to be given back with release.
            if (sqlite3_stmt* st = db.prepare("explain query plan " + sql, params)) {
                while (sqlite3_step(st) == SQLITE_ROW) plan << Database::columnValue(st, 3).toString();
                db.release(st);
            }
            const QString text = plan.join(" | ");
            QVERIFY2(!plan.isEmpty(), qPrintable(sql));
            QVERIFY2(text.contains("USING INDEX") || text.contains("USING COVERING INDEX") ||
                         text.contains("USING INTEGER PRIMARY KEY"),
                     qPrintable(sql + "\n" + text));
            // The interval memos due this minute are looked up by interval
            // and the minute their repeats fall on, not read by window.
            if (sql.contains("jgfz=?"))
                QVERIFY2(text.contains("ix_newnote_interval_repeat (jgfz=? AND <expr>=?"), qPrintable(sql + "\n" + text));
            // The statement that asks for intervals above a value must read them as a range of the
            // same index, so memos with an interval of 0 or less are not visited.
            if (sql.contains("jgfz>?"))
                QVERIFY2(text.contains("ix_newnote_interval_repeat (jgfz>?)"), qPrintable(sql + "\n" + text));
            // Only the due rows may be sorted; no table is read whole. The
            // longest advance lead is the first entry of its index.
            for (const QString& line : plan) {
                if (!line.startsWith("SCAN")) continue;
                // The one scan allowed: the index holds the leads in order and "limit 1" stops
                // after its first entry, so the cost doesn't grow with the table. The line is
                // compared as a whole and therefore depends on SQLite's exact wording.
                QVERIFY2(line == "SCAN TABLE rctable USING INDEX ix_rctable_lead" && sql.contains("limit 1"),
                         qPrintable(sql + "\n" + text));
            }
        }
    }
};

// The class with Q_OBJECT is defined in this source file rather than in a header, so the generated
// moc code has to be included after it.
QM_TEST_MAIN(TestReminderPoll)
#include "tst_reminderpoll.moc"
