// The records behind the contact editor without its window: the name split,
// the circle text, labels, the date rules of birthdays and anniversaries,
// the person reminder's change test, the record store and the delete
// cascade, and the place database.
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "ContactRows.h"

#include "contacts/ContactActionStore.h"
#include "contacts/ContactCircle.h"
#include "contacts/ContactDates.h"
#include "contacts/ContactEditorStore.h"
#include "contacts/ContactLabelStore.h"
#include "contacts/ContactPhotoStore.h"
#include "contacts/ContactPictures.h"
#include "contacts/PersonReminder.h"
#include "contacts/PlaceNames.h"
#include "core/AccountState.h"
#include "core/Attachments.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ContactRows;

// PersonReminder is a data column in the reminderChange test. QTest::addColumn and QFETCH look a
// column's type up in Qt's meta-type system, so the declaration has to stand at global scope
// before the first use.
Q_DECLARE_METATYPE(PersonReminder)

namespace {

// Reads one value as an int. Text or null converts to 0 here, so a comparison with 0 does not tell
// a stored zero from a null column.
int count(const QString& sql, const QVariantList& params = {}) { return Db().scalar(sql, params).toInt(); }

// Stands for the date dialog closed with a Gregorian day and a reminder three days ahead. The
// apply functions turn remind and days into the single field daysAhead.
ContactDateAnswer solarAnswer(const QDate& day)
{
    ContactDateAnswer a;
    a.result = ContactDateAnswer::Saved;
    a.solar = day;
    a.remind = true;
    a.days = 3;
    return a;
}

// The year stays text because the dialog's answer carries it that way, which lets a test pass
// "abc" or a year out of range. Month 0 or day 0 means that none was chosen.
ContactDateAnswer lunarAnswer(const QString& year, int month, int day)
{
    ContactDateAnswer a;
    a.result = ContactDateAnswer::Saved;
    a.lunar = true;
    a.yearText = year;
    a.month = month;
    a.day = day;
    return a;
}

} // namespace

// Each slot gets a fresh account from init and talks to the stores directly. Rows are mostly
// seeded and checked with plain SQL through Db(), so a store's reading code cannot hide a mistake
// in its writing code. Slots ending in _data fill the table for the slot of the same name, which
// then runs once per row.
class TestContactStore : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    // Declared after boxes_, so that it is also destroyed first if cleanup did not get to reset
    // it.
    std::unique_ptr<TestAccount> account_;

private Q_SLOTS:
    // Runs before each test and again before each data row. The home folder is reset before the
    // account is created, so nothing of the previous run is found there.
    void init()
    {
        TestHome::reset();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        account_ = std::make_unique<TestAccount>("store");
    }
    // Takes things down in the reverse order of init: a message box raised while the account
    // closes still meets the answerer.
    void cleanup()
    {
        account_.reset();
        boxes_.reset();
    }

    // The rows fix three rules. Three or more characters always split, two split only when they
    // are Chinese, and one never does. The surname is the first character unless the name starts
    // with a known two-character family name and something is left after it.
    void nameSplit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("given");
        QTest::newRow("three Chinese") << "王小明" << "王" << "小明";
        QTest::newRow("two Chinese") << "张三" << "张" << "三";
        QTest::newRow("three Latin") << "Bob" << "B" << "ob";
        QTest::newRow("Latin then Chinese") << "A王" << "A" << "王";
        // A name that cannot be split gives two empty parts; the whole name is not put into either
        // of them.
        QTest::newRow("one Chinese") << "李" << "" << "";
        QTest::newRow("two Latin") << "Al" << "" << "";
        QTest::newRow("a two-character family name") << "欧阳修" << "欧阳" << "修";
        QTest::newRow("a two-character family name, two given") << "司马相如" << "司马" << "相如";
        // Taking both characters as the family name would leave no given name, so this falls back
        // to one and one.
        QTest::newRow("a two-character family name alone") << "诸葛" << "诸" << "葛";
    }
    void nameSplit()
    {
        QFETCH(QString, name);
        const auto [surname, given] = ContactEditorStore::splitName(name);
        QTEST(surname, "surname");
        QTEST(given, "given");
    }

    void circleText()
    {
        // Each member is written as key, "=", name and a closing character 0x18. The closing
        // character follows the last member too, which is why one member already has it.
        const QString stored = QStringLiteral("1=张 三") + QChar(0x18);
        const QVector<ContactCircleMember> members = ContactCircle::parse(stored);
        QCOMPARE(members.size(), 1);
        QCOMPARE(members[0].keyid, QStringLiteral("1"));
        QCOMPARE(members[0].name, QStringLiteral("张 三"));
        // Formatting what was parsed has to give the stored text back exactly, or saving an
        // unchanged circle would alter the row.
        QCOMPARE(ContactCircle::format(members), stored);
        // Empty items are skipped; a name may hold "=" and blanks.
        const QString two = QChar(0x18) + QStringLiteral("7=A = B") + QChar(0x18) + QChar(0x18) + QStringLiteral("9=") +
                            QChar(0x18);
        // Splitting happens at the first "=" only: "7=A = B" gives key 7 and the name "A = B",
        // while "9=" gives key 9 with an empty name. The doubled 0x18 and the leading one make no
        // member.
        const QVector<ContactCircleMember> m2 = ContactCircle::parse(two);
        QCOMPARE(m2.size(), 2);
        QCOMPARE(m2[0].name, QStringLiteral("A = B"));
        QCOMPARE(m2[1].keyid, QStringLiteral("9"));
        QCOMPARE(m2[1].name, QString());
        QCOMPARE(ContactCircle::format({}), QString());
        // Members read their current names and sex; a gone one keeps its name.
        const qint64 a = addContact("李四", 0, {{"uxb", "女"}});
        const qint64 legacy = addLegacyContact("王五", 0, {{"uxb", "男"}});
        // The icon follows the sex on record: 1 for 女, 0 for 男, 2 when the contact is not found.
        // Each member goes in with a different icon from the one expected, so a value merely
        // carried through would fail.
        const QVector<ContactCircleMember> resolved = ContactEditorStore(Db()).resolveCircle(
            {{QString::number(a), "旧名", 2}, {QString::number(legacy), "x", 2}, {"99999", "走了", 0}});
        QCOMPARE(resolved[0].name, QStringLiteral("李四"));
        QCOMPARE(resolved[0].icon, 1);
        QCOMPARE(resolved[1].name, QStringLiteral("王五"));
        QCOMPARE(resolved[1].icon, 0);
        QCOMPARE(resolved[2].name, QStringLiteral("走了"));
        QCOMPARE(resolved[2].icon, 2);
    }

    void labels()
    {
        const qint64 k = addContact("甲");
        ContactLabelStore store(Db());
        bool added = false;
        // Commas and blanks both separate labels, and the two blanks before "c" make no empty
        // label, so three links result.
        QVERIFY(store.saveContactLabels("a,b  c", k, &added));
        // The flag reports whether a label name new to userplaces was created, not whether links
        // changed.
        QVERIFY(added);
        QCOMPARE(count("select count(*) from userlinkplace where keyid=?", {k}), 3);
        QCOMPARE(count("select count(*) from userplaces where placename in ('a','b','c')"), 3);
        // Known labels add nothing; a name given twice is linked once.
        QVERIFY(store.saveContactLabels("c a c", k, &added));
        QVERIFY(!added);
        QCOMPARE(count("select count(*) from userlinkplace where keyid=?", {k}), 2);
        // A name with a blank is written quoted and reads back as one.
        QVERIFY(store.saveContactLabels("\"老 同学\" 同事", k, &added));
        // The text is built from the stored links, and feeding it back below must leave the same
        // two. Without the quotes 老 同学 would come back as two labels.
        const QString text = store.labelsText(k);
        QVERIFY(text.contains(QStringLiteral("\"老 同学\" ")));
        QVERIFY(store.saveContactLabels(text, k, &added));
        QCOMPARE(count("select count(*) from userlinkplace where keyid=?", {k}), 2);
        QCOMPARE(count("select count(*) from userlinkplace where keyid=? and placename='老 同学'", {k}), 1);
        // An empty text removes the links.
        QVERIFY(store.saveContactLabels("  ", k, &added));
        QCOMPARE(count("select count(*) from userlinkplace where keyid=?", {k}), 0);
    }

    // The animal follows the lunar year and the star sign the Gregorian day, so a date in January
    // or February can carry the animal of the year before.
    void birthdayFromDialog_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("animal");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("display");
        // 20 January 1985 lies before that lunar new year: the year of 1984.
        QTest::newRow("before new year") << QDate(1985, 1, 20) << "鼠" << "水瓶座" << "阳历1985年01月20日";
        // 20 February 1985 is the lunar new year's day itself, so this row pins the boundary: the
        // first day already belongs to the new animal.
        QTest::newRow("after new year") << QDate(1985, 2, 20) << "牛" << "双鱼座" << "阳历1985年02月20日";
    }
    void birthdayFromDialog()
    {
        QFETCH(QDate, day);
        ContactDate d;
        QString animal, sign;
        // Returns true when the answer changed the date. The animal and the sign come back through
        // the pointers, which may be null when the caller does not want them.
        QVERIFY(ContactDates::applyBirthday(d, solarAnswer(day), &animal, &sign));
        QTEST(animal, "animal");
        QTEST(sign, "sign");
        QTEST(d.display, "display");
        QCOMPARE(d.kind, QStringLiteral("阳历"));
        QCOMPARE(d.dateText, day.toString("yyyy-MM-dd"));
        // The month and day are kept apart from the full date, without a year: 1985-01-20 gives
        // "01-20".
        QCOMPARE(d.monthDay, day.toString("MM-dd"));
        QCOMPARE(d.daysAhead, 3);
        // The Gregorian column has three outcomes: a date as here, a null value for a lunar date,
        // and no value at all for text that cannot be read as a date.
        QCOMPARE(ContactDates::gregorianColumn(d)->toDateTime(), QDateTime(day, QTime(0, 0)));
    }

    void lunarDates()
    {
        ContactDate d;
        QString animal, sign;
        ContactDateAnswer a = lunarAnswer("1980", 8, 5);
        a.remind = false;
        QVERIFY(ContactDates::applyBirthday(d, a, &animal, &sign));
        QCOMPARE(d.dateText, QStringLiteral("1980-08-05"));
        QCOMPARE(d.monthDay, QStringLiteral("08-05"));
        QCOMPARE(d.kind, QStringLiteral("阴历"));
        QCOMPARE(d.display, QStringLiteral("阴历1980年八月初五"));
        // A reminder that is switched off is held as -1, since 0 is a number of days like any
        // other.
        QCOMPARE(d.daysAhead, -1);
        QCOMPARE(animal, QStringLiteral("猴"));
        QVERIFY(ContactDates::gregorianColumn(d)->isNull()); // no Gregorian birthday
        // As a load shows it again.
        QCOMPARE(ContactDates::loadBirthday("阴历", "1980-08-05", "", -1).display, QStringLiteral("阴历1980年八月初五"));
        // A year outside 1936-2031 or no month clears the date.
        for (const ContactDateAnswer& bad : {lunarAnswer("1935", 8, 5), lunarAnswer("abc", 1, 1), lunarAnswer("1990", 0, 3)}) {
            // Starts from a filled date with a reminder set, so the checks below show that the
            // fields are really emptied. Clearing counts as a change, and the call returns true.
            ContactDate c = d;
            c.daysAhead = 5;
            QVERIFY(ContactDates::applyBirthday(c, bad, nullptr, nullptr));
            QVERIFY(c.kind.isEmpty() && c.dateText.isEmpty() && c.monthDay.isEmpty() && c.display.isEmpty());
            QCOMPARE(c.daysAhead, -1);
        }
        // No day: the birthday takes the first, the anniversary is cleared.
        ContactDate b;
        // Day 0 becomes the first of the month: 1990, month 11 gives 1990-11-01. The anniversary
        // treats the same answer differently.
        QVERIFY(ContactDates::applyBirthday(b, lunarAnswer("1990", 11, 0), nullptr, nullptr));
        QCOMPARE(b.dateText, QStringLiteral("1990-11-01"));
        ContactDate w;
        QVERIFY(ContactDates::applyAnniversary(w, lunarAnswer("1990", 11, 0)));
        QVERIFY(w.kind.isEmpty() && w.dateText.isEmpty());
        QVERIFY(ContactDates::applyAnniversary(w, lunarAnswer("1990", 11, 3)));
        QCOMPARE(w.dateText, QStringLiteral("1990-11-03"));
        QCOMPARE(w.monthDay, QStringLiteral("11-03"));
        // 删除 empties the date; Cancel changes nothing.
        ContactDateAnswer cancel;
        // A freshly made answer counts as cancelled. False tells the caller that nothing has to be
        // stored, and the date set just above must survive.
        QVERIFY(!ContactDates::applyAnniversary(w, cancel));
        QCOMPARE(w.dateText, QStringLiteral("1990-11-03"));
        ContactDateAnswer del;
        del.result = ContactDateAnswer::Deleted;
        QVERIFY(ContactDates::applyAnniversary(w, del));
        QVERIFY(w.dateText.isEmpty() && w.kind.isEmpty());
    }

    // The columns are the three stored fields as older and newer rows hold them, followed by the
    // date text and the display a load must make of them.
    void storedDates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("uhsr");
        QTest::addColumn<QString>("glrq");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("display");
        // The text lacks a year, so the year comes from glrq: "06-16" and 1980-06-16 give
        // 1980-06-16.
        QTest::newRow("month and day with glrq") << "阳历" << "06-16" << "1980-06-16 00:00:00" << "1980-06-16"
                                                 << "1980年6月16日";
        // A kind that names both calendars is read as Gregorian, here from glrq alone.
        QTest::newRow("both calendars") << "阳历阴历" << "" << "1980-06-16" << "1980-06-16" << "1980年6月16日";
        // The date text is padded to two digits on loading, 1979-3-4 to 1979-03-04, while the
        // display drops leading zeros.
        QTest::newRow("text only") << "阳历" << "1979-3-4" << "" << "1979-03-04" << "1979年3月4日";
        // Only the year is taken from glrq. The month and day come from the lunar text, so the
        // result is 1980-08-05 and not 1980-06-16.
        QTest::newRow("lunar month and day") << "阴历" << "08-05" << "1980-06-16 00:00:00" << "1980-08-05"
                                             << "阴历1980年八月初五";
        // Text that is no date is kept as it was stored, so that a load does not lose it; only the
        // display stays empty.
        QTest::newRow("unreadable") << "阳历" << "soon" << "" << "soon" << "";
        QTest::newRow("none") << "" << "" << "" << "" << "";
    }
    void storedDates()
    {
        QFETCH(QString, kind);
        QFETCH(QString, uhsr);
        QFETCH(QString, glrq);
        const ContactDate d = ContactDates::loadBirthday(kind, uhsr, glrq, -1);
        QTEST(d.dateText, "dateText");
        QTEST(d.display, "display");
        QCOMPARE(d.daysAhead, -1);
        // The anniversary takes its Gregorian date from ujhjnr; an older
        // "mm-dd" leaves it as stored.
        const ContactDate a = ContactDates::loadAnniversary("阳历", "", "2001-05-20 00:00:00", 0);
        QCOMPARE(a.dateText, QStringLiteral("2001-05-20"));
        QCOMPARE(ContactDates::loadAnniversary("阳历", "", "05-20", 0).display, QString());
        QCOMPARE(ContactDates::loadAnniversary("阴历", "1990-11-03", "", 0).display, QStringLiteral("阴历1990年冬月初三"));
        // No value is different from a null value: unreadable text says nothing about the
        // Gregorian date, whereas a lunar date has definitely none.
        QVERIFY(!ContactDates::gregorianColumn(ContactDates::loadBirthday("阳历", "soon", "", 0)).has_value());
    }

    // Each row changes one field of the same base, so a wrong result points at the field that was
    // missed.
    void reminderChange_data()
    {
        QTest::addColumn<PersonReminder>("changed");
        QTest::addColumn<bool>("regenerate");
        PersonReminder base;
        base.start = QDateTime(QDate(2026, 1, 1), QTime(11, 0));
        base.alarm = QDateTime(QDate(2026, 1, 1), QTime(11, 0));
        base.count = 10;
        base.kind = 2;
        base.rule = "1";
        QTest::newRow("same") << base << false;
        PersonReminder t = base;
        // The date stays and only the clock moves by half an hour; a comparison of dates alone
        // would miss it.
        t.alarm = QDateTime(QDate(2026, 1, 1), QTime(11, 30));
        QTest::newRow("time of day only") << t << true;
        PersonReminder c = base;
        c.count = 11;
        QTest::newRow("count of repeats") << c << true;
        PersonReminder e = base;
        e.end = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
        QTest::newRow("now ends at a date") << e << true;
        PersonReminder k = base;
        // Kind 0 means no reminder, and that counts as a change as well.
        k.kind = 0;
        QTest::newRow("switched off") << k << true;
    }
    void reminderChange()
    {
        QFETCH(PersonReminder, changed);
        // This has to match the base of the data slot field by field, otherwise the row "same"
        // would differ.
        PersonReminder base;
        base.start = QDateTime(QDate(2026, 1, 1), QTime(11, 0));
        base.alarm = QDateTime(QDate(2026, 1, 1), QTime(11, 0));
        base.count = 10;
        base.kind = 2;
        base.rule = "1";
        // The edited reminder goes first and the earlier one second.
        QTEST(PersonReminder::needsRegeneration(changed, base), "regenerate");
        // While the range ends at a date the count does not matter.
        PersonReminder dated = base;
        dated.end = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
        PersonReminder other = dated;
        // 10 against 99 repeats, yet both end on 1 June 2026, so the count decides nothing.
        other.count = 99;
        QVERIFY(!PersonReminder::needsRegeneration(other, dated));
    }

    void recordsAndLabels()
    {
        const qint64 k = addContact("甲");
        ContactActionStore store(Db());
        ContactRecordRow r;
        r.title = "见面";
        r.label = "出差";
        r.dateTime = QDateTime(QDate(2026, 3, 4), QTime(9, 30));
        // The insert fills in r.id, and updateRecord below uses it to find the row. Without it the
        // second save would have no row to change.
        QVERIFY(store.insert(k, r));
        QVERIFY(r.id > 0);
        r.dateTime = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
        r.title = "再见面";
        QVERIFY(store.updateRecord(r));
        const QVector<ContactRecordRow> rows = store.records(k);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].title, QStringLiteral("再见面"));
        QCOMPARE(rows[0].dateTime, QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        // The label list: distinct, not blank, links' labels too.
        Db().exec("insert into useraction (useruid,flag,typestr,titlemsg) values (?,1,'工作 ',''),(?,2,'出差','x'),"
                  "(?,2,'  ','y')",
                  {k, k, k});
        // Two rows carry 出差 and give one entry, the label of two blanks is left out, and 工作 keeps
        // its trailing blank because labels are not trimmed.
        QCOMPARE(store.labelChoices(), QStringList({"出差", "工作 "}));
        // Retiring a label keeps the records and sets their label to a single blank. The two rows
        // with 出差 change; the row seeded with two blanks does not match the count below.
        QVERIFY(store.retireLabel("出差"));
        QCOMPARE(count("select count(*) from useraction where typestr=' '"), 2);
        QCOMPARE(store.labelChoices(), QStringList({"工作 "}));
        // The last-contact time only moves forward.
        QVERIFY(store.raiseLastContact(k, QDateTime(QDate(2026, 3, 5), QTime(10, 0))));
        // January lies before the stored 5 March, so the call returns false and leaves the time
        // alone.
        QVERIFY(!store.raiseLastContact(k, QDateTime(QDate(2026, 1, 1), QTime(8, 0))));
        QVERIFY(store.raiseLastContact(k, QDateTime(QDate(2026, 4, 1), QTime(8, 0))));
        QCOMPARE(Db().scalar("select activenewtime from userinfo where keyid=?", {k}).toString(),
                 QStringLiteral("2026-04-01 08:00:00"));
    }

    void taskLinksCountDelegates()
    {
        const qint64 k = addContact("甲");
        Db().exec("insert into mytask (rctitle,progress,wprnum,placenames) values ('任务一',100,0,'工作 ')");
        // The id is that of the latest insert on this connection, so it is read before anything
        // else is inserted.
        const qint64 task = Db().lastInsertId();
        Db().exec("update mytask set Achievetime='2026-02-01 12:00:00' where id=?", {task});
        ContactActionStore store(Db());
        ContactRecordRow link;
        link.flag = UserActionTask;
        link.linkid = task;
        link.title = "任务一";
        link.label = "工作 ";
        // Inserting a link of this flag also raises wprnum of the linked task, from 0 to 1. That
        // counter and the links have to move together.
        QVERIFY(store.insert(k, link));
        QCOMPARE(count("select wprnum from mytask where id=?", {task}), 1);
        const QVector<ContactRecordRow> links = store.links(k);
        QCOMPARE(links.size(), 1);
        // The progress and end date were not set on the link. They are read from the task when the
        // links are listed, so they follow the task.
        QCOMPARE(links[0].progress, 100);
        QCOMPARE(links[0].endDate, QDateTime(QDate(2026, 2, 1), QTime(12, 0)));
        // A link whose task is gone is not listed.
        Db().exec("insert into useraction (useruid,flag,linkid) values (?,1,99999)", {k});
        QCOMPARE(store.links(k).size(), 1);
        // Removing the link lowers the counter again but must not touch the task itself, which the
        // last check confirms.
        QVERIFY(store.remove(link));
        QCOMPARE(count("select wprnum from mytask where id=?", {task}), 0);
        QCOMPARE(count("select count(*) from mytask where id=?", {task}), 1);
    }

    void deleteCascade()
    {
        const qint64 k = addContact("甲");
        const qint64 other = addContact("乙");
        // The counter starts at 1 because the link to this task is added below by plain SQL, which
        // does not go through the store's counting.
        Db().exec("insert into mytask (rctitle,wprnum) values ('t',1)");
        const qint64 task = Db().lastInsertId();
        // Both contacts get the same rows, one in each table, so that the checks below show the
        // delete is limited to one key.
        for (qint64 key : {k, other}) {
            Db().exec("insert into userlinkplace (keyid,placename) values (?,'a')", {key});
            Db().exec("insert into useraction (useruid,flag,titlemsg) values (?,2,'r')", {key});
            Db().exec("insert into usertable (groupid,title) values (?,'call')", {key});
            Db().exec("insert into taruser (uid,uname,tagid) values (?,'x',1)", {key});
            Db().exec("insert into doc (dbid,dbtype,filename,filesize) values (?,6,'/nowhere/a.txt','-1')", {key});
        }
        Db().exec("insert into useraction (useruid,flag,linkid) values (?,1,?)", {k, task});
        // A copied photo of its own, and one whose file another row still names.
        QDir().mkpath(Account().photoDir);
        const QString own = Account().photoDir + "own.jpg";
        const QString shared = Account().photoDir + "shared.jpg";
        // Real files are needed here, as the test looks at the disk after the delete.
        for (const QString& f : {own, shared}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        Db().exec("insert into userpic (useruid,filename,filetype) values (?,?,0),(?,?,0),(?,?,0),(?,'x.png',1)",
                  {k, own, k, shared, other, shared, k});

        // One call has to clear the contact's rows in seven tables, remove copied photos that no
        // other row names, and lower the counters of linked tasks.
        QVERIFY(ContactEditorStore(Db()).deleteContact(k));
        for (const char* sql : {"select count(*) from userinfo where keyid=?", "select count(*) from userlinkplace where keyid=?",
                                "select count(*) from useraction where useruid=?", "select count(*) from userpic where useruid=?",
                                "select count(*) from usertable where groupid=?", "select count(*) from taruser where uid=?",
                                "select count(*) from doc where dbtype=6 and dbid=?"}) {
            QCOMPARE(count(QString::fromLatin1(sql), {k}), 0);
            // The other contact keeps exactly one row per table. A table added to this list needs
            // its seeded row in the loop above too.
            QCOMPARE(count(QString::fromLatin1(sql), {other}), 1);
        }
        QVERIFY(!QFileInfo::exists(own));
        // The other contact's photo row still names this file, so removing it would break that
        // photo.
        QVERIFY(QFileInfo::exists(shared));
        QCOMPARE(count("select wprnum from mytask where id=?", {task}), 0);
    }

    void places()
    {
        PlaceNames names;
        QVERIFY(names.isOpen());
        QVERIFY(QFileInfo::exists(PlaceNames::filePath()));
        const QStringList countries = names.countries();
        // China has to come first. value(0) gives an empty string for an empty list, so the test
        // fails here instead of asserting inside the list.
        QCOMPARE(countries.value(0), QStringLiteral("中国"));
        QVERIFY(countries.contains(QStringLiteral("日本")));
        const QStringList provinces = names.chinaProvinces();
        QCOMPARE(provinces.size(), 34);
        QCOMPARE(provinces.first(), QStringLiteral("北京市"));
        QVERIFY(names.cities("广东省").contains(QStringLiteral("广州市")));
        // An unknown province gives an empty list and no error.
        QVERIFY(names.cities("没有这个省").isEmpty());
    }

    void pictureFit_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("fitted");
        // Box 80 x 80 less 4: 76 x 76.
        QTest::newRow("wide") << QSize(200, 100) << QRect(0, 19, 76, 38);
        // The scale is 76 / 100 = 0.76, giving 38 x 76 and a left edge of (76 - 38) / 2 = 19.
        QTest::newRow("tall") << QSize(50, 100) << QRect(19, 0, 38, 76);
        // A small picture is enlarged to fill the box, from 10 to 76.
        QTest::newRow("square") << QSize(10, 10) << QRect(0, 0, 76, 76);
    }
    void pictureFit()
    {
        QFETCH(QSize, picture);
        QTEST(ContactPictures::fitPictureRect(picture, QSize(80, 80)), "fitted");
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it, as below.
QM_TEST_MAIN(TestContactStore)
#include "tst_contactstore.moc"
