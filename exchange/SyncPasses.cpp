#include "exchange/SyncPasses.h"

#include "core/ChangeNotices.h"
#include "core/RepeatRule.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/DebugLog.h"
#include "platform/SqlCursor.h"

#include <QHash>
#include <QSet>

namespace {

const QString kSubject = QStringLiteral("Subject");
const QString kBody = QStringLiteral("Body");
const QString kModified = QStringLiteral("LastModificationTime");

// A contact column and the store property it is exchanged with.
struct SyncContactField {
    const char* column;
    const char* property;
};
// The text fields of a contact in the order they are sent; Birthday and
// Anniversary go after the first four.
const SyncContactField kSyncContactTexts[] = {
    {"uwkaddress", "CompanyName"},
    {"uemail", "Email1Address"},
    {"text1", "Email2Address"},
    {"uhtml", "WebPage"},
    {"uzw", "JobTitle"},
    {"upo", "Spouse"},
    {"unc", "NickName"},
    {"ujtdz", "HomeAddress"},
    {"uhtlp", "HomeTelephoneNumber"},
    {"uwtlp", "CompanyMainTelephoneNumber"},
    {"uwcz", "BusinessFaxNumber"},
    {"text2", "BusinessAddress"},
    {"umtel", "MobileTelephoneNumber"},
};
constexpr int kSyncTextsBeforeDates = 4;

QString syncLatin(const char* s)
{
    return QString::fromLatin1(s);
}

// The time a row written from the item takes: its modification time, or
// now when the store gives none.
QDateTime syncItemTime(const StoreItem& item)
{
    const QDateTime t = item.moment(kModified);
    return IsStoreNoDate(t) ? Clock::now() : t;
}

// Whether the item changed after the row: an item without a time of its
// own never counts as newer (it is taken in only when the account lacks it).
bool syncItemNewer(const StoreItem& item, const QDateTime& rowTime)
{
    const QDateTime t = item.moment(kModified);
    return !IsStoreNoDate(t) && t > rowTime;
}

// Whether the row changed after the item: an item without a time of its own
// counts as older, so it takes the account's values once.
bool syncItemOlder(const StoreItem& item, const QDateTime& rowTime)
{
    const QDateTime t = item.moment(kModified);
    return rowTime.isValid() && (IsStoreNoDate(t) || t < rowTime);
}

// A date property as the account stores it: none for the store's no-date.
QVariant syncDateValue(const StoreItem& item, const QString& name)
{
    const QDateTime t = item.moment(name);
    return IsStoreNoDate(t) ? QVariant() : DbTime::toDb(t);
}

// Whether a moment read from a row is a date (not empty, not the zero day).
bool syncHasDay(const QDateTime& t)
{
    return t.isValid() && t.date() != QDate(1899, 12, 30) && !IsStoreNoDate(t);
}

// Inserts a row of the columns and values; its new id, or 0 on failure.
qint64 syncInsert(Database& db, const char* table, const QStringList& columns, const QVariantList& values)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    const QString sql = QStringLiteral("insert into ") + syncLatin(table) + QStringLiteral(" (") +
                        columns.join(QLatin1Char(',')) + QStringLiteral(") values (") + marks.join(QLatin1Char(',')) +
                        QLatin1Char(')');
    if (!db.exec(sql, values)) return 0;
    return db.lastInsertId();
}

// Updates the columns of the row whose key column holds id.
bool syncUpdate(Database& db, const char* table, const char* key, qint64 id, const QStringList& columns,
                QVariantList values)
{
    QStringList sets;
    for (const QString& c : columns) sets << c + QStringLiteral("=?");
    values << id;
    return db.exec(QStringLiteral("update ") + syncLatin(table) + QStringLiteral(" set ") +
                       sets.join(QLatin1Char(',')) + QStringLiteral(" where ") + syncLatin(key) +
                       QStringLiteral("=?"),
                   values);
}

// The text of an in-basket note as stored (legacy rows keep it enciphered).
QString syncNoteText(const QString& stored, const QString& isjm)
{
    return isjm.trimmed() == QLatin1String("2") ? stored : DecryptHex(stored);
}

// A matched row: its key and its time.
struct SyncRow {
    qint64 id = 0;
    QDateTime time;
    bool legacy = false;
};

// The contact rows by their plain name (the first in table order wins).
QHash<QString, SyncRow> syncContactIndex(Database& db)
{
    QHash<QString, SyncRow> out;
    SqlCursor c(db, QStringLiteral("select keyid,uname,kzfield2,updatetime from userinfo where nodetype=2 order by keyid"));
    const int cId = c.column(QLatin1StringView("keyid")), cName = c.column(QLatin1StringView("uname")),
              cMark = c.column(QLatin1StringView("kzfield2")), cTime = c.column(QLatin1StringView("updatetime"));
    while (c.next()) {
        const QString mark = c.textOr(cMark);
        const QString name = CryptContactField(c.textOr(cName), QStringLiteral("uname"), mark, true);
        if (out.contains(name)) continue;
        out.insert(name, {c.integer(cId), c.moment(cTime), mark.trimmed() != QLatin1String("2")});
    }
    return out;
}

} // namespace

SyncPasses::SyncPasses(Database& db, ItemStore& store, SyncProgress progress)
    : db_(db), store_(store), progress_(std::move(progress))
{
}

QPair<QString, QString> SyncPasses::NameParts(const QString& name)
{
    if (name.isEmpty() || name.at(0).unicode() < 0x80) return {QString(), name};
    const int first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    if (name.size() <= first) return {name, name};
    return {name.left(first), name.mid(first)};
}

QString SyncPasses::ProgressText(int percent)
{
    if (percent == 0) return QStringLiteral("未开始");
    if (percent == 100) return QStringLiteral("已完成");
    return QStringLiteral("进行中");
}

void SyncPasses::begin(int steps, const QString& caption, const QString& label)
{
    if (!caption.isEmpty() && progress_.caption) progress_.caption(caption);
    if (!label.isEmpty() && progress_.label) progress_.label(label);
    if (progress_.start) progress_.start(steps);
}

void SyncPasses::step()
{
    if (progress_.step) progress_.step();
}

// ---- contacts ---------------------------------------------------------------

SyncResult SyncPasses::SyncContacts(int direction)
{
    SyncResult r;
    std::unique_ptr<StoreFolder> folder = store_.openDefaultFolder(StoreFolderKind::Contacts);
    if (!folder) return r;
    r.reached = true;
    r.skipped = folder->unreadable();
    if (direction == 2 || direction == 3) contactsFromStore(*folder, r, 0, 1, true, true);
    if (direction == 1 || direction == 3) contactsToStore(*folder, r);
    return r;
}

SyncResult SyncPasses::ImportContacts(qint64 targetGroup, bool withInitials)
{
    SyncResult r;
    int level = 1;
    if (targetGroup > 0) {
        SqlCursor c(db_, QStringLiteral("select nodelevel from userinfo where keyid=?"), {targetGroup});
        if (c.next()) level = int(c.integerOr(0, 0)) + 1;
    }
    std::unique_ptr<StoreFolder> folder = store_.openDefaultFolder(StoreFolderKind::Contacts);
    if (!folder) return r;
    r.reached = true;
    r.skipped = folder->unreadable();
    contactsFromStore(*folder, r, targetGroup, level, false, withInitials);
    return r;
}

void SyncPasses::contactsFromStore(StoreFolder& folder, SyncResult& r, qint64 group, int level, bool sync,
                                   bool withInitials)
{
    const int n = folder.count();
    begin(n, QStringLiteral("正在同步人脉到墨舟..."), {});
    Transaction t(db_);
    if (!t.isActive()) {
        r.failed = true;
        return;
    }
    QHash<QString, SyncRow> rows = syncContactIndex(db_);
    const QStringList userColumns = db_.columns(QStringLiteral("userinfo"));
    for (int i = 1; i <= n; ++i) {
        StoreItemPtr item = folder.item(i);
        // An item that is not a contact ends the pass, keeping what was
        // written so far.
        if (!item || !item->isKind(StoreItemKind::Contact)) break;
        const QString name = item->text(kSubject);
        const auto found = rows.constFind(name);
        const QDateTime itemTime = syncItemTime(*item);
        if (found != rows.constEnd() && (!sync || !syncItemNewer(*item, found->time))) {
            step();
            continue;
        }
        QStringList cols{QStringLiteral("uname"), QStringLiteral("text44")};
        QVariantList vals{name, item->text(QStringLiteral("FirstName"))};
        if (sync) {
            cols << QStringLiteral("text30") << QStringLiteral("ufz");
            vals << item->text(QStringLiteral("LastName")) << item->text(kBody);
        }
        for (const SyncContactField& f : kSyncContactTexts) {
            cols << syncLatin(f.column);
            vals << item->text(syncLatin(f.property));
        }
        const QDateTime birthday = item->moment(QStringLiteral("Birthday"));
        if (!IsStoreNoDate(birthday)) {
            cols << QStringLiteral("glrq");
            vals << DbTime::toDb(QDateTime(birthday.date(), QTime(0, 0)));
        }
        const QDateTime anniversary = item->moment(QStringLiteral("Anniversary"));
        if (!IsStoreNoDate(anniversary)) {
            cols << QStringLiteral("ujhjnr");
            vals << anniversary.date().toString(QStringLiteral("yyyy-MM-dd"));
        }
        if (withInitials) {
            cols << QStringLiteral("kzfield1");
            vals << PinyinInitials(name);
        }
        cols << QStringLiteral("kzfield2") << QStringLiteral("updatetime");
        vals << QStringLiteral("2") << DbTime::toDb(itemTime);
        if (found == rows.constEnd()) {
            cols << QStringLiteral("nodetype") << QStringLiteral("readcount") << QStringLiteral("inserttime")
                 << QStringLiteral("nodeindex") << QStringLiteral("nodeparentkey") << QStringLiteral("nodelevel");
            vals << 2 << 1 << DbTime::toDb(Clock::now()) << 0 << group << level;
            const qint64 id = syncInsert(db_, "userinfo", cols, vals);
            if (id <= 0) {
                r.failed = true;
            } else {
                rows.insert(name, {id, itemTime, false});
                ChangeNotices::announce(RecordKind::Contact, id, ChangeKind::Inserted);
                ++r.written;
            }
        } else {
            // A legacy row becomes a plain one: its other enciphered
            // columns are written deciphered with it.
            if (found->legacy) {
                const QSet<QString> mapped(cols.begin(), cols.end());
                SqlCursor c(db_, QStringLiteral("select * from userinfo where keyid=?"), {found->id});
                if (c.next()) {
                    const QString mark = c.textOr(c.column(QLatin1StringView("kzfield2")));
                    for (const QString& column : userColumns) {
                        if (mapped.contains(column) || !CryptFieldList().contains(column + QLatin1Char(',')))
                            continue;
                        const int at = c.column(QLatin1StringView(column.toLatin1()));
                        if (at < 0 || c.isNull(at)) continue;
                        cols << column;
                        vals << CryptContactField(c.textOr(at), column, mark, true);
                    }
                }
            }
            if (!syncUpdate(db_, "userinfo", "keyid", found->id, cols, vals)) {
                r.failed = true;
            } else {
                ChangeNotices::announce(RecordKind::Contact, found->id, ChangeKind::Updated);
                rows[name] = {found->id, itemTime, false};
                ++r.written;
            }
        }
        step();
    }
    if (!t.commit()) r.failed = true;
}

void SyncPasses::contactsToStore(StoreFolder& folder, SyncResult& r)
{
    struct Row {
        qint64 id;
        QDateTime time;
        QString name, body, anniversary;
        QDateTime birthday;
        QStringList texts;
    };
    QVector<Row> rows;
    {
        SqlCursor c(db_, QStringLiteral("select * from userinfo where nodetype=2 order by keyid"));
        const int cId = c.column(QLatin1StringView("keyid")), cMark = c.column(QLatin1StringView("kzfield2")),
                  cTime = c.column(QLatin1StringView("updatetime")), cBirth = c.column(QLatin1StringView("glrq"));
        QVector<int> textColumns;
        for (const SyncContactField& f : kSyncContactTexts) textColumns << c.column(QLatin1StringView(f.column));
        auto plain = [&c, cMark](const char* column) {
            const int at = c.column(QLatin1StringView(column));
            return CryptContactField(c.textOr(at), syncLatin(column), c.textOr(cMark), true);
        };
        while (c.next()) {
            Row row{c.integer(cId), c.moment(cTime), plain("uname"), plain("ufz"), plain("ujhjnr"), c.moment(cBirth), {}};
            for (const SyncContactField& f : kSyncContactTexts) row.texts << plain(f.column);
            rows << row;
        }
        if (c.failed()) r.failed = true;
    }
    begin(int(rows.size()), {}, QStringLiteral("正在同步人脉到OutLook..."));
    Transaction t(db_);
    for (const Row& row : rows) {
        StoreItemPtr item = folder.find(kSubject, row.name);
        const bool isNew = !item;
        if (item && !syncItemOlder(*item, row.time)) {
            step();
            continue;
        }
        bool ok = true;
        if (isNew) {
            item = folder.add();
            const QPair<QString, QString> parts = NameParts(row.name);
            ok = item && item->setProperty(kSubject, row.name) && item->setProperty(QStringLiteral("LastName"), parts.first) &&
                 item->setProperty(QStringLiteral("FirstName"), parts.second);
        }
        for (int i = 0; ok && i < int(std::size(kSyncContactTexts)); ++i) {
            if (i == kSyncTextsBeforeDates) {
                // A failing date leaves the other fields to be set.
                if (syncHasDay(row.birthday))
                    (void)item->setProperty(QStringLiteral("Birthday"), QDateTime(row.birthday.date(), QTime(0, 0)));
                if (!row.anniversary.trimmed().isEmpty()) {
                    const QDateTime a = DbTime::fromDb(row.anniversary.trimmed());
                    if (a.isValid()) (void)item->setProperty(QStringLiteral("Anniversary"), a);
                }
            }
            ok = item->setProperty(syncLatin(kSyncContactTexts[i].property), row.texts.at(i));
        }
        ok = ok && item->setProperty(kBody, row.body) && item->save();
        if (!ok) {
            // The item is skipped.
            r.failed = true;
        } else {
            ++r.sent;
            const QDateTime saved = item->moment(kModified);
            if (saved.isValid() &&
                syncUpdate(db_, "userinfo", "keyid", row.id, {QStringLiteral("updatetime")}, {DbTime::toDb(saved)}))
                ChangeNotices::announce(RecordKind::Contact, row.id, ChangeKind::Updated);
        }
        step();
    }
    if (t.isActive() && !t.commit()) r.failed = true;
}

// ---- tasks ------------------------------------------------------------------

SyncResult SyncPasses::SyncTasks(int direction)
{
    SyncResult r;
    std::unique_ptr<StoreFolder> folder = store_.openDefaultFolder(StoreFolderKind::Tasks);
    if (!folder) return r;
    r.reached = true;
    r.skipped = folder->unreadable();
    if (direction == 2 || direction == 3) tasksFromStore(*folder, r);
    if (direction == 1 || direction == 3) tasksToStore(*folder, r);
    return r;
}

void SyncPasses::tasksFromStore(StoreFolder& folder, SyncResult& r)
{
    const int n = folder.count();
    begin(n, QStringLiteral("正在同步任务到墨舟..."), {});
    Transaction t(db_);
    if (!t.isActive()) {
        r.failed = true;
        return;
    }
    QHash<QString, SyncRow> rows;
    {
        SqlCursor c(db_, QStringLiteral("select id,rctitle,updatetime from mytask order by id"));
        while (c.next())
            if (!rows.contains(c.textOr(1))) rows.insert(c.textOr(1), {c.integer(0), c.moment(2), false});
    }
    for (int i = 1; i <= n; ++i) {
        StoreItemPtr item = folder.item(i);
        if (!item || !item->isKind(StoreItemKind::Task)) break;
        const QString subject = item->text(kSubject);
        const auto found = rows.constFind(subject);
        const QDateTime itemTime = syncItemTime(*item);
        if (found != rows.constEnd() && !syncItemNewer(*item, found->time)) {
            step();
            continue;
        }
        const int percent = item->property(QStringLiteral("PercentComplete")).toInt();
        const bool alarmOn = item->property(QStringLiteral("ReminderSet")).toBool();
        const QVariant start = syncDateValue(*item, QStringLiteral("StartDate"));
        const QVariant alarm = syncDateValue(*item, QStringLiteral("ReminderTime"));
        const QString sound = item->text(QStringLiteral("ReminderSoundFile"));
        const QStringList cols{QStringLiteral("rctitle"),  QStringLiteral("startdtime"), QStringLiteral("enddtime"),
                               QStringLiteral("alarmdate"), QStringLiteral("soundfile"), QStringLiteral("remarck"),
                               QStringLiteral("progress"), QStringLiteral("isalarm"),   QStringLiteral("txxxmsg"),
                               QStringLiteral("updatetime")};
        const QVariantList vals{subject, start, syncDateValue(*item, QStringLiteral("DueDate")), alarm, sound,
                                item->text(kBody), percent, alarmOn ? 1 : 0, ProgressText(percent),
                                DbTime::toDb(itemTime)};
        qint64 id = 0;
        if (found == rows.constEnd()) {
            id = syncInsert(db_, "mytask", cols, vals);
            if (id > 0) {
                rows.insert(subject, {id, itemTime, false});
                ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Inserted);
            }
        } else if (syncUpdate(db_, "mytask", "id", found->id, cols, vals)) {
            id = found->id;
            rows[subject] = {id, itemTime, false};
            ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Updated);
        }
        // The task's reminder rows follow its reminder.
        TaskReminderPlan plan;
        plan.taskId = id;
        plan.subject = subject;
        plan.actionPath = sound;
        plan.progress = percent;
        plan.alarmOn = alarmOn && alarm.isValid();
        plan.alarmAt = DbTime::fromDb(alarm);
        plan.taskStart = DbTime::fromDb(start).date();
        if (id <= 0 || !RebuildTaskReminders(db_, plan)) r.failed = true;
        else ++r.written;
        step();
    }
    if (!t.commit()) r.failed = true;
}

void SyncPasses::tasksToStore(StoreFolder& folder, SyncResult& r)
{
    struct Row {
        qint64 id;
        QString subject, sound, body;
        QDateTime start, due, alarm, time;
        int progress;
        bool alarmOn;
    };
    QVector<Row> rows;
    {
        SqlCursor c(db_, QStringLiteral("select id,rctitle,startdtime,enddtime,alarmdate,soundfile,remarck,progress,"
                                        "isalarm,updatetime from mytask order by id"));
        while (c.next())
            rows << Row{c.integer(0), c.textOr(1),      c.textOr(5), c.textOr(6),      c.moment(2),
                        c.moment(3),  c.moment(4),      c.moment(9), int(c.integerOr(7, 0)), c.flag(8)};
        if (c.failed()) r.failed = true;
    }
    begin(int(rows.size()), {}, QStringLiteral("正在同步任务到OutLook..."));
    Transaction t(db_);
    for (const Row& row : rows) {
        StoreItemPtr item = folder.find(kSubject, row.subject);
        if (item && !syncItemOlder(*item, row.time)) {
            step();
            continue;
        }
        bool ok = true;
        if (!item) {
            item = folder.add();
            ok = item && item->setProperty(kSubject, row.subject);
        }
        ok = ok && item->setProperty(QStringLiteral("StartDate"), StoreNoDate());
        if (ok && syncHasDay(row.start)) ok = item->setProperty(QStringLiteral("StartDate"), row.start);
        if (ok && syncHasDay(row.due)) ok = item->setProperty(QStringLiteral("DueDate"), row.due);
        ok = ok && item->setProperty(QStringLiteral("ReminderTime"), syncHasDay(row.alarm) ? row.alarm : StoreNoDate()) &&
             item->setProperty(QStringLiteral("ReminderSoundFile"), row.sound) && item->setProperty(kBody, row.body) &&
             item->setProperty(QStringLiteral("PercentComplete"), row.progress) &&
             item->setProperty(QStringLiteral("ReminderSet"), row.alarmOn) && item->save();
        if (!ok) {
            r.failed = true;
        } else {
            ++r.sent;
            const QDateTime saved = item->moment(kModified);
            if (saved.isValid() &&
                syncUpdate(db_, "mytask", "id", row.id, {QStringLiteral("updatetime")}, {DbTime::toDb(saved)}))
                ChangeNotices::announce(RecordKind::Task, row.id, ChangeKind::Updated);
        }
        step();
    }
    if (t.isActive() && !t.commit()) r.failed = true;
}

// ---- calendar ---------------------------------------------------------------

namespace {

// The end the account stores for an appointment: an all-day one ends a
// second before the day after its last day.
QDateTime syncRowEnd(const QDateTime& itemEnd, bool allDay)
{
    return allDay ? itemEnd.addSecs(-1) : itemEnd;
}

// Whether a row and an item are the same appointment: the same day of start
// and, all-day, the same last day, else the same minute of end.
bool syncSameDates(const QDateTime& rowStart, const QDateTime& rowEnd, const QDateTime& itemStart,
                   const QDateTime& itemEnd, bool allDay)
{
    const QString f = allDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm");
    return rowStart.toString(f) == itemStart.toString(f) &&
           rowEnd.toString(f) == syncRowEnd(itemEnd, allDay).toString(f);
}

} // namespace

SyncResult SyncPasses::SyncCalendar(int direction)
{
    SyncResult r;
    std::unique_ptr<StoreFolder> folder = store_.openDefaultFolder(StoreFolderKind::Calendar);
    if (!folder) return r;
    const QDate today = Clock::now().date();
    std::unique_ptr<StoreFolder> window =
        folder->restrict(QDateTime(today.addDays(-100), QTime(0, 0)), QDateTime(today.addDays(100), QTime(0, 0)));
    if (!window) return r;
    r.reached = true;
    r.skipped = folder->unreadable();
    if (direction == 2 || direction == 3) calendarFromStore(*window, r);
    if (direction == 1 || direction == 3) calendarToStore(*folder, *window, r);
    return r;
}

void SyncPasses::calendarFromStore(StoreFolder& window, SyncResult& r)
{
    const int n = window.count();
    begin(n, QStringLiteral("正在同步日程到墨舟..."), {});
    Transaction t(db_);
    if (!t.isActive()) {
        r.failed = true;
        return;
    }
    const QDateTime now = Clock::now();
    for (int i = 1; i <= n; ++i) {
        // A missing item, or one that is not an appointment, ends the pass.
        StoreItemPtr item = window.item(i);
        if (!item) break;
        if (!item->isKind(StoreItemKind::Appointment)) {
            step();
            break;
        }
        const QString subject = item->text(kSubject);
        const bool allDay = item->property(QStringLiteral("AllDayEvent")).toBool();
        const QDateTime start = item->moment(QStringLiteral("Start"));
        const QDateTime end = syncRowEnd(item->moment(QStringLiteral("End")), allDay);
        if (!start.isValid() || !end.isValid()) {
            step();
            continue;
        }
        const int cut = allDay ? 10 : 16;
        const QString f = allDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm");
        {
            SqlCursor c(db_, QStringLiteral("select id from rctable where rctitle=? and substr(startdate,1,?)=? and "
                                            "substr(enddate,1,?)=? limit 1"),
                        {subject, cut, start.toString(f), cut, end.toString(f)});
            if (c.next()) continue; // existing items are never changed from the store
            if (c.failed()) {
                r.failed = true;
                step();
                continue;
            }
        }
        const int minutes = item->property(QStringLiteral("ReminderMinutesBeforeStart")).toInt();
        const QDateTime alarm = start.addSecs(-qint64(minutes) * 60);
        const bool alarmOn = item->property(QStringLiteral("ReminderSet")).toBool();
        const QStringList cols{QStringLiteral("rctitle"),   QStringLiteral("isqtsj"),   QStringLiteral("startdate"),
                               QStringLiteral("enddate"),   QStringLiteral("alarmdate"), QStringLiteral("soundfile"),
                               QStringLiteral("qvtext4"),   QStringLiteral("isalarm"),  QStringLiteral("updatetime"),
                               QStringLiteral("groupid"),   QStringLiteral("gqwtx")};
        const QVariantList vals{subject,
                                allDay ? 1 : 0,
                                DbTime::toDb(start),
                                DbTime::toDb(end),
                                DbTime::toDb(alarm),
                                item->text(QStringLiteral("ReminderSoundFile")),
                                item->text(kBody),
                                alarmOn ? 1 : 0,
                                DbTime::toDb(syncItemTime(*item)),
                                0,
                                alarmOn && alarm < now ? 1 : 0};
        const qint64 id = syncInsert(db_, "rctable", cols, vals);
        if (id <= 0) {
            r.failed = true;
        } else {
            ChangeNotices::announce(RecordKind::ScheduleOccurrence, id, ChangeKind::Inserted);
            ++r.written;
        }
        step();
    }
    if (!t.commit()) r.failed = true;
}

void SyncPasses::calendarToStore(StoreFolder& folder, StoreFolder& window, SyncResult& r)
{
    struct Row {
        qint64 id;
        QString subject, sound, body;
        QDateTime start, end, alarm, time;
        bool allDay, alarmOn;
    };
    // Only rows inside the store's window are sent: one outside it could
    // never be matched again and would be added on every run.
    const QDate today = Clock::now().date();
    QVector<Row> rows;
    {
        SqlCursor c(db_, QStringLiteral("select id,rctitle,soundfile,qvtext4,startdate,enddate,alarmdate,updatetime,"
                                        "isqtsj,isalarm from rctable where enddate>? and startdate<? order by id"),
                    {DbTime::toDb(QDateTime(today.addDays(-100), QTime(0, 0))),
                     DbTime::toDb(QDateTime(today.addDays(100), QTime(0, 0)))});
        while (c.next())
            rows << Row{c.integer(0), c.textOr(1),  c.textOr(2),  c.textOr(3), c.moment(4),
                        c.moment(5),  c.moment(6),  c.moment(7),  c.flag(8),   c.flag(9)};
        if (c.failed()) r.failed = true;
    }
    begin(int(rows.size()), {}, QStringLiteral("正在同步日程到OutLook..."));
    Transaction t(db_);
    for (const Row& row : rows) {
        if (!row.start.isValid() || !row.end.isValid()) {
            step();
            continue;
        }
        // The item of that subject and those dates (the first of the
        // subject may be another occurrence).
        auto same = [&row](const StoreItemPtr& it) {
            return it && syncSameDates(row.start, row.end, it->moment(QStringLiteral("Start")),
                                       it->moment(QStringLiteral("End")), row.allDay);
        };
        StoreItemPtr item = window.find(kSubject, row.subject);
        if (item && !same(item)) {
            item.reset();
            for (int i = 1, n = window.count(); i <= n && !item; ++i) {
                StoreItemPtr other = window.item(i);
                if (other && other->text(kSubject) == row.subject && same(other)) item = other;
            }
        }
        if (item && !syncItemOlder(*item, row.time)) {
            step();
            continue;
        }
        bool ok = true;
        if (!item) {
            item = folder.add();
            ok = item && item->setProperty(kSubject, row.subject);
        }
        ok = ok && item->setProperty(QStringLiteral("AllDayEvent"), row.allDay) &&
             item->setProperty(QStringLiteral("Start"), row.start) &&
             item->setProperty(QStringLiteral("End"), row.allDay ? row.end.addSecs(1) : row.end);
        if (ok && row.alarmOn && row.alarm.isValid() && row.alarm < row.start)
            ok = item->setProperty(QStringLiteral("ReminderMinutesBeforeStart"), int(row.alarm.secsTo(row.start) / 60));
        ok = ok && item->setProperty(QStringLiteral("ReminderSoundFile"), row.sound) &&
             item->setProperty(kBody, row.body) && item->setProperty(QStringLiteral("ReminderSet"), row.alarmOn) &&
             item->save();
        step();
        if (!ok) {
            // An item that cannot be written ends the pass.
            r.failed = true;
            break;
        }
        ++r.sent;
        const QDateTime saved = item->moment(kModified);
        if (saved.isValid() &&
            syncUpdate(db_, "rctable", "id", row.id, {QStringLiteral("updatetime")}, {DbTime::toDb(saved)}))
            ChangeNotices::announce(RecordKind::ScheduleOccurrence, row.id, ChangeKind::Updated);
    }
    if (t.isActive() && !t.commit()) r.failed = true;
}

// ---- notes --------------------------------------------------------------------

SyncResult SyncPasses::SyncNotes(int direction)
{
    SyncResult r;
    std::unique_ptr<StoreFolder> folder = store_.openDefaultFolder(StoreFolderKind::Notes);
    if (!folder) return r;
    r.reached = true;
    r.skipped = folder->unreadable();
    if (direction == 2 || direction == 3) notesFromStore(*folder, r);
    if (direction == 1 || direction == 3) notesToStore(*folder, r);
    return r;
}

void SyncPasses::notesFromStore(StoreFolder& folder, SyncResult& r)
{
    const int n = folder.count();
    begin(n, QStringLiteral("正在同步便签到墨舟..."), {});
    Transaction t(db_);
    if (!t.isActive()) {
        r.failed = true;
        return;
    }
    qint64 lastKey = db_.scalar(QStringLiteral("select max(keyid) from usernote")).toLongLong();
    // Notes are matched on their whole text (a subject is only its first line).
    QHash<QString, SyncRow> rows;
    {
        SqlCursor c(db_, QStringLiteral("select keyid,nodetitle,isjm,updatedate from usernote order by rowid"));
        while (c.next()) {
            const QString text = syncNoteText(c.textOr(1), c.textOr(2));
            if (!rows.contains(text)) rows.insert(text, {c.integer(0), c.moment(3), c.textOr(2).trimmed() != "2"});
        }
    }
    for (int i = 1; i <= n; ++i) {
        StoreItemPtr item = folder.item(i);
        if (!item || !item->isKind(StoreItemKind::Note)) break;
        const QString body = item->text(kBody);
        const auto found = rows.constFind(body);
        const QDateTime itemTime = syncItemTime(*item);
        if (found != rows.constEnd() && !syncItemNewer(*item, found->time)) {
            step();
            continue;
        }
        const QDateTime created = item->moment(QStringLiteral("CreationTime"));
        const QStringList cols{QStringLiteral("nodetitle"), QStringLiteral("isjm"), QStringLiteral("updatedate"),
                               QStringLiteral("createdate")};
        const QVariantList vals{body, QStringLiteral("2"), DbTime::toDb(itemTime),
                                DbTime::toDb(IsStoreNoDate(created) ? itemTime : created)};
        if (found == rows.constEnd()) {
            const qint64 key = lastKey + 1;
            if (syncInsert(db_, "usernote", QStringList{QStringLiteral("keyid")} + cols, QVariantList{key} + vals) <= 0) {
                r.failed = true;
            } else {
                lastKey = key;
                rows.insert(body, {key, itemTime, false});
                ChangeNotices::announce(RecordKind::Inbox, key, ChangeKind::Inserted);
                ++r.written;
            }
        } else if (!syncUpdate(db_, "usernote", "keyid", found->id, cols, vals)) {
            r.failed = true;
        } else {
            rows[body] = {found->id, itemTime, false};
            ChangeNotices::announce(RecordKind::Inbox, found->id, ChangeKind::Updated);
            ++r.written;
        }
        step();
    }
    if (!t.commit()) r.failed = true;
}

void SyncPasses::notesToStore(StoreFolder& folder, SyncResult& r)
{
    struct Row {
        qint64 key;
        QString text;
        QDateTime time;
    };
    QVector<Row> rows;
    {
        SqlCursor c(db_, QStringLiteral("select keyid,nodetitle,isjm,updatedate from usernote order by rowid"));
        while (c.next()) rows << Row{c.integer(0), syncNoteText(c.textOr(1), c.textOr(2)), c.moment(3)};
        if (c.failed()) r.failed = true;
    }
    begin(int(rows.size()), {}, QStringLiteral("正在同步便签到OutLook..."));
    Transaction t(db_);
    for (const Row& row : rows) {
        StoreItemPtr item = folder.find(kBody, row.text);
        if (item && !syncItemOlder(*item, row.time)) {
            step();
            continue;
        }
        if (!item) item = folder.add();
        if (!item || !item->setProperty(kBody, row.text) || !item->save()) {
            r.failed = true;
        } else {
            ++r.sent;
            const QDateTime saved = item->moment(kModified);
            if (saved.isValid() &&
                syncUpdate(db_, "usernote", "keyid", row.key, {QStringLiteral("updatedate")}, {DbTime::toDb(saved)}))
                ChangeNotices::announce(RecordKind::Inbox, row.key, ChangeKind::Updated);
        }
        step();
    }
    if (t.isActive() && !t.commit()) r.failed = true;
}
