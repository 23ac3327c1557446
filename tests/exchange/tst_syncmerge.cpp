// A first match merges, for every field of every kind's map: a row and an
// item never synced that match by their key, each field set on the row's
// side only, on the item's only, or on both with different values, each
// side newer in turn. After one two-way pass no value set before on either
// side is gone from both, both sides hold the same values, every field that
// differed is named, and a second pass writes nothing. The fields are the
// map's own (SyncPasses::fields), so a field added later is swept too; and
// every property a row sends out is one of those fields, so a value mapped
// without a field fails here.
#include "MemoryItemStore.h"
#include "support/FixedClock.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/DataModule.h"
#include "core/RepeatRule.h"
#include "exchange/RruleReader.h"
#include "exchange/SyncPasses.h"
#include "exchange/SyncState.h"
#include "platform/DbTime.h"
#include "platform/SqlQuery.h"

namespace {

const QDateTime kMergeNow(QDate(2008, 4, 20), QTime(10, 0));

QDateTime mergeAt(const char* text)
{
    return DbTime::fromDb(QString::fromLatin1(text));
}

using Props = QHash<QString, QVariant>;

// A kind as the sweep drives it.
struct MergeKind {
    const char* name;
    StoreFolderKind folder;
    SyncResult (SyncPasses::*routine)(int);
    MemoryFolder MemoryItemStore::*store;
    const char* state;
    Props key; // the key both sides share (the calendar's times come with its 时间)
    QString title;
};

const MergeKind kMergeKinds[] = {
    {"contacts", StoreFolderKind::Contacts, &SyncPasses::syncContacts, &MemoryItemStore::contacts, SyncState::Contacts,
     {{"Subject", "张三"}}, "张三"},
    {"tasks", StoreFolderKind::Tasks, &SyncPasses::syncTasks, &MemoryItemStore::tasks, SyncState::Tasks,
     {{"Subject", "写周报"}}, "写周报"},
    {"calendar", StoreFolderKind::Calendar, &SyncPasses::syncCalendar, &MemoryItemStore::calendar, SyncState::Calendar,
     {{"Subject", "开会"}}, "开会"},
    {"notes", StoreFolderKind::Notes, &SyncPasses::syncNotes, &MemoryItemStore::notes, SyncState::Notes,
     {{"Body", "买菜\n买米"}}, "买菜"},
};

// What a field holds where a pair sets it on one side only: nothing (the
// rule), or, for a field that is part of the key, the same on both sides
// (both: its first value; neither: none).
enum class Lone { Empty, BothFirst, Neither };

// Two different values of a field as item properties.
struct MergeSample {
    Props first, second;
    Lone lone = Lone::Empty;
};

// The fields whose values no plain text, moment or number gives, by kind
// and caption.
const QHash<QString, MergeSample>& mergeSampleTable()
{
    static const QHash<QString, MergeSample> table = [] {
        auto rule = [](int kind, int count) {
            RepeatRule r;
            r.on = true;
            r.kind = kind;
            if (kind == RepeatRule::Weekly) r.weekdays[4] = true; // Friday, as 2008-04-25
            r.rangeStart = QDate(2008, 4, 25);
            r.count = count;
            return QVariant(RruleReader::recurrenceValue(r));
        };
        QHash<QString, MergeSample> t;
        // A task's day is part of its key: two values of one day.
        t.insert("tasks/开始日期", {{{"StartDate", mergeAt("2008-04-25 09:00:00")}},
                                   {{"StartDate", mergeAt("2008-04-25 10:30:00")}}});
        t.insert("tasks/截止日期", {{{"DueDate", mergeAt("2008-04-25 17:00:00")}},
                                   {{"DueDate", mergeAt("2008-04-25 18:00:00")}}});
        t.insert("contacts/姓", {{{"LastName", "张"}}, {{"LastName", "章"}}});
        t.insert("contacts/名", {{{"FirstName", "三"}}, {{"FirstName", "叁"}}});
        t.insert("contacts/生日", {{{"Birthday", mergeAt("1980-02-03 00:00:00")}}, {{"LunarBirthday", "1980-01-17"}}});
        t.insert("contacts/结婚纪念日", {{{"Anniversary", mergeAt("2001-05-06 00:00:00")}},
                                   {{"Anniversary", mergeAt("2002-06-07 00:00:00")}}});
        t.insert("calendar/时间", {{{"AllDayEvent", false}, {"Start", mergeAt("2008-04-25 09:00:00")},
                                   {"End", mergeAt("2008-04-25 10:00:00")}},
                                  {{"AllDayEvent", true}, {"Start", mergeAt("2008-04-25 00:00:00")},
                                   {"End", mergeAt("2008-04-26 00:00:00")}},
                                  Lone::BothFirst});
        t.insert("calendar/提醒", {{{"ReminderSet", true}, {"ReminderMinutesBeforeStart", 15}, {"ReminderTime", StoreNoDate()}},
                                  {{"ReminderSet", true}, {"ReminderMinutesBeforeStart", 60},
                                   {"ReminderTime", mergeAt("2008-04-25 08:00:00")}}});
        t.insert("calendar/重复", {{{"Recurrence", rule(RepeatRule::Daily, 5)}, {"RecurrenceExceptions", QVariantList{}}},
                                  {{"Recurrence", rule(RepeatRule::Weekly, 4)}, {"RecurrenceExceptions", QVariantList{}}},
                                  Lone::Neither});
        return t;
    }();
    return table;
}

// An item of the folder's kind holding props (not in the folder).
std::shared_ptr<MemoryItem> mergeBag(StoreItemKind kind, const Props& props = {})
{
    auto item = std::make_shared<MemoryItem>();
    item->self = item;
    item->kind = kind;
    item->values = props;
    return item;
}

// A field's two values as item properties: from the table, else the first
// of a text, a moment and a number the field takes and gives back; false
// when none fits (the field is new to the sweep: it gets a row in the
// table).
bool mergeSampleOf(const MergeKind& k, StoreItemKind kind, const SyncField& f, MergeSample& out)
{
    const auto it = mergeSampleTable().constFind(QString::fromLatin1(k.name) + QLatin1Char('/') + f.caption);
    if (it != mergeSampleTable().constEnd()) {
        out = *it;
        return true;
    }
    const QList<QPair<QVariant, QVariant>> probes{
        {f.caption + QStringLiteral("甲"), f.caption + QStringLiteral("乙")},
        {mergeAt("2008-04-25 09:00:00"), mergeAt("2008-04-26 10:30:00")},
        {30, 60},
    };
    for (const auto& [a, b] : probes) {
        auto x = mergeBag(kind), y = mergeBag(kind);
        if (!f.toItem(*x, a) || !f.toItem(*y, b)) continue;
        const QVariant va = f.fromItem(*x), vb = f.fromItem(*y);
        if (SyncField::isNone(va) || !f.agrees(va, a) || !f.agrees(vb, b) || f.agrees(va, vb)) continue;
        out = {x->values, y->values, Lone::Empty};
        return true;
    }
    return false;
}

void mergeAdd(Props& into, const Props& from)
{
    for (auto it = from.begin(); it != from.end(); ++it) into.insert(it.key(), it.value());
}

// Every row of the account's tables the passes write, as one text.
QString mergeAccountState()
{
    QString out;
    for (const char* sql : {"select * from userinfo where nodetype=2 order by keyid", "select * from mytask order by id",
                            "select * from rctable order by id", "select * from rcmytask order by id",
                            "select * from usernote order by keyid", "select * from rwtable order by id"}) {
        SqlQuery q(&Db());
        if (!q.run(QString::fromLatin1(sql))) continue;
        for (q.first(); !q.eof(); q.next())
            for (const QString& f : q.fieldNames()) out += q.str(f) + QLatin1Char('|');
    }
    return out;
}

} // namespace

class TestSyncMerge : public QObject {
    Q_OBJECT
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;

    // A row of the kind made by the program from an item of props (taken in
    // as any item is), then forgotten by the sync state: a row never synced.
    bool makeRow(const MergeKind& k, Props props)
    {
        MemoryItemStore made;
        MemoryFolder& folder = made.*k.store;
        props.insert("LastModificationTime", mergeAt("2008-04-10 00:00:00"));
        folder.make(props);
        SyncPasses passes(Db(), made);
        const SyncResult r = (passes.*k.routine)(2);
        if (!r.ok() || r.written != 1) return false;
        SyncState state(Db(), k.state);
        if (!state.load()) return false;
        const QVector<SyncStateEntry> entries = state.entries();
        for (const SyncStateEntry& e : entries)
            if (!state.forget(e.row)) return false;
        return true;
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(kMergeNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("merge"));
        QVERIFY(Db().isOpen());
        for (const char* sql : {"delete from userinfo where nodetype=2", "delete from mytask", "delete from rctable",
                                "delete from rcmytask", "delete from usernote", "delete from rwtable"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
    }
    void cleanup()
    {
        account_.reset();
        clock_.reset();
    }

    // Each kind's fields in turn on the row's side only, the item's only and
    // both, the item newer and the row newer.
    void firstMatchMerges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("itemNewer");
        for (int k = 0; k < int(std::size(kMergeKinds)); ++k) {
            // A kind whose record is its key alone has nothing to merge.
            if (SyncPasses::fields(kMergeKinds[k].folder).isEmpty()) continue;
            for (int shift = 0; shift < 3; ++shift)
                for (const bool itemNewer : {true, false})
                    QTest::addRow("%s %d %s", kMergeKinds[k].name, shift, itemNewer ? "item newer" : "row newer")
                        << k << shift << itemNewer;
        }
    }
    void firstMatchMerges()
    {
        QFETCH(int, kind);
        QFETCH(int, shift);
        QFETCH(bool, itemNewer);
        const MergeKind& k = kMergeKinds[kind];
        MemoryItemStore store;
        MemoryFolder& folder = store.*k.store;
        const QVector<SyncField> fields = SyncPasses::fields(k.folder);
        enum Side { RowOnly, ItemOnly, Both };
        Props rowProps = k.key, itemProps = k.key;
        QVariantList expected;
        QStringList named;
        for (int i = 0; i < int(fields.size()); ++i) {
            const SyncField& f = fields[i];
            MergeSample s;
            QVERIFY2(mergeSampleOf(k, folder.kind, f, s), qPrintable(QStringLiteral("no values for the field ") + f.caption));
            const QVariant first = f.fromItem(*mergeBag(folder.kind, s.first));
            const QVariant second = f.fromItem(*mergeBag(folder.kind, s.second));
            const Side side = Side((i + shift) % 3);
            if (side == Both) {
                mergeAdd(rowProps, s.first);
                mergeAdd(itemProps, s.second);
                expected << (itemNewer ? second : first);
                named << k.title + QStringLiteral("：") + f.caption + QStringLiteral("两边不同，已取较新的一方");
            } else if (s.lone == Lone::BothFirst) {
                mergeAdd(rowProps, s.first);
                mergeAdd(itemProps, s.first);
                expected << first;
            } else if (s.lone == Lone::Neither) {
                expected << QVariant();
            } else if (side == RowOnly) {
                mergeAdd(rowProps, s.first);
                expected << first;
            } else {
                mergeAdd(itemProps, s.second);
                expected << second;
            }
        }
        QVERIFY(makeRow(k, rowProps));
        itemProps.insert("LastModificationTime", mergeAt(itemNewer ? "2008-04-12 00:00:00" : "2008-04-08 00:00:00"));
        auto item = folder.make(itemProps);

        SyncPasses passes(Db(), store);
        const SyncResult r = (passes.*k.routine)(3);
        QVERIFY(r.ok());
        QCOMPARE(folder.items.size(), 1);
        const QList<QVariantList> rows = passes.rowValues(k.folder);
        QCOMPARE(rows.size(), 1);
        QStringList wrong;
        for (int i = 0; i < int(fields.size()); ++i) {
            const SyncField& f = fields[i];
            if (!f.agrees(rows[0].value(i), expected[i]))
                wrong << QStringLiteral("row ") + f.caption + QStringLiteral(": ") + rows[0].value(i).toString();
            if (!f.agrees(f.fromItem(*item), expected[i]))
                wrong << QStringLiteral("item ") + f.caption + QStringLiteral(": ") + f.fromItem(*item).toString();
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QStringList differences = r.differences;
        differences.sort();
        named.sort();
        QCOMPARE(differences, named);

        // In step: the next pass writes nothing on either side.
        const QString account = mergeAccountState();
        const int saves = item->saves;
        const SyncResult again = (passes.*k.routine)(3);
        QVERIFY(again.ok());
        QCOMPARE(again.written, 0);
        QCOMPARE(again.sent, 0);
        QVERIFY(again.differences.isEmpty());
        QCOMPARE(item->saves, saves);
        QCOMPARE(mergeAccountState(), account);
    }

    // A row holding every field goes out as those fields: each property a
    // row sends is written by one of the kind's fields (the key apart), and
    // each field arrives as the row holds it.
    void everySentValueIsAField_data()
    {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < int(std::size(kMergeKinds)); ++k) QTest::newRow(kMergeKinds[k].name) << k;
    }
    void everySentValueIsAField()
    {
        QFETCH(int, kind);
        const MergeKind& k = kMergeKinds[kind];
        MemoryItemStore store;
        MemoryFolder& folder = store.*k.store;
        const QVector<SyncField> fields = SyncPasses::fields(k.folder);
        Props full = k.key;
        QSet<QString> covered(k.key.keyBegin(), k.key.keyEnd());
        covered << "Subject" << "LastModificationTime" << "CreationTime";
        QVariantList values;
        for (const SyncField& f : fields) {
            MergeSample s;
            QVERIFY2(mergeSampleOf(k, folder.kind, f, s), qPrintable(QStringLiteral("no values for the field ") + f.caption));
            mergeAdd(full, s.first);
            values << f.fromItem(*mergeBag(folder.kind, s.first));
            auto written = mergeBag(folder.kind);
            QVERIFY(f.toItem(*written, values.last()));
            for (auto it = written->values.keyBegin(); it != written->values.keyEnd(); ++it) covered << *it;
        }
        QVERIFY(makeRow(k, full));
        SyncPasses passes(Db(), store);
        QVERIFY((passes.*k.routine)(1).ok());
        QCOMPARE(folder.items.size(), 1);
        const auto& sent = folder.items.first();
        QStringList unmerged;
        for (auto it = sent->values.keyBegin(); it != sent->values.keyEnd(); ++it)
            if (!covered.contains(*it)) unmerged << *it;
        unmerged.sort();
        QVERIFY2(unmerged.isEmpty(), qPrintable(QStringLiteral("sent without a field: ") + unmerged.join(QLatin1Char(','))));
        for (int i = 0; i < int(fields.size()); ++i)
            QVERIFY2(fields[i].agrees(fields[i].fromItem(*sent), values[i]), qPrintable(fields[i].caption));
    }
};

QM_TEST_MAIN(TestSyncMerge)
#include "tst_syncmerge.moc"
