// The reminder pop-up filled by the polls, its commands, its sound and the
// reminder action dialog.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"
#include "platform/SoundPlayer.h"
#include "schedule/ReminderListModel.h"
#include "schedule/ReminderAction.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderActionDialog.h"
#include "schedule/ReminderPopup.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

namespace {

// Frozen "now" for the tests that use FixedClock. It lies ten minutes after the 08:00 reminders
// and five after the 08:05 one, so both are due, and it is the stamp expected wherever marking
// done writes a time (08:10:00). Moving it shifts what is due and breaks those literals.
const QDateTime Morning(QDate(2024, 5, 6), QTime(8, 10, 0));

// Runs one statement with bound parameters on the open account. The callers below do not look at
// the result, so a failed insert shows up only in a later comparison.
bool exec(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params);
}

// First column of the first row, or an invalid QVariant if the statement fails or finds no row. An
// invalid QVariant converts to 0 or an empty string, so a comparison with 0 does not by itself
// prove that the row exists.
QVariant value(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params) && !q.eof() ? q.value(0) : QVariant();
}

// Makes a four-byte file and hands its path back for use inline. The folder has to be made first
// because QFile::open does not create missing directories. An existing file is truncated, and the
// destructor of f closes the file on return. The content is no real sound: only name and existence
// matter to the callers.
QString touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("RIFF");
    return path;
}

// Builds an entry without going through a poll. Time text is a fixed literal that does not depend
// on the clock, and fields not set here, such as groupId and progress, keep the defaults of
// ReminderEntry.
ReminderEntry entry(int kind, const QString& id, const QString& caption = QStringLiteral("提醒"),
                    const QString& sound = {})
{
    ReminderEntry e;
    e.caption = caption;
    e.timeText = QStringLiteral("2024-05-06 08:00:00");
    e.record.kind = kind;
    e.record.id = id;
    e.sound = sound;
    return e;
}

QPushButton* button(QWidget* w, const QString& text)
{
    return TestWidgets::findByText<QPushButton>(w, text);
}

} // namespace

// Fixture around the one shared pop-up window. ReminderPopupWindow(false) only returns an existing
// window or null, while the call without an argument creates it. Sounds and programs are caught by
// hooks and land in the two lists below, which the tests clear midway when they want to see just
// the effect of the next step.
class TestReminderPopup : public QObject {
    Q_OBJECT

    QStringList played; // files the sound player was given ("" = stopped)
    QStringList ran;    // programs started

private Q_SLOTS:
    // Every test starts from a fresh home folder, with no pop-up and empty recordings. Openers set
    // by an earlier test capture its local list by reference, so they are removed here before a
    // new pop-up could call one.
    void init()
    {
        TestHome::reset();
        ReleaseReminderPopupWindow();
        played.clear();
        ran.clear();
        SoundPlayer::setHook([this](const QString& f) { played << f; });
        // Returning true reports a successful start although nothing is launched.
        ReminderAction::setRunner([this](const QString& f) { ran << f; return true; });
        for (int k = 1; k <= 5; ++k) SetReminderOpener(k, nullptr);
    }
    // Drops the pop-up first, then the hooks and callbacks. The hooks capture this and the done
    // callbacks capture locals of the finished test by reference, so they must not stay behind. Qt
    // Test calls this after a failed test too.
    void cleanup()
    {
        ReleaseReminderPopupWindow();
        SoundPlayer::setHook(nullptr);
        ReminderAction::setRunner(nullptr);
        ReminderActionDialog::setFileChooser(nullptr);
        OnReminderTaskDone() = nullptr;
        OnReminderOccurrenceDone() = nullptr;
    }

    // The installed polls create the pop-up, list the later-fetched row on
    // top, play the last non-empty sound and count the list in the caption.
    void pollsFillThePopup()
    {
        TestAccount acc;
        InstallDefaultSounds();
        FixedClock clock(Morning);
        exec("insert into rctable (rctitle,alarmdate,isalarm,gqwtx,myfield1,groupid,soundfile,rwjindw) "
             "values ('早会','2024-05-06 08:00:00',1,0,0,9,'Bell.wav',0)");
        // The later row has no sound and is already at 100. It therefore checks two things at
        // once: an empty sound must not displace Bell.wav from the earlier row, and a finished
        // occurrence is still listed, but struck out.
        exec("insert into rctable (rctitle,alarmdate,isalarm,gqwtx,myfield1,groupid,soundfile,rwjindw) "
             "values ('午会','2024-05-06 08:05:00',1,0,0,9,'',100)");
        // Installing the polls must not create the window by itself; it comes with the first tick
        // that finds something due.
        InstallReminderPolls(acc.data());
        QVERIFY(!ReminderPopupWindow(false));
        // The tick is called directly, so the test does not wait for a real timer.
        acc.data()->alarmTimerTimer();
        ReminderPopup* w = ReminderPopupWindow(false);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("2 个提醒"));
        ReminderListModel* m = w->model();
        QCOMPARE(m->rowCount(), 2);
        // 早会 is fetched first and 午会 second. Each new row goes in at the top, so the order on
        // screen is the reverse of the order of fetching.
        QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("午会"));
        QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("2024-05-06 08:05:00"));
        QCOMPARE(m->data(m->index(1, 0)).toString(), QStringLiteral("早会"));
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("主题"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("提醒时间"));
        // An occurrence already done when it fired is drawn struck out.
        QVERIFY(m->data(m->index(0, 0), Qt::FontRole).value<QFont>().strikeOut());
        // An unfinished row returns no font at all, which leaves the view its own font.
        QVERIFY(!m->data(m->index(1, 0), Qt::FontRole).isValid());
        // Two reminders lead to a single play. The bare name stored in the row is resolved against
        // res/sound/ under the application folder.
        QCOMPARE(played, QStringList{AppDir() + "res/sound/Bell.wav"});

        // Later ticks add nothing but keep the caption up to date.
        w->close();
        clock.advance(15);
        acc.data()->alarmTimerTimer();
        // A tick without new reminders must not bring back a window the user has closed.
        QVERIFY(!w->isVisible());
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(w->windowTitle(), QStringLiteral("2 个提醒"));
        acc.data()->onReminderPoll = nullptr;
        acc.data()->onMemoPoll = nullptr;
    }

    // An advance reminder (开始前 10 分钟) shows the moment it was due, its
    // start less the lead, not the unused reminder time of the row.
    void advanceReminderShowsItsDueMoment()
    {
        TestAccount acc;
        InstallDefaultSounds();
        FixedClock clock(Morning); // 08:10
        // The start is 08:18 and the lead 10 minutes, so the reminder fell due at 08:08, two
        // minutes before the frozen 08:10. The row's alarmdate of 08:13 is still ahead, so a poll
        // that went by that column would list nothing. myfield1 is 1 here, against 0 in the rows
        // reminded at a fixed time.
        exec("insert into rctable (rctitle,startdate,alarmdate,isalarm,gqwtx,myfield1,myfield2,myfield3,groupid,rwjindw) "
             "values ('周会','2024-05-06 08:18:00','2024-05-06 08:13:00',1,0,1,10,60,9,0)");
        InstallReminderPolls(acc.data());
        acc.data()->alarmTimerTimer();
        ReminderPopup* w = ReminderPopupWindow(false);
        QVERIFY(w && w->isVisible());
        ReminderListModel* m = w->model();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("周会"));
        QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("2024-05-06 08:08:00"));
        acc.data()->onReminderPoll = nullptr;
        acc.data()->onMemoPoll = nullptr;
    }

    // With the connection closed under the installed polls, both the tick and the direct memo poll
    // must return without creating a window. The row was due at 08:00, so it is the closed account
    // and not a lack of due reminders that is tested.
    void noAccountLeavesThePopupAlone()
    {
        TestAccount acc;
        exec("insert into rwtable (rctitle,alarmdate,rwjindw,gqwtx,groupid) values ('x','2024-05-06 08:00:00',0,0,1)");
        FixedClock clock(Morning);
        InstallReminderPolls(acc.data());
        acc.data()->dbConnection.close();
        acc.data()->alarmTimerTimer();
        acc.data()->pollMemoReminders();
        QVERIFY(!ReminderPopupWindow(false));
        acc.data()->onReminderPoll = nullptr;
        acc.data()->onMemoPoll = nullptr;
    }

    // The contact-date check appends to the pop-up and leaves its caption.
    void contactDatesAppend()
    {
        TestAccount acc;
        FixedClock clock(Morning);
        // Born on 6 May, so month and day match the frozen date while the year differs; the match
        // has to ignore the year.
        exec("insert into userinfo (uname,kzfield2,udtfmt,srtxsj,glrq,nodetype) values ('王五','2','阳历',0,'1990-05-06',2)");
        SetLunarMonthDay([](const QDate& d) { return d.toString("MM-dd"); });
        ReminderPopup* w = ReminderPopupWindow();
        w->addReminder(entry(ItemRecordTask, "1", "任务"), true);
        w->setReminderCaption("1 个提醒");
        QCOMPARE(CheckBirthdays(), 1);
        QCOMPARE(w->model()->rowCount(), 2);
        // Entry 1 and not 0: this check adds below the task that was already there, unlike the
        // polls, which add on top.
        QCOMPARE(w->model()->entry(1).caption, QStringLiteral("王五-今日阳历生日"));
        QCOMPARE(w->model()->entry(1).image, 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("1 个提醒"));
        QVERIFY(w->isVisible());
        QCOMPARE(CheckBirthdays(), 0); // once a day
        SetLunarMonthDay(nullptr);
    }

    // 再次提醒: hides, stops the sound, shows again with the last sound after
    // the chosen time; nothing chosen or a typed text is 5 minutes.
    void snooze_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("seconds");
        // An index of -1 means no item is picked, and a null text means the edit field is left
        // alone. The last column is the number of one-second ticks expected.
        QTest::newRow("nothing chosen") << -1 << QString() << 300;
        QTest::newRow("typed text") << -1 << "7分钟" << 300;
        // Item 8 alone gives 4 × 3600 = 14400 seconds. Once the text is typed over it no longer
        // matches that item, so the default of 5 × 60 = 300 applies, even though the text begins
        // like the item.
        QTest::newRow("chosen then typed over") << 8 << "4小时以后" << 300;
        QTest::newRow("5分钟") << 0 << QString() << 300;
        QTest::newRow("45分钟") << 4 << QString() << 2700;
        QTest::newRow("1小时") << 5 << QString() << 3600;
        QTest::newRow("4小时") << 8 << QString() << 14400;
    }
    void snooze()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(int, seconds);
        InstallDefaultSounds();
        ReminderPopup* w = ReminderPopupWindow();
        QCOMPARE(w->snoozeBox->count(), 9);
        // The box shows 5分钟 with no item selected, so the visible text alone does not tell that
        // the user made a choice.
        QCOMPARE(w->snoozeBox->currentIndex(), -1);
        QCOMPARE(w->snoozeBox->currentText(), QStringLiteral("5分钟"));
        w->addReminder(entry(ItemRecordTask, "1", "a", "DefaultAlarm.wav"), true);
        w->playReminderSound();
        w->showReminders();
        if (index >= 0) w->snoozeBox->setCurrentIndex(index);
        if (!typed.isNull()) w->snoozeBox->setEditText(typed);
        // Clears what playReminderSound recorded, so that the check after the click sees only the
        // stop.
        played.clear();
        QVERIFY(TestWidgets::clickButton(w, "再次提醒"));
        QVERIFY(!w->isVisible());
        QVERIFY(w->snoozeTimer.isActive());
        QCOMPARE(w->snoozeTimer.interval(), 1000);
        QCOMPARE(w->snoozeSeconds, seconds);
        QCOMPARE(played, QStringList{QString()}); // the sound was stopped
        // Ticks are called by hand instead of waiting for the 1000 ms timer. For 300 seconds the
        // loop makes 299 calls, after which the window must still be hidden; the 300th shows it,
        // stops the timer and plays the sound again.
        for (int i = 1; i < seconds; ++i) w->snoozeTick();
        QVERIFY(!w->isVisible());
        w->snoozeTick();
        QVERIFY(w->isVisible());
        QVERIFY(!w->snoozeTimer.isActive());
        QCOMPARE(played.last(), AppDir() + "res/sound/DefaultAlarm.wav");
        QCOMPARE(w->model()->rowCount(), 1);
    }

    // 标记完成 on a task: the task and all its reminder occurrences.
    void markTaskDone()
    {
        TestAccount acc;
        FixedClock clock(Morning);
        exec("insert into mytask (rctitle,progress,txxxmsg) values ('写周报',20,'进行中')");
        const qint64 task = Db().lastInsertId();
        exec("insert into mytask (rctitle,progress) values ('别的',20)");
        // Two occurrences belong to the task and the third carries the next id as its group. The
        // counts below show that the update goes by groupid and does not spill over.
        exec("insert into rwtable (rctitle,groupid,rwjindw) values ('r1',?,20)", {task});
        exec("insert into rwtable (rctitle,groupid,rwjindw) values ('r2',?,20)", {task});
        exec("insert into rwtable (rctitle,groupid,rwjindw) values ('other',?,20)", {task + 1});
        qint64 refreshed = -1;
        OnReminderTaskDone() = [&](qint64 id) { refreshed = id; };
        ReminderPopup* w = ReminderPopupWindow();
        w->addReminder(entry(ItemRecordTask, QString::number(task)), true);
        w->selectRow(0);
        QPushButton* done = button(w, "标记完成");
        QVERIFY(done && done->isEnabled());
        QCOMPARE(done->toolTip(), QStringLiteral("仅支持日程,任务"));
        // Created just before the click, so it counts only the notices that the click causes.
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        done->click();
        // Every window that shows the task hears of it.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(0).value<RecordKind>(), RecordKind::Task);
        QCOMPARE(notices.first().at(1).toLongLong(), task);
        QCOMPARE(notices.first().at(2).value<ChangeKind>(), ChangeKind::Updated);
        QCOMPARE(value("select progress from mytask where id=?", {task}).toInt(), 100);
        QCOMPARE(value("select txxxmsg from mytask where id=?", {task}).toString(), QStringLiteral("已完成"));
        QCOMPARE(value("select Achievetime from mytask where id=?", {task}).toString(),
                 QStringLiteral("2024-05-06 08:10:00"));
        QCOMPARE(value("select updatetime from mytask where id=?", {task}).toString(),
                 QStringLiteral("2024-05-06 08:10:00"));
        QCOMPARE(value("select count(*) from rwtable where groupid=? and rwjindw=100", {task}).toInt(), 2);
        QCOMPARE(value("select rwjindw from rwtable where rctitle='other'").toInt(), 20);
        QCOMPARE(value("select progress from mytask where rctitle='别的'").toInt(), 20);
        QCOMPARE(refreshed, task);
        // The entry stays listed after the command. Its own progress goes to 100 as well, since
        // the strike-out is drawn from the entry and the list is not filled again.
        QCOMPARE(w->model()->entry(0).record.progress, 100);
        QVERIFY(w->model()->data(w->model()->index(0, 0), Qt::FontRole).value<QFont>().strikeOut());
        QCOMPARE(w->model()->rowCount(), 1);
    }

    // 标记完成 on a schedule occurrence: only that rctable row.
    void markOccurrenceDone()
    {
        TestAccount acc;
        FixedClock clock(Morning);
        exec("insert into rcmytask (rctitle,progress) values ('例会',0)");
        const qint64 series = Db().lastInsertId();
        exec("insert into rctable (rctitle,groupid,rwjindw) values ('一',?,0)", {series});
        const qint64 first = Db().lastInsertId();
        exec("insert into rctable (rctitle,groupid,rwjindw) values ('二',?,0)", {series});
        qint64 refreshed = -1;
        OnReminderOccurrenceDone() = [&](qint64 id) { refreshed = id; };
        ReminderPopup* w = ReminderPopupWindow();
        ReminderEntry e = entry(ItemRecordSchedule, QString::number(first));
        // The entry carries the id of the occurrence and that of its series. The update, the
        // notice and the callback all have to use the occurrence id; the series and its second
        // occurrence keep progress 0.
        e.record.groupId = QString::number(series);
        w->addReminder(e, true);
        w->selectRow(0);
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        w->doneButtonClicked();
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(0).value<RecordKind>(), RecordKind::ScheduleOccurrence);
        QCOMPARE(notices.first().at(1).toLongLong(), first);
        QCOMPARE(value("select rwjindw from rctable where id=?", {first}).toInt(), 100);
        QCOMPARE(value("select updatetime from rctable where id=?", {first}).toString(),
                 QStringLiteral("2024-05-06 08:10:00"));
        QCOMPARE(value("select rwjindw from rctable where rctitle='二'").toInt(), 0);
        QCOMPARE(value("select progress from rcmytask").toInt(), 0);
        QCOMPARE(refreshed, first);
        QCOMPARE(w->model()->entry(0).record.progress, 100);
    }

    // The account closes (another opens, a restore replaces it): the
    // entries of the old account go, a snooze with them.
    void accountClosingDropsTheEntries()
    {
        // The snooze is started first because it is the hard case: the window is already hidden,
        // but a timer left running would show it again later with reminders of an account that is
        // no longer open. The sound path has to go for the same reason, or it would be played for
        // the next account.
        TestAccount acc;
        ReminderPopup* w = ReminderPopupWindow();
        w->addReminder(entry(ItemRecordTask, "1", "旧账户的任务", AppDir() + "res/sound/Bell.wav"), true);
        w->showReminders();
        w->snoozeButtonClicked(); // snoozed
        QVERIFY(w->snoozeTimer.isActive());
        ChangeNotices::announceAccountClosing();
        QCOMPARE(w->model()->rowCount(), 0);
        QVERIFY(!w->snoozeTimer.isActive());
        QVERIFY(!w->isVisible());
        QVERIFY(w->soundPath.isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("0 个提醒"));
    }

    // Other kinds: nothing in the database, the entry as it was.
    void markDoneOtherKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("contact") << int(ItemRecordContact);
        QTest::newRow("memo") << int(ItemRecordMemo);
        QTest::newRow("in-basket") << int(ItemRecordInBasket);
    }
    void markDoneOtherKinds()
    {
        QFETCH(int, kind);
        TestAccount acc;
        // All three tables hold a row that an entry with id 1 could hit, by id or by groupid, so
        // an update that ignored the kind would show in one of the checks below.
        exec("insert into rwtable (rctitle,groupid,rwjindw) values ('r',1,0)");
        exec("insert into rctable (rctitle,groupid,rwjindw) values ('o',1,0)");
        exec("insert into mytask (id,rctitle,progress) values (1,'t',0)");
        ReminderPopup* w = ReminderPopupWindow();
        w->addReminder(entry(kind, "1"), true);
        w->selectRow(0);
        QVERIFY(!button(w, "标记完成")->isEnabled());
        // Calls the slot directly, past the disabled button: the slot itself must refuse these
        // kinds.
        w->doneButtonClicked();
        QCOMPARE(w->model()->entry(0).record.progress, 0);
        QCOMPARE(value("select count(*) from rwtable where rwjindw=100").toInt(), 0);
        QCOMPARE(value("select count(*) from rctable where rwjindw=100").toInt(), 0);
        QCOMPARE(value("select progress from mytask").toInt(), 0);
    }

    // 清除, 全部清除 and closing.
    void clearingAndClosing()
    {
        ReminderPopup* w = ReminderPopupWindow();
        // True inserts at the top and false appends, so the list reads b, a, c. The row numbers
        // used below depend on this order.
        w->addReminder(entry(ItemRecordTask, "1", "a"), true);
        w->addReminder(entry(ItemRecordMemo, "2", "b"), true);
        w->addReminder(entry(ItemRecordContact, "3", "c"), false);
        w->showReminders();
        // Closing (also Esc) hides and keeps the list.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The key goes to the list and not to the window, since the list is where the focus
        // normally is; Esc has to close from there.
        QTest::keyClick(w->entryList, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->model()->rowCount(), 3);
        w->showReminders();
        w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->model()->rowCount(), 3);
        // The same pointer comes back, so closing only hides the window and does not delete it.
        QCOMPARE(ReminderPopupWindow(false), w);

        w->showReminders();
        // 清除 acts exactly where a row looks chosen: the current row, if
        // any, is the chosen one.
        const QModelIndex current = w->entryList->currentIndex();
        QCOMPARE(button(w, "清除")->isEnabled(), current.isValid());
        QVERIFY(!current.isValid() || w->entryList->selectionModel()->isSelected(current));
        w->selectRow(0); // "b"
        QVERIFY(TestWidgets::clickButton(w, "清除"));
        QCOMPARE(w->model()->rowCount(), 2);
        QCOMPARE(w->model()->entry(0).caption, QStringLiteral("a"));
        // Removing the last entry cancels a running snooze.
        w->snoozeButtonClicked();
        QVERIFY(w->snoozeTimer.isActive());
        w->selectRow(0);
        w->clearButtonClicked();
        QVERIFY(w->snoozeTimer.isActive());
        w->selectRow(0);
        w->clearButtonClicked();
        QCOMPARE(w->model()->rowCount(), 0);
        QVERIFY(!w->snoozeTimer.isActive());

        // 全部清除 empties, hides and cancels the snooze.
        w->addReminder(entry(ItemRecordTask, "1"), true);
        w->addReminder(entry(ItemRecordTask, "2"), true);
        w->showReminders();
        w->snoozeButtonClicked();
        // Snoozing has hidden the window. It is shown again so that the later check for a hidden
        // window proves something about 全部清除.
        w->showReminders();
        QVERIFY(TestWidgets::clickButton(w, "全部清除"));
        QCOMPARE(w->model()->rowCount(), 0);
        QVERIFY(!w->isVisible());
        QVERIFY(!w->snoozeTimer.isActive());
    }

    // 打开项目 and a double-click use the kind's opener; kinds without one are
    // not offered.
    void openingEntries()
    {
        QStringList opened;
        SetReminderOpener(ItemRecordTask, [&](const QString& id) { opened << "task " + id; });
        SetReminderOpener(ItemRecordInBasket, [&](const QString& id) { opened << "inbasket " + id; });
        ReminderPopup* w = ReminderPopupWindow();
        // Each entry goes on top, so the rows end up as task 0, in-basket 1, memo 2. The memo kind
        // has no opener, because init() cleared them all and none is set here.
        w->addReminder(entry(ItemRecordMemo, "9"), true);
        w->addReminder(entry(ItemRecordInBasket, "8"), true);
        w->addReminder(entry(ItemRecordTask, "7"), true);
        w->showReminders();
        QPushButton* open = button(w, "打开项目");
        QVERIFY(!open->isEnabled()); // nothing selected
        w->selectRow(0);
        QVERIFY(open->isEnabled());
        open->click();
        w->selectRow(1);
        // Emits the view's signal directly, so no mouse position has to be worked out for the row.
        w->entryList->doubleClicked(w->model()->index(1, 0));
        w->selectRow(2);
        QVERIFY(!open->isEnabled());
        // The button is disabled for the memo, so the slot is called directly to show that it does
        // nothing without an opener. The list below therefore holds two items and not three.
        w->openSelectedEntry();
        QCOMPARE(opened, (QStringList{"task 7", "inbasket 8"}));
        QCOMPARE(w->model()->rowCount(), 3); // opened entries stay
    }

    // A list of one reminder, shown: the row the list marks as it takes the
    // focus is the chosen one, so 打开项目 and 清除 act on it at once.
    void oneRowActsAtOnce()
    {
        QStringList opened;
        SetReminderOpener(ItemRecordTask, [&](const QString& id) { opened << id; });
        ReminderPopup* w = ReminderPopupWindow();
        w->addReminder(entry(ItemRecordTask, "7"), true);
        w->showReminders();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Focus arrives through the event loop some time after the window is shown, and the
        // current row is set with it. Without this wait the button check below could run before
        // any row is chosen.
        QTRY_VERIFY(w->entryList->hasFocus());
        QPushButton* open = button(w, "打开项目");
        QVERIFY(open->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(opened, QStringList{"7"});
        QTest::mouseClick(button(w, "清除"), Qt::LeftButton);
        QCOMPARE(w->model()->rowCount(), 0);
    }

    // The sound: a path that names no file is looked up by name in
    // res/sound/; only sound files play; other files run only when the user
    // chose them as reminder programs, after asking.
    void playingTheSound()
    {
        MsgBoxAnswerer boxes;
        const QString folder = AppDir() + "res/sound/";
        // Written in capitals to check that both the lookup and the test for a sound file cope
        // with such names.
        touch(folder + "A.WAV");
        const QString program = touch(TestHome::path() + "bin/remind.sh");
        const QString text = touch(TestHome::path() + "notes.txt");
        ReminderPopup* w = ReminderPopupWindow();

        w->soundPath = "/gone/folder/A.WAV"; // moved: found by name, capitals count as sound
        w->playReminderSound();
        QCOMPARE(played, QStringList{folder + "A.WAV"});
        // The path found is written back, so the entry no longer points at the folder that is
        // gone.
        QCOMPARE(w->soundPath, folder + "A.WAV");

        played.clear();
        // Three paths that must stay silent: a missing file with backslashes whose name is not in
        // res/sound/ either, an empty path, and a folder, which exists but is no file.
        w->soundPath = "C:\\old\\missing.wav"; // nowhere
        w->playReminderSound();
        w->soundPath = QString();
        w->playReminderSound();
        w->soundPath = AppDir();
        w->playReminderSound();
        QVERIFY(played.isEmpty());

        // A program or document named by the data is neither run nor opened.
        for (const QString& p : {program, text}) {
            w->soundPath = p;
            w->playReminderSound();
            // The question for a program can come up only after playReminderSound has returned.
            // Letting events run for a moment gives a wrong question or start the chance to appear
            // before the checks below.
            QTest::qWait(20);
        }
        QVERIFY(ran.isEmpty());
        QCOMPARE(boxes.count(), 0);

        // A program the user chose runs after a Yes, not after a No.
        ReminderAction::allowProgram(program);
        QVERIFY(ReminderAction::isAllowedProgram(program));
        QVERIFY(!ReminderAction::isAllowedProgram(text));
        // The answer is queued before the call, so it is ready when the box opens. The count is
        // then polled, because the box may come later than the call.
        boxes.queue(QMessageBox::No);
        w->soundPath = program;
        w->playReminderSound();
        QTRY_COMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().contains(program));
        QVERIFY(ran.isEmpty());
        boxes.queue(QMessageBox::Yes);
        w->playReminderSound();
        // The runner gets the canonical path. With a home folder reached through a symbolic link
        // it differs from the path the test built, so the expected value is converted too.
        QTRY_COMPARE(ran, QStringList{QFileInfo(program).canonicalFilePath()});
        QVERIFY(played.isEmpty());
    }

    void sounds()
    {
        InstallDefaultSounds();
        const QString folder = AppDir() + "res/sound/";
        for (const QString& name : DefaultSoundNames()) {
            QFileInfo fi(folder + name);
            QVERIFY2(fi.isFile(), qPrintable(name));
            // The lower bound catches empty or stub files, the upper one (204800 bytes) keeps the
            // built-in sounds small.
            QVERIFY(fi.size() > 1000 && fi.size() < 200 * 1024);
        }
        // An existing file is kept.
        QFile f(folder + "Bell.wav");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("mine");
        f.close();
        InstallDefaultSounds();
        // Four bytes is the length of "mine": the second install goes by the file's existence and
        // leaves its content alone.
        QCOMPARE(QFileInfo(folder + "Bell.wav").size(), 4);

        // The decision rests on the extension alone, in any case, and the file need not exist. The
        // bare word "wav" has no extension and is refused.
        QVERIFY(SoundPlayer::isSoundFile("x/A.WAV"));
        QVERIFY(SoundPlayer::isSoundFile("C:\\snd\\b.Mid"));
        QVERIFY(!SoundPlayer::isSoundFile("run.exe"));
        QVERIFY(!SoundPlayer::isSoundFile("wav"));
        SoundPlayer p;
        // play() needs both conditions: the first file has the right extension but is missing, the
        // second exists but is no sound. Only the third reaches the hook.
        QVERIFY(!p.play(folder + "missing.wav"));
        QVERIFY(!p.play(touch(TestHome::path() + "tool.sh")));
        QVERIFY(p.play(folder + "Chime.wav"));
        QCOMPARE(played.last(), folder + "Chime.wav");
    }

    // 提醒设置.
    void presetReminderAction_data()
    {
        QTest::addColumn<QString>("file");     // "" = a missing file
        QTest::addColumn<bool>("sound");
        QTest::newRow("missing") << QString() << false;
        QTest::newRow("capital WAV") << "A.WAV" << true;
        QTest::newRow("midi") << "tune.mid" << true;
        QTest::newRow("program") << "tool" << false;
    }
    void presetReminderAction()
    {
        QFETCH(QString, file);
        QFETCH(bool, sound);
        const QString path = file.isEmpty() ? TestHome::path() + "nowhere/x.wav" : touch(TestHome::path() + file);
        ReminderActionDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("提醒设置"));
        QVERIFY(!d.soundRadio->isChecked() && !d.programRadio->isChecked());
        // The blanks around the path must be trimmed, since the checks below compare with the bare
        // path.
        d.presetReminderAction("  " + path + " ");
        // A path that names no file presets nothing, although x.wav would count as a sound by its
        // extension; neither field nor radio button changes.
        if (file.isEmpty()) {
            QVERIFY(d.soundEdit->text().isEmpty() && d.programEdit->text().isEmpty());
            QVERIFY(!d.soundRadio->isChecked() && !d.programRadio->isChecked());
            QVERIFY(d.chosenPath().isEmpty());
            return;
        }
        QCOMPARE(d.soundRadio->isChecked(), sound);
        QCOMPARE(d.programRadio->isChecked(), !sound);
        QCOMPARE(sound ? d.soundEdit->text() : d.programEdit->text(), path);
        QVERIFY((sound ? d.programEdit->text() : d.soundEdit->text()).isEmpty());
        QCOMPARE(d.chosenPath(), path);
    }

    void actionDialogChoosing()
    {
        MsgBoxAnswerer boxes;
        const QString sound = touch(AppDir() + "res/sound/ring.wav");
        const QString program = touch(TestHome::path() + "tools/alarm-tool");
        QString offered;
        QString folderSeen;
        // One chooser serves both buttons and tells them apart by the filter, as only the sound
        // filter contains *.wav. The folder is recorded to check where browsing for a sound
        // starts.
        ReminderActionDialog::setFileChooser([&](QWidget*, const QString&, const QString& folder, const QString& filter) {
            folderSeen = folder;
            return filter.contains("*.wav") ? sound : program;
        });

        // 浏览 chooses no radio button: a program picked while nothing is
        // chosen is returned, a sound picked that way is not.
        {
            ReminderActionDialog d;
            d.browseSound();
            QCOMPARE(folderSeen, AppDir() + "res/sound/");
            QCOMPARE(d.soundEdit->text(), sound);
            QVERIFY(!d.soundRadio->isChecked());
            QVERIFY(d.chosenPath().isEmpty());
            d.browseProgram();
            QCOMPARE(d.chosenPath(), program);
            // Browsing alone does not allow the program; only accept() does. A dialog that is
            // cancelled thus leaves no permission behind.
            QVERIFY(!ReminderAction::isAllowedProgram(program));
            d.accept();
            QVERIFY(ReminderAction::isAllowedProgram(program)); // the user's choice on this machine
        }
        {
            ReminderActionDialog d;
            d.browseSound();
            d.soundRadio->setChecked(true);
            QCOMPARE(d.chosenPath(), sound);
            // 试听 and 运行 on a sound file play it.
            d.listen();
            QCOMPARE(played.last(), sound);
            d.presetReminderAction(sound);
            // A sound file in the program field: run() goes by the type of file and plays it, so
            // neither a question nor the runner is involved.
            d.programEdit->setText(sound);
            played.clear();
            d.run();
            // The empty string is the stop of the sound that listen() had started.
            QCOMPARE(played, (QStringList{QString(), sound})); // the first one stopped, then played again
            QVERIFY(ran.isEmpty());
        }
        {
            // A program preset from the data and not chosen here is not run
            // and not allowed by 确定.
            const QString other = touch(TestHome::path() + "tools/other-tool");
            ReminderActionDialog d;
            d.presetReminderAction(other);
            d.run();
            QVERIFY(ran.isEmpty());
            QCOMPARE(boxes.count(), 0);
            d.accept();
            QVERIFY(!ReminderAction::isAllowedProgram(other));
            // An allowed program runs from 运行 after a Yes.
            d.presetReminderAction(program);
            boxes.queue(QMessageBox::Yes);
            d.run();
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(ran, QStringList{QFileInfo(program).canonicalFilePath()});
        }
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc file has to be included after it;
// without that include the meta-object code is missing at link time.
QM_TEST_MAIN(TestReminderPopup)
#include "tst_reminderpopup.moc"
