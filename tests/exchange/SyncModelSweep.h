#pragma once
// A reference model of the sync's three-way merge, and random sequences of
// edits on both sides of one kind (every field of the kind's map, its key
// too, read from SyncPasses::fields and keyField; creations, deletions,
// renames, records of one name, changes of the machine's zone) with passes
// in random directions against a store in memory whose items keep their
// moments as instants, as files do. After every pass each side is compared
// with the model: no value an edit set is lost unless a later edit of the
// same field on the other side replaced it, and then that field is named;
// a field written from one side holds the other's value (in the zone of
// the moment); no record is doubled; a record deleted on one side stays on
// the other and is named; after a pass both ways nothing is left to go.
//
// The model (Rec, modelPass) keeps per field what each side holds and what
// both held when they last agreed, a side's moments in its own terms (the
// account: its wall-clock time; the store: the instant).
//
// Not swept here: a schedule item's repeat (a series has rows of its own:
// tests/exchange/tst_syncseries.cpp), and a contact's family and given name
// following a rename in the account (tests/exchange/tst_syncpasses.cpp):
// the sweep's names are never made of their parts.
#include "MemoryItemStore.h"

#include "exchange/SyncPasses.h"
#include "exchange/SyncState.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/SqlCursor.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <ctime>
#include <functional>

namespace SyncModel {

// A kind as the sweep drives it.
struct Kind {
    const char* name;
    StoreFolderKind folder;
    SyncResult (SyncPasses::*routine)(int);
    MemoryFolder MemoryItemStore::*store;
    const char* state;
    const char* table;
    const char* id;
    const char* time;
    const char* insert; // a new row of a key and a time
};

inline const Kind kKinds[] = {
    {"contacts", StoreFolderKind::Contacts, &SyncPasses::syncContacts, &MemoryItemStore::contacts, SyncState::Contacts,
     "userinfo", "keyid", "updatetime",
     "insert into userinfo (uname,nodetype,nodeparentkey,nodelevel,kzfield2,updatetime) values (?,2,0,1,'2',?)"},
    {"tasks", StoreFolderKind::Tasks, &SyncPasses::syncTasks, &MemoryItemStore::tasks, SyncState::Tasks, "mytask", "id",
     "updatetime", "insert into mytask (rctitle,updatetime) values (?,?)"},
    {"calendar", StoreFolderKind::Calendar, &SyncPasses::syncCalendar, &MemoryItemStore::calendar, SyncState::Calendar,
     "rctable", "id", "updatetime",
     "insert into rctable (rctitle,updatetime,startdate,enddate,isqtsj,groupid) values "
     "(?,?,datetime('now','localtime'),datetime('now','localtime','+1 hour'),0,0)"},
    {"notes", StoreFolderKind::Notes, &SyncPasses::syncNotes, &MemoryItemStore::notes, SyncState::Notes, "usernote",
     "keyid", "updatedate",
     "insert into usernote (keyid,nodetitle,isjm,updatedate,createdate) values "
     "((select ifnull(max(keyid),0)+1 from usernote),?1,'2',?2,?2)"},
};

// A value in one side's terms: its moments as texts, the account's by the
// wall-clock time, the store's by the instant; and back into local time.
inline QVariant sideTerms(const QVariant& v, bool account)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        if (!t.isValid()) return QVariant();
        return account ? QStringLiteral("\x1eL") + t.toLocalTime().toString(Qt::ISODate)
                       : QStringLiteral("\x1eU") + t.toUTC().toString(Qt::ISODate);
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& x : v.toList()) out << sideTerms(x, account);
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out, m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) out.insert(it.key(), sideTerms(it.value(), account));
        return out;
    }
    default: return v;
    }
}

inline QVariant localValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString t = v.toString();
        if (t.startsWith(QStringLiteral("\x1eL"))) return QDateTime::fromString(t.mid(2), Qt::ISODate);
        if (t.startsWith(QStringLiteral("\x1eU"))) {
            const QDateTime u = QDateTime::fromString(t.mid(2), Qt::ISODate);
            return QDateTime(u.date(), u.time(), QTimeZone::utc()).toLocalTime();
        }
        return v;
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& x : v.toList()) out << localValue(x);
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out, m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) out.insert(it.key(), localValue(it.value()));
        return out;
    }
    default: return v;
    }
}

inline bool holdsMoment(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) return true;
    if (v.typeId() == QMetaType::QString) return v.toString().startsWith(QChar(0x1e));
    for (const QVariant& x : v.toList())
        if (holdsMoment(x)) return true;
    for (const QVariant& x : v.toMap())
        if (holdsMoment(x)) return true;
    return false;
}

// A record of the model: each side's row or item, its fields as each side
// holds them and as both held when they last agreed.
struct Rec {
    qint64 row = 0;                     // 0: none in the account
    std::shared_ptr<MemoryItem> item;   // null: none in the store
    bool synced = false;                // paired by a pass
    bool rowGone = false, itemGone = false;
    QVariantList a, s, ha, hs;          // side terms
    QVector<bool> inStep;               // both read alike in the zone of the moment
    QString aTime;                      // the row's stored time
    QDateTime sTime;                    // the item's own time
    // What the last pass that looked at the pair recorded of each side's
    // time (empty, invalid: a side still has values to take) and the zone
    // it read the item's time in: a pass looks again at a pair whose
    // side's time moved since.
    QString seenA;
    QDateTime seenS;
    int seenZone = 0;
};

// Writes a field's value into a row (the account's editor as a user
// leaves it): its columns by kind and caption.
using RowWriter = std::function<bool(Database&, qint64 id, const QVariant& v)>;

inline QVariant columnValue(const QVariant& v)
{
    if (SyncField::isNone(v)) return QVariant();
    if (v.typeId() == QMetaType::QDateTime) return DbTime::toDb(v.toDateTime());
    return v;
}

inline RowWriter columnWriter(const char* table, const char* id, QStringList columns, bool emptyText = true)
{
    return [=](Database& db, qint64 row, const QVariant& v) {
        QVariant value = columnValue(v);
        if (!value.isValid() && emptyText) value = QString();
        bool ok = true;
        for (const QString& c : columns)
            ok = ok && db.exec(QStringLiteral("update ") + QLatin1String(table) + QStringLiteral(" set ") + c +
                                   QStringLiteral("=? where ") + QLatin1String(id) + QStringLiteral("=?"),
                               {value, row});
        return ok;
    };
}

inline QHash<QString, RowWriter> rowWriters()
{
    QHash<QString, RowWriter> w;
    const QList<QPair<const char*, const char*>> contactColumns{
        {"姓名", "uname"},     {"姓", "text30"},       {"名", "text44"},        {"单位", "uwkaddress"},
        {"部门", "ubm2"},
        {"电子邮件", "uemail"}, {"电子邮件2", "text1"}, {"网页", "uhtml"},       {"职务", "uzw"},
        {"配偶姓名", "upo"},    {"昵称", "unc"},        {"家庭地址", "ujtdz"},   {"住宅电话", "uhtlp"},
        {"办公电话", "uwtlp"},  {"单位传真", "uwcz"},   {"单位地址", "text2"},   {"手机号码", "umtel"},
        {"备注", "ufz"}};
    for (const auto& [caption, column] : contactColumns)
        w.insert(QStringLiteral("contacts/") + QString::fromUtf8(caption), columnWriter("userinfo", "keyid", {column}));
    w.insert(QStringLiteral("contacts/生日"), [](Database& db, qint64 row, const QVariant& v) {
        const QString text = v.toString(), day = text.section(QLatin1Char(' '), 1);
        if (SyncField::isNone(v))
            return db.exec("update userinfo set glrq=null,udtfmt='',uhsr='',srmd='' where keyid=?", {row});
        if (text.startsWith(QStringLiteral("阴历")))
            return db.exec("update userinfo set glrq=null,udtfmt='阴历',uhsr=?,srmd=? where keyid=?",
                           {day, day.mid(5), row});
        return db.exec("update userinfo set glrq=?,udtfmt='阳历',uhsr=?,srmd=? where keyid=?",
                       {day + QStringLiteral(" 00:00:00"), day, day.mid(5), row});
    });
    w.insert(QStringLiteral("contacts/结婚纪念日"), [](Database& db, qint64 row, const QVariant& v) {
        return db.exec("update userinfo set ujhjnr=? where keyid=?",
                       {SyncField::isNone(v) ? QString() : v.toDate().toString(QStringLiteral("yyyy-MM-dd")), row});
    });
    const QList<QPair<const char*, const char*>> taskColumns{
        {"主题", "rctitle"}, {"开始日期", "startdtime"}, {"截止日期", "enddtime"}, {"提示音", "soundfile"}, {"备注", "remarck"}};
    for (const auto& [caption, column] : taskColumns)
        w.insert(QStringLiteral("tasks/") + QString::fromUtf8(caption),
                 columnWriter("mytask", "id", {column}, QByteArray(column).endsWith("time") ? false : true));
    w.insert(QStringLiteral("tasks/提醒"), [](Database& db, qint64 row, const QVariant& v) {
        return db.exec("update mytask set alarmdate=?,isalarm=? where id=?",
                       {columnValue(v), SyncField::isNone(v) ? 0 : 1, row});
    });
    w.insert(QStringLiteral("tasks/完成进度"), [](Database& db, qint64 row, const QVariant& v) {
        return db.exec("update mytask set progress=? where id=?", {v.toInt(), row});
    });
    for (const auto& [caption, column] :
         QList<QPair<const char*, const char*>>{{"主题", "rctitle"}, {"提示音", "soundfile"}, {"备注", "qvtext4"}})
        w.insert(QStringLiteral("calendar/") + QString::fromUtf8(caption), columnWriter("rctable", "id", {column}));
    w.insert(QStringLiteral("calendar/时间"), [](Database& db, qint64 row, const QVariant& v) {
        const QVariantList l = v.toList();
        const bool allDay = l.value(0).toBool();
        const QDateTime start = l.value(1).toDateTime(), end = l.value(2).toDateTime();
        return db.exec("update rctable set isqtsj=?,startdate=?,enddate=? where id=?",
                       {allDay ? 1 : 0, DbTime::toDb(start), DbTime::toDb(allDay ? end.addSecs(-1) : end), row});
    });
    w.insert(QStringLiteral("calendar/提醒"), [](Database& db, qint64 row, const QVariant& v) {
        if (SyncField::isNone(v)) return db.exec("update rctable set isalarm=0,myfield1=0 where id=?", {row});
        const int lead = v.toMap().value(QStringLiteral("lead")).toInt();
        return db.exec("update rctable set isalarm=1,myfield1=1,myfield2=?,myfield3=60,"
                       "alarmdate=datetime(startdate,?) where id=?",
                       {lead, QStringLiteral("-%1 minutes").arg(lead), row});
    });
    w.insert(QStringLiteral("notes/内容"), columnWriter("usernote", "keyid", {"nodetitle"}));
    return w;
}

// The fields of a kind the sweep edits: its key first.
inline QVector<SyncField> sweptFields(StoreFolderKind kind)
{
    QVector<SyncField> out{SyncPasses::keyField(kind)};
    for (const SyncField& f : SyncPasses::fields(kind))
        if (!(kind == StoreFolderKind::Calendar && f.caption == QStringLiteral("重复"))) out << f;
    return out;
}

// The values an edit picks from (none among them where a field may be
// empty), by kind and caption; a field the table does not know takes a
// text, a moment or a number it gives back as set.
inline QVariantList valuePool(const Kind& k, const SyncField& f, const QDateTime& base)
{
    const QString name = QString::fromLatin1(k.name) + QLatin1Char('/') + f.caption;
    auto at = [&base](int days, int hour, int minute = 0) {
        return QDateTime(base.date().addDays(days), QTime(hour, minute));
    };
    if (name == QStringLiteral("contacts/生日"))
        return {QVariant(), QStringLiteral("阳历 1980-02-03"), QStringLiteral("阳历 1975-11-30"),
                QStringLiteral("阴历 1980-01-17")};
    if (name == QStringLiteral("contacts/结婚纪念日")) return {QVariant(), QDate(2001, 5, 6), QDate(2002, 6, 7)};
    if (name == QStringLiteral("contacts/姓")) return {QStringLiteral("欧阳"), QStringLiteral("司马"), QStringLiteral("王")};
    if (name == QStringLiteral("contacts/名")) return {QStringLiteral("修"), QStringLiteral("光"), QStringLiteral("小明")};
    if (name == QStringLiteral("calendar/时间"))
        return {QVariantList{false, at(1, 9), at(1, 10)}, QVariantList{false, at(2, 14), at(2, 15, 30)},
                QVariantList{true, at(3, 0), at(4, 0)}, QVariantList{false, at(1, 23), at(2, 1)}};
    if (name == QStringLiteral("calendar/提醒"))
        return {QVariant(), QVariantMap{{QStringLiteral("lead"), 15}}, QVariantMap{{QStringLiteral("lead"), 60}},
                QVariantMap{{QStringLiteral("lead"), 1440}}};
    if (name == QStringLiteral("tasks/完成进度")) return {QVariant(), 30, 60, 100};
    auto gives = [&f](const QVariant& v) {
        auto bag = std::make_shared<MemoryItem>();
        return f.toItem(*bag, v) && f.agrees(f.fromItem(*bag), v) && !SyncField::isNone(f.fromItem(*bag));
    };
    if (gives(f.caption + QStringLiteral("甲")))
        return {QVariant(), f.caption + QStringLiteral("甲"), f.caption + QStringLiteral("乙\n第二行"),
                f.caption + QStringLiteral("丙")};
    if (gives(at(1, 9))) return {QVariant(), at(1, 9), at(5, 18, 30), at(-2, 7)};
    return {};
}

class Sweep {
public:
    Sweep(Database& db, const Kind& k, quint32 seed) : db_(db), k_(k), rng_(seed), seed_(seed)
    {
        folder().instants = true;
        folder().mark = QStringLiteral("model");
        fields_ = sweptFields(k.folder);
        const QHash<QString, RowWriter> writers = rowWriters();
        base_ = Clock::now();
        for (const SyncField& f : std::as_const(fields_)) {
            const QString name = QString::fromLatin1(k.name) + QLatin1Char('/') + f.caption;
            const bool key = writers_.isEmpty();
            writers_ << writers.value(name);
            pools_ << (key ? QVariantList{} : valuePool(k, f, base_));
            if (!writers_.last()) fail(QStringLiteral("no row writer for the field ") + name);
            else if (!key && pools_.last().isEmpty()) fail(QStringLiteral("no values for ") + name);
        }
    }

    // Runs steps random steps; false at the first that the model does not
    // hold (why() says which).
    bool run(int steps)
    {
        for (int i = 0; i < steps && failure_.isEmpty(); ++i) {
            step_ = i;
            Clock::advance(1 + rng_.bounded(90));
            const int op = int(rng_.bounded(100));
            if (op < 30) editField(rng_.bounded(2) == 0);
            else if (op < 42) create(rng_.bounded(2) == 0);
            else if (op < 47) remove(rng_.bounded(2) == 0);
            else if (op < 50) changeZone();
            else pass(int(rng_.bounded(3)) + 1);
            ++steps_;
        }
        if (failure_.isEmpty()) pass(3);
        if (failure_.isEmpty()) pass(3);
        return failure_.isEmpty();
    }
    QString why() const { return failure_; }
    int steps() const { return steps_; }
    int passes() const { return passes_; }

private:
    MemoryFolder& folder() { return store_.*k_.store; }
    void fail(const QString& why)
    {
        if (failure_.isEmpty())
            failure_ = QStringLiteral("%1 seed %2 step %3: ").arg(QLatin1String(k_.name)).arg(seed_).arg(step_) + why;
    }
    QString nowText() const { return DbTime::toText(Clock::now()); }
    // QM_SYNC_MODEL_TRACE=1 says each step on the debug output.
    void trace(const QString& what) const
    {
        static const bool on = qEnvironmentVariableIsSet("QM_SYNC_MODEL_TRACE");
        if (on) qDebug().noquote() << QStringLiteral("step %1: ").arg(step_) + QString(what).replace(QLatin1Char('\n'), QLatin1Char('/'));
    }
    QVariant pick(int f)
    {
        if (f == 0) return freshKey();
        const QVariantList& pool = pools_.at(f);
        return pool.at(int(rng_.bounded(quint32(pool.size()))));
    }
    // A key no record holds, or now and then one a paired record holds
    // (records of one name) where no record never paired holds it.
    QVariant freshKey()
    {
        if (rng_.bounded(4) == 0) {
            QVector<int> paired;
            for (int i = 0; i < recs_.size(); ++i)
                if (recs_[i].synced) paired << i;
            if (!paired.isEmpty()) {
                const Rec& r = recs_[paired.at(int(rng_.bounded(quint32(paired.size()))))];
                const QVariant key = localValue(r.row ? r.a.value(0) : r.s.value(0));
                bool clash = false;
                for (const Rec& o : recs_)
                    if (!o.synced && (fields_[0].agrees(localValue(o.a.value(0)), key) ||
                                      fields_[0].agrees(localValue(o.s.value(0)), key)))
                        clash = true;
                if (!clash && !SyncField::isNone(key)) return key;
            }
        }
        const QString n = QString::number(++made_);
        if (k_.folder == StoreFolderKind::Notes) return QStringLiteral("便签") + n + QStringLiteral("\n第二行") + n;
        return (k_.folder == StoreFolderKind::Contacts ? QStringLiteral("联系人") : QStringLiteral("事项")) + n;
    }

    QVariant rowField(qint64 row, int f)
    {
        QList<qint64> ids;
        SyncPasses passes(db_, store_);
        const QList<QVariantList> rows = passes.rowValues(k_.folder, true, &ids);
        const int at = int(ids.indexOf(row));
        return at < 0 ? QVariant() : rows.at(at).value(indexOf(f));
    }
    // The field's place in rowValues (the key, then the map's fields).
    int indexOf(int f) const
    {
        if (f == 0) return 0;
        const QVector<SyncField> all = SyncPasses::fields(k_.folder);
        for (int i = 0; i < all.size(); ++i)
            if (all[i].caption == fields_[f].caption) return i + 1;
        return -1;
    }
    bool setRow(Rec& r, int f, const QVariant& v)
    {
        if (!writers_[f](db_, r.row, v)) return false;
        r.aTime = nowText();
        return db_.exec(QStringLiteral("update ") + QLatin1String(k_.table) + QStringLiteral(" set ") +
                            QLatin1String(k_.time) + QStringLiteral("=? where ") + QLatin1String(k_.id) +
                            QStringLiteral("=?"),
                        {r.aTime, r.row});
    }
    void setItem(Rec& r, int f, const QVariant& v)
    {
        (void)fields_[f].toItem(*r.item, v);
        r.sTime = Clock::now().toUTC();
        r.item->values.insert(QStringLiteral("LastModificationTime"), r.sTime);
    }

    void editField(bool account)
    {
        QVector<int> cands;
        for (int i = 0; i < recs_.size(); ++i)
            if (account ? recs_[i].row > 0 : bool(recs_[i].item)) cands << i;
        if (cands.isEmpty()) return;
        Rec& r = recs_[cands.at(int(rng_.bounded(quint32(cands.size()))))];
        const int f = int(rng_.bounded(quint32(fields_.size())));
        QVariant v = pick(f);
        // A never-paired record is renamed only to a key no record holds.
        if (f == 0 && !r.synced) v = freshKey();
        r.inStep[f] = false;
        if (account) {
            if (!setRow(r, f, v)) return fail(QStringLiteral("cannot write the row"));
            r.a[f] = sideTerms(rowField(r.row, f), true);
        } else {
            setItem(r, f, v);
            r.s[f] = sideTerms(fields_[f].fromItem(*r.item), false);
        }
        trace(QStringLiteral("edit %1 of %2 on the %3 side: %4")
                  .arg(fields_[f].caption, shown(localValue(r.row ? r.a[0] : r.s[0])),
                       account ? QStringLiteral("account") : QStringLiteral("store"), shown(v)));
    }

    void create(bool account)
    {
        Rec r;
        const int n = int(fields_.size());
        r.a = r.s = r.ha = r.hs = QVariantList(n);
        r.inStep = QVector<bool>(n, false);
        const QVariant key = freshKey();
        if (account) {
            r.aTime = nowText();
            if (!db_.exec(QString::fromLatin1(k_.insert), {localValue(key), r.aTime}))
                return fail(QStringLiteral("cannot add a row"));
            r.row = db_.lastInsertId();
            for (int f = 1; f < n; ++f)
                if (!setRow(r, f, pick(f))) return fail(QStringLiteral("cannot write a new row"));
            for (int f = 0; f < n; ++f) r.a[f] = sideTerms(rowField(r.row, f), true);
        } else {
            r.item = folder().make({});
            setItem(r, 0, localValue(key));
            for (int f = 1; f < n; ++f) setItem(r, f, pick(f));
            for (int f = 0; f < n; ++f) r.s[f] = sideTerms(fields_[f].fromItem(*r.item), false);
        }
        recs_ << r;
        trace(QStringLiteral("create %1 on the %2 side").arg(shown(localValue(key)),
                                                               account ? QStringLiteral("account") : QStringLiteral("store")));
    }

    void remove(bool account)
    {
        QVector<int> cands;
        for (int i = 0; i < recs_.size(); ++i)
            if (account ? recs_[i].row > 0 : bool(recs_[i].item)) cands << i;
        if (cands.isEmpty()) return;
        const int at = cands.at(int(rng_.bounded(quint32(cands.size()))));
        Rec& r = recs_[at];
        if (account) {
            if (!db_.exec(QStringLiteral("delete from ") + QLatin1String(k_.table) + QStringLiteral(" where ") +
                              QLatin1String(k_.id) + QStringLiteral("=?"),
                          {r.row}))
                return fail(QStringLiteral("cannot delete the row"));
            r.row = 0;
            r.rowGone = true;
        } else {
            folder().items.removeAll(r.item);
            r.item.reset();
            r.itemGone = true;
        }
        trace(QStringLiteral("delete %1 on the %2 side").arg(shown(localValue(r.a.value(0).isValid() ? r.a[0] : r.s[0])),
                                                               account ? QStringLiteral("account") : QStringLiteral("store")));
        if (!r.row && !r.item) recs_.removeAt(at);
    }

    void changeZone()
    {
        static const QByteArray zones[] = {"Asia/Shanghai", "America/New_York", "UTC", "Europe/Berlin", "Asia/Kolkata"};
        const qint64 now = Clock::now().toMSecsSinceEpoch();
        qputenv("TZ", zones[rng_.bounded(quint32(std::size(zones)))]);
        tzset();
        Clock::setFixed(QDateTime::fromMSecsSinceEpoch(now));
        ++zone_;
        trace(QStringLiteral("zone ") + qgetenv("TZ"));
        // The account keeps its wall-clock times, the store its instants:
        // a field with a moment no longer reads alike on both sides.
        for (Rec& r : recs_)
            for (int f = 0; f < r.inStep.size(); ++f)
                if (holdsMoment(r.a.value(f)) || holdsMoment(r.s.value(f))) r.inStep[f] = false;
    }

    // ---- the model of a pass

    struct Expected {
        QStringList overwritten; // "title：caption"
        int deleted = 0;
        int emptied = 0;
    };

    void modelPair(Rec& r, bool intoRow, bool intoItem, Expected& x)
    {
        const int n = int(fields_.size());
        const QDateTime rowAt = DbTime::fromDb(r.aTime);
        const bool itemLater = r.sTime.isValid() &&
                               (!rowAt.isValid() || r.sTime.toSecsSinceEpoch() > rowAt.toSecsSinceEpoch());
        const QString title = localValue(r.a.value(0)).toString().section(QLatin1Char('\n'), 0, 0);
        bool itemWritten = false, rowWritten = false, itemBehind = false, rowBehind = false;
        for (int f = 0; f < n; ++f) {
            const SyncField& field = fields_[f];
            const QVariant a = localValue(r.a[f]), s = localValue(r.s[f]);
            const bool rowMoved = !field.agrees(a, localValue(r.ha[f]));
            const bool itemMoved = !field.agrees(s, localValue(r.hs[f]));
            if (field.agrees(a, s)) {
                if (rowMoved || itemMoved) {
                    r.ha[f] = r.a[f];
                    r.hs[f] = r.s[f];
                    r.inStep[f] = true;
                }
                continue;
            }
            if (!rowMoved && !itemMoved) continue;
            bool toItem = rowMoved && !itemMoved;
            if (rowMoved && itemMoved) {
                toItem = !itemLater;
                x.overwritten << title + QStringLiteral("：") + field.caption;
            }
            if (toItem && intoItem) {
                r.s[f] = sideTerms(a, false);
                itemWritten = true;
            } else if (!toItem && intoRow) {
                r.a[f] = sideTerms(s, true);
                rowWritten = true;
            }
            // A side that cannot take the value now keeps its own as what
            // both held: the next pass the other way brings it.
            if (toItem && !intoItem) {
                r.ha[f] = sideTerms(s, true);
                r.hs[f] = r.s[f];
                r.inStep[f] = false;
                itemBehind = true;
            } else if (!toItem && !intoRow) {
                r.ha[f] = r.a[f];
                r.hs[f] = sideTerms(a, false);
                r.inStep[f] = false;
                rowBehind = true;
            } else {
                r.ha[f] = r.a[f];
                r.hs[f] = r.s[f];
                r.inStep[f] = true;
            }
        }
        const QDateTime itemBefore = r.sTime;
        if (itemWritten) r.sTime = Clock::now().toUTC();
        if (rowWritten) {
            QDateTime t = itemBefore.isValid() && (!rowAt.isValid() || itemBefore > rowAt) ? itemBefore.toLocalTime() : rowAt;
            r.aTime = DbTime::toText(t.addMSecs(-t.time().msec()));
        }
        r.seenA = itemBehind ? QString() : r.aTime;
        r.seenS = rowBehind ? QDateTime() : r.sTime;
        r.seenZone = zone_;
    }

    void modelPass(int direction, Expected& x)
    {
        const bool intoRow = direction != 1, intoItem = direction != 2;
        // A store emptied since the last pass: what the account holds goes
        // out again as new, nothing is read as deleted.
        if (folder().items.isEmpty()) {
            for (Rec& r : recs_) {
                if (!r.synced) continue;
                x.emptied += r.row > 0;
                r.synced = false;
                r.itemGone = false;
            }
        }
        for (Rec& r : recs_) {
            if (!r.synced) {
                const int n = int(fields_.size());
                if (r.row && !r.item && intoItem) {
                    for (int f = 0; f < n; ++f) r.s[f] = sideTerms(localValue(r.a[f]), false);
                    r.sTime = Clock::now().toUTC();
                } else if (r.item && !r.row && intoRow) {
                    for (int f = 0; f < n; ++f) r.a[f] = sideTerms(localValue(r.s[f]), true);
                    const QDateTime t = r.sTime.toLocalTime();
                    r.aTime = DbTime::toText(t.addMSecs(-t.time().msec()));
                } else {
                    continue;
                }
                r.synced = true;
                r.ha = r.a;
                r.hs = r.s;
                r.inStep.fill(true);
                r.seenA = r.aTime;
                r.seenS = r.sTime;
                r.seenZone = zone_;
                continue;
            }
            if (!r.row || !r.item) {
                ++x.deleted;
                continue;
            }
            // The pass from the store looks at a pair whose item's time
            // reads otherwise, the pass to it at one whose row's time moved.
            const bool itemMoved = r.sTime != r.seenS || r.seenZone != zone_;
            const bool rowMoved = r.aTime != r.seenA;
            if ((direction == 2 && itemMoved) || (direction == 1 && rowMoved) ||
                (direction == 3 && (itemMoved || rowMoved)))
                modelPair(r, intoRow, intoItem, x);
        }
    }

    // ---- a pass and its check

    void pass(int direction)
    {
        trace(QStringLiteral("pass %1 (%2 items)").arg(direction).arg(folder().items.size()));
        Expected x;
        modelPass(direction, x);
        SyncPasses passes(db_, store_);
        const SyncResult res = (passes.*k_.routine)(direction);
        ++passes_;
        trace(QStringLiteral("  wrote %1 sent %2 left %3").arg(res.written).arg(res.sent).arg(res.leftDeleted));
        if (qEnvironmentVariableIsSet("QM_SYNC_MODEL_TRACE")) {
            SqlCursor c(db_, QStringLiteral("select recid,uid,filename,folder,rowtime from syncstate"));
            while (c.next())
                trace(QStringLiteral("  state %1 %2 %3 [%4] %5").arg(c.integer(0)).arg(c.textOr(1), c.textOr(2), c.textOr(3), c.textOr(4)));
        }
        const QString which = QStringLiteral("direction %1: ").arg(direction);
        if (!res.ok()) return fail(which + QStringLiteral("the pass failed"));
        // Records new to one side are now the other's too: find them.
        SyncState state(db_, k_.state, folder().mark);
        if (!state.load()) return fail(QStringLiteral("no sync state"));
        for (Rec& r : recs_) {
            if (!r.synced) continue;
            if (!r.item && !r.itemGone) {
                const SyncStateEntry* e = state.byRow(r.row);
                for (const auto& i : folder().items)
                    if (e && i->uid() == e->uid) r.item = i;
                if (!r.item) return fail(QStringLiteral("a row went out as no item"));
            } else if (!r.row && !r.rowGone) {
                const SyncStateEntry* e = state.byUid(r.item->uid());
                if (!e) return fail(QStringLiteral("an item came in as no row"));
                r.row = e->row;
            }
        }
        check(which, res, x);
    }

    void check(const QString& which, const SyncResult& res, const Expected& x)
    {
        QList<qint64> ids;
        SyncPasses passes(db_, store_);
        const QList<QVariantList> rows = passes.rowValues(k_.folder, true, &ids);
        int rowsHeld = 0, itemsHeld = 0;
        for (const Rec& r : recs_) {
            rowsHeld += r.row > 0;
            itemsHeld += bool(r.item);
        }
        if (rowsHeld != rows.size() || itemsHeld != folder().items.size())
            return fail(which + QStringLiteral("%1 rows and %2 items, the model %3 and %4")
                                    .arg(rows.size())
                                    .arg(folder().items.size())
                                    .arg(rowsHeld)
                                    .arg(itemsHeld));
        for (const Rec& r : recs_) {
            const int at = r.row ? int(ids.indexOf(r.row)) : -1;
            if (r.row && at < 0) return fail(which + QStringLiteral("a row of the model is gone"));
            const QString title = localValue(r.row ? r.a.value(0) : r.s.value(0)).toString().section(QLatin1Char('\n'), 0, 0);
            for (int f = 0; f < fields_.size(); ++f) {
                const SyncField& field = fields_[f];
                const QVariant rowNow = r.row ? rows.at(at).value(indexOf(f)) : QVariant();
                const QVariant itemNow = r.item ? field.fromItem(*r.item) : QVariant();
                if (r.row && !field.agrees(rowNow, localValue(r.a[f])))
                    return fail(which + title + QStringLiteral(" 的") + field.caption + QStringLiteral("在墨舟中是 ") +
                                shown(rowNow) + QStringLiteral("，模型为 ") +
                                shown(localValue(r.a[f])));
                if (r.item && !field.agrees(itemNow, localValue(r.s[f])))
                    return fail(which + title + QStringLiteral(" 的") + field.caption + QStringLiteral("在文件中是 ") +
                                shown(itemNow) + QStringLiteral("，模型为 ") +
                                shown(localValue(r.s[f])));
                if (r.row && r.item && r.synced && r.inStep[f] && !field.agrees(rowNow, itemNow))
                    return fail(which + title + QStringLiteral(" 的") + field.caption + QStringLiteral("两边不同：") +
                                shown(rowNow) + QStringLiteral(" / ") + shown(itemNow));
            }
        }
        QStringList named;
        for (const SyncNamed& n : res.overwritten) named << n.text.section(QStringLiteral("两边都改了"), 0, 0);
        QStringList expected = x.overwritten;
        named.sort();
        expected.sort();
        if (named != expected)
            return fail(which + QStringLiteral("named ") + named.join(QLatin1Char(',')) + QStringLiteral(" for ") +
                        expected.join(QLatin1Char(',')));
        if (res.emptied != x.emptied)
            return fail(which + QStringLiteral("emptied %1, the model %2").arg(res.emptied).arg(x.emptied));
        if (res.deleted.size() != x.deleted || res.leftDeleted != x.deleted)
            return fail(which + QStringLiteral("%1 deletions named, the model %2").arg(res.deleted.size()).arg(x.deleted));
        // Once both ways have run, nothing is left to go either way.
        if (which.startsWith(QStringLiteral("direction 3")))
            for (const Rec& r : recs_)
                for (int f = 0; r.row && r.item && f < fields_.size(); ++f)
                    if (!fields_[f].agrees(localValue(r.a[f]), localValue(r.ha[f])) ||
                        !fields_[f].agrees(localValue(r.s[f]), localValue(r.hs[f])))
                        return fail(which + QStringLiteral("still to go after both ways: ") + fields_[f].caption);
    }

    static QString shown(const QVariant& v)
    {
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(Qt::ISODate);
        if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QVariantMap) {
            QStringList parts;
            for (const QVariant& x : v.toList()) parts << shown(x);
            const QVariantMap m = v.toMap();
            for (auto it = m.begin(); it != m.end(); ++it) parts << it.key() + QLatin1Char('=') + shown(*it);
            return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
        }
        return v.isValid() ? v.toString() : QStringLiteral("(none)");
    }

    Database& db_;
    const Kind& k_;
    QRandomGenerator rng_;
    quint32 seed_;
    MemoryItemStore store_;
    QVector<SyncField> fields_;
    QVector<RowWriter> writers_;
    QVector<QVariantList> pools_;
    QVector<Rec> recs_;
    QDateTime base_;
    QString failure_;
    int step_ = 0, steps_ = 0, passes_ = 0, made_ = 0, zone_ = 0;
};

} // namespace SyncModel
