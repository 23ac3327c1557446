/*
 * Reads, orders, stores and deletes the account records in moneylist, and turns periods and
 * amounts into text and back. A filtered list is built in three steps: the conditions become one
 * query, the rows are read in id order, and they are then moved into newest-day order in place.
 * Writes announce a change only after the database has accepted it, so a receiver of the notice
 * finds the stored state.
 */
#include "records/MoneyBook.h"

#include "core/ChangeNotices.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlQuery.h"
#include "platform/StoredMoment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// presetPeriod() matches these names by their exact text, so a renamed preset has to change in
// both places.
QStringList MoneyBook::presetNames()
{
    return {QString(), QStringLiteral("本月"), QStringLiteral("本周"), QStringLiteral("上周"), QStringLiteral("上月"),
            QStringLiteral("近7天"), QStringLiteral("近30天"), QStringLiteral("本季度"), QStringLiteral("上季度"),
            QStringLiteral("今年")};
}

// Both days of the result belong to the period. A name that matches no preset gives nullopt.
std::optional<std::pair<QDate, QDate>> MoneyBook::presetPeriod(const QString& preset, const QDate& today)
{
    const QDate month(today.year(), today.month(), 1);
    // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0, so weeks begin on
    // Sunday. A Wednesday (3) goes back three days.
    const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
    // Integer division finds the quarter: August gives (8 - 1) / 3 * 3 + 1 = 7, so its quarter
    // starts in July.
    const int quarterMonth = (today.month() - 1) / 3 * 3 + 1;
    const QDate quarter(today.year(), quarterMonth, 1);
    // Going to the next month's first day and one day back gives the right last day for any month
    // length and across the year's end.
    if (preset == QStringLiteral("本月")) return std::pair{month, month.addMonths(1).addDays(-1)};
    if (preset == QStringLiteral("本周")) return std::pair{sunday, sunday.addDays(6)};
    if (preset == QStringLiteral("上周")) return std::pair{sunday.addDays(-7), sunday.addDays(-1)};
    if (preset == QStringLiteral("上月")) return std::pair{month.addMonths(-1), month.addDays(-1)};
    // Today is one of the seven days, hence six days back.
    if (preset == QStringLiteral("近7天")) return std::pair{today.addDays(-6), today};
    if (preset == QStringLiteral("近30天")) return std::pair{today.addDays(-29), today};
    if (preset == QStringLiteral("本季度")) return std::pair{quarter, quarter.addMonths(3).addDays(-1)};
    if (preset == QStringLiteral("上季度")) return std::pair{quarter.addMonths(-3), quarter.addDays(-1)};
    if (preset == QStringLiteral("今年")) return std::pair{QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    return std::nullopt;
}

QString MoneyBook::periodText(const QDate& from, const QDate& to)
{
    return from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") + to.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(" 总计");
}

QString MoneyBook::money(double v) { return QString::asprintf("%.2f￥", v); }

// Zero and negative amounts give an empty cell, so an income row shows nothing under expense.
QString MoneyBook::amountCell(double v) { return v > 0 ? money(v) : QString(); }

QString MoneyBook::remarkLine(const QString& remark) { return remark.section(QLatin1Char('\n'), 0, 0).left(300); }

namespace {

// The stored dates of a book's records fall on few days: the day of each
// distinct "yyyy-MM-dd" is made once and kept in a small table by its text,
// the time of day read from its fields. A date of another shape is read as
// the row reader reads it.
class MoneyDayTable {
public:
    // Takes the short way only for 19-byte text with a valid time; every other shape goes to the
    // cursor's own reader.
    LocalMoment of(const SqlCursor& c, int column)
    {
        if (!c.isText(column)) return c.localMoment(column);
        const QByteArrayView b = c.utf8(column);
        // The length and time checks must come first: the copies below read ten bytes, and two()
        // takes the characters at 11, 14 and 17 as digits.
        if (b.size() != 19 || !StoredMoment::timeValid(b.data())) return c.localMoment(column);
        const char* s = b.data();
        quint64 head = 0;
        quint16 tail = 0;
        // Eight bytes and two bytes together hold the ten characters of the day. memcpy is used
        // because the text need not be aligned for a quint64.
        std::memcpy(&head, s, sizeof head);
        std::memcpy(&tail, s + 8, sizeof tail);
        // The slot is only a first guess. Different days may share one, and the later day then
        // replaces the earlier; the comparison of head and tail below decides whether the kept day
        // applies.
        Slot& slot = slots_[(tail ^ (tail >> 8) ^ (head >> 40)) % kSlots];
        if (!slot.day.isValid() || slot.head != head || slot.tail != tail) {
            StoredMoment::Fields f;
            // An unreadable day leaves the slot as it was, so a slot never holds the text of one
            // day with the date of another.
            if (!StoredMoment::readDay(s, f)) return c.localMoment(column);
            slot = {head, tail, QDate(f.year, f.month, f.day)};
        }
        auto two = [s](int at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
        return LocalMoment::fromFields(slot.day, QTime(two(11), two(14), two(17)));
    }

private:
    static constexpr size_t kSlots = 128;
    struct Slot {
        quint64 head = 0; // "yyyy-MM-"
        quint16 tail = 0; // "dd"
        QDate day;
    };
    Slot slots_[kSlots];
};

// The order of rows by day, newest first, equal days (and rows without a
// day, last) in the order given: position i of the result names the row that
// goes there. A book's days span a short range, so they are counted into
// place; a wide range falls back to a stable sort.
std::vector<int> newestDayFirst(const QVector<MoneyRow>& rows)
{
    const size_t n = size_t(rows.size());
    std::vector<qint64> days(n);
    qint64 lo = std::numeric_limits<qint64>::max(), hi = std::numeric_limits<qint64>::min();
    for (size_t i = 0; i < n; ++i) {
        const QDate day = rows[qsizetype(i)].date.day();
        // Rows without a day get 0, which sorts after every ordinary day here. Present-day Julian
        // numbers are near 2.46 million, so one such row among dated ones widens the range enough
        // to send most lists to the stable sort.
        days[i] = day.isValid() ? day.toJulianDay() : 0;
        lo = std::min(lo, days[i]);
        hi = std::max(hi, days[i]);
    }
    std::vector<int> from(n);
    // Must return before hi - lo: without rows both still hold their starting limits and the
    // subtraction would overflow.
    if (n == 0) return from;
    // Limits the counting table to a size in proportion to the rows: 1000 rows allow a span of
    // 5024 days.
    if (hi - lo <= qint64(4 * n + 1024)) {
        // Slot k holds day hi - k; starts[k] is where its rows begin.
        std::vector<int> starts(size_t(hi - lo) + 2, 0);
        // Each count is stored one slot further on, so that the running sum leaves in every slot
        // the number of rows with a newer day.
        for (const qint64 d : days) ++starts[size_t(hi - d) + 1];
        for (size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
        // Days 5, 7, 5 give starts 0, 1, 1, 3 and the result 1, 0, 2: the row of day 7 comes
        // first, then both rows of day 5 in their given order. The increment moves the slot on to
        // its next free place.
        for (size_t i = 0; i < n; ++i) from[size_t(starts[size_t(hi - days[i])]++)] = int(i);
        return from;
    }
    for (size_t i = 0; i < n; ++i) from[i] = int(i);
    std::stable_sort(from.begin(), from.end(), [&days](int a, int b) { return days[size_t(a)] > days[size_t(b)]; });
    return from;
}

} // namespace

QVector<MoneyRow> MoneyBook::records(const MoneyFilter& f) const
{
    // Cutting szrq to its day keeps records of any time on the last day inside the period.
    QString sql = QStringLiteral("select id,xmlx,xmname,szrq,remark,srje,zcje,jtcy from moneylist "
                                 "where substr(szrq,1,10) between ? and ?");
    QVariantList params{f.from.toString(QStringLiteral("yyyy-MM-dd")), f.to.toString(QStringLiteral("yyyy-MM-dd"))};
    // Any other type value adds no condition, so both types are listed.
    if (f.type == 0 || f.type == 1) {
        sql += QStringLiteral(" and xmlx=?");
        params << f.type;
    }
    if (!f.item.trimmed().isEmpty()) {
        sql += QStringLiteral(" and xmname=?");
        params << f.item.trimmed();
    }
    // Compared exactly as given, while the item above is trimmed first.
    if (!f.member.isEmpty()) {
        sql += QStringLiteral(" and jtcy=?");
        params << f.member;
    }
    if (!f.remark.trimmed().isEmpty()) {
        // A literal substring: instr knows no wildcards.
        sql += QStringLiteral(" and instr(remark,?)>0");
        // Trimming only decides whether there is something to look for; the search itself keeps
        // the spaces as typed.
        params << f.remark;
    }
    sql += QStringLiteral(" order by id");
    // Read in id order, then put in the list's first order (by day, newest
    // first; equal days keep id order) by ordering the days alone and moving
    // the rows into place within the one list.
    QVector<MoneyRow> rows = readRows(db_, sql, params, db_.rowidSpan(QLatin1StringView("moneylist")));
    // From here on, from[i] names the row that belongs at place i, so the moves below follow it
    // from place to place.
    const std::vector<int> from = newestDayFirst(rows);
    std::vector<bool> placed(from.size(), false);
    // Each round closes one cycle of the order with a single row held aside. With the order 1, 0,
    // 2, row 0 is held, row 1 moves to place 0, and the held row fills place 1; row 2 already
    // stands right.
    for (size_t start = 0; start < from.size(); ++start) {
        if (placed[start] || size_t(from[start]) == start) continue;
        MoneyRow held = std::move(rows[qsizetype(start)]);
        size_t at = start;
        for (;;) {
            placed[at] = true;
            const size_t next = size_t(from[at]);
            // The next source is the place where the cycle began, whose row was moved out; the
            // held row belongs here instead.
            if (next == start) break;
            rows[qsizetype(at)] = std::move(rows[qsizetype(next)]);
            at = next;
        }
        rows[qsizetype(at)] = std::move(held);
    }
    return rows;
}

qsizetype MoneyBook::recordCount(Database& db)
{
    // Counted from the smallest index's pages, no record is read.
    SqlCursor c(db, QStringLiteral("select count(*) from moneylist"));
    return c.next() ? qsizetype(c.integerOr(0, 0)) : 0;
}

// The query must deliver the eight columns looked up below. atMost only sizes the reservation: a
// wrong or zero value changes no result.
QVector<MoneyRow> MoneyBook::readRows(Database& db, const QString& sql, const QVariantList& params, qsizetype atMost)
{
    QVector<MoneyRow> rows;
    // Room no row fills is never touched; beyond a million rows the list grows.
    if (atMost > 0) rows.reserve(std::min<qsizetype>(atMost, 1 << 20));
    SqlCursor c(db, sql, params);
    const int cId = c.column(QLatin1StringView("id")), cType = c.column(QLatin1StringView("xmlx")),
              cItem = c.column(QLatin1StringView("xmname")), cDate = c.column(QLatin1StringView("szrq")),
              cRemark = c.column(QLatin1StringView("remark")), cIn = c.column(QLatin1StringView("srje")),
              cOut = c.column(QLatin1StringView("zcje")), cMember = c.column(QLatin1StringView("jtcy"));
    // Item names and members are a few texts repeated over many rows.
    SqlRepeatedText items(64), members(16);
    MoneyDayTable days;
    while (c.next()) {
        // The reference is good only until the next emplace_back, which may move the rows.
        MoneyRow& r = rows.emplace_back();
        r.id = c.integer(cId);
        // A null xmlx counts as income. Only the amount column of the row's type is read and the
        // other amount stays 0, so sums() can add both columns over mixed rows.
        const bool income = c.integerOr(cType, 0) == 0;
        r.income = income ? c.realOr(cIn, 0) : 0;
        r.expense = income ? 0 : c.realOr(cOut, 0);
        r.itemName = items.of(c, cItem);
        r.date = days.of(c, cDate);
        r.remark = c.textOr(cRemark);
        r.member = members.of(c, cMember);
    }
    // The reservation may cover the whole table while a filter lets few rows through; this gives
    // back the rest.
    if (rows.capacity() > rows.size()) rows.squeeze();
    return rows;
}

// Gives the typed amount rounded to cents, or nullopt when the text is no finite number.
std::optional<double> MoneyBook::amountOf(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    // Millionths first, so the decimal text decides the rounding and not
    // the binary value just below it (12.345 is stored as 12.3449999...).
    if (std::fabs(v) < 1e12) {
        // Below 1e12 the product stays under 1e18 and fits a qint64.
        const qint64 millionths = std::llround(v * 1e6);
        // Half a cent is added away from zero because the division cuts toward zero: 12.345
        // becomes 12345000, then 12350000, then 1235 cents; -12.345 gives -1235.
        const qint64 cents = (millionths + (millionths < 0 ? -5000 : 5000)) / 10000;
        return double(cents) / 100.0;
    }
    // For very large values the multiplication can overflow to infinity; the value is then
    // returned unrounded.
    const double r = std::round(v * 100.0) / 100.0;
    return std::isfinite(r) ? std::optional<double>(r) : std::optional<double>(v);
}

QString MoneyBook::invalidAmountText(const QString& text)
{
    return QStringLiteral("“%1”不是有效的金额，请重新填写！").arg(text.trimmed());
}

QString MoneyBook::dayText(const LocalMoment& date)
{
    const QDate day = date.day();
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

std::pair<double, double> MoneyBook::sums(const QVector<MoneyRow>& rows)
{
    double in = 0, out = 0;
    for (const MoneyRow& r : rows) {
        in += r.income;
        out += r.expense;
    }
    return {in, out};
}

void MoneyBook::sortRows(QVector<MoneyRow>& rows, int column, bool ascending)
{
    // Compares two rows in one column as negative, zero or positive, so that one function serves
    // both directions.
    auto key = [column](const MoneyRow& a, const MoneyRow& b) -> int {
        switch (column) {
        case DateCol: {
            const QDate da = a.date.day(), db = b.date.day();
            // A row without a day counts as 0, the same rule as in newestDayFirst(): first when
            // ascending, last when descending.
            const qint64 x = da.isValid() ? da.toJulianDay() : 0;
            const qint64 y = db.isValid() ? db.toJulianDay() : 0;
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case IncomeCol:
        case ExpenseCol: {
            // Amounts are compared by their whole part: 12.90 and 12.10 count as equal and keep
            // their previous order.
            const double x = std::trunc(column == IncomeCol ? a.income : a.expense);
            const double y = std::trunc(column == IncomeCol ? b.income : b.expense);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case RemarkCol: return a.remark.compare(b.remark, Qt::CaseInsensitive);
        case MemberCol: return a.member.compare(b.member, Qt::CaseInsensitive);
        default: return a.itemName.compare(b.itemName, Qt::CaseInsensitive);
        }
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const MoneyRow& a, const MoneyRow& b) {
        const int k = key(a, b);
        // Descending asks for k > 0 instead of negating the ascending test, which would call equal
        // rows smaller than each other and break the strict order the sort requires.
        return ascending ? k < 0 : k > 0;
    });
}

// A failed query and an id without a record both give nullopt.
std::optional<MoneyRecord> MoneyBook::load(qint64 id) const
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select * from moneylist where id=?"), {id}) || q.isEmpty()) return std::nullopt;
    MoneyRecord r;
    r.id = id;
    r.date = q.dateTime(QStringLiteral("szrq"));
    // Any nonzero type becomes 1, and the amount is then read from the column of that type.
    r.type = q.toInt(QStringLiteral("xmlx")) != 0 ? 1 : 0;
    r.item = q.str(QStringLiteral("xmname"));
    r.amount = q.toDouble(r.type == 1 ? QStringLiteral("zcje") : QStringLiteral("srje"));
    r.member = q.str(QStringLiteral("jtcy"));
    r.remark = q.str(QStringLiteral("remark"));
    r.goalId = q.toInt64(QStringLiteral("tagid"));
    r.goalText = q.str(QStringLiteral("tagpath"));
    return r;
}

// Returns the id of the stored record, or 0 when the write failed.
qint64 MoneyBook::save(const MoneyRecord& r)
{
    // The order follows the placeholders of both statements below; the update appends the id for
    // its where clause. The amount column of the other type is written as 0, so a record that
    // changes its type leaves no old amount behind.
    const QVariantList values{r.goalId, r.goalText, r.type, r.item.trimmed(), DbTime::toDb(r.date), r.remark,
                              r.type == 0 ? r.amount : 0.0, r.type == 1 ? r.amount : 0.0, r.member};
    SqlQuery q(&db_);
    bool exists = false;
    // An id whose record no longer exists leads to an insert, and the record then returns under
    // the id the database gives it.
    if (r.id > 0 && RunSql(q, QStringLiteral("select id from moneylist where id=?"), {r.id})) exists = !q.isEmpty();
    qint64 id = r.id;
    if (exists) {
        QVariantList p = values;
        p << r.id;
        if (!RunSql(q, QStringLiteral("update moneylist set tagid=?,tagpath=?,xmlx=?,xmname=?,szrq=?,remark=?,srje=?,zcje=?,jtcy=? "
                                      "where id=?"), p))
            return 0;
        ChangeNotices::announce(RecordKind::AccountBook, id, ChangeKind::Updated);
    } else {
        if (!RunSql(q, QStringLiteral("insert into moneylist (tagid,tagpath,xmlx,xmname,szrq,remark,srje,zcje,jtcy) "
                                      "values (?,?,?,?,?,?,?,?,?)"), values))
            return 0;
        // Has to be read before the notice, which carries the new id.
        id = db_.lastInsertId();
        ChangeNotices::announce(RecordKind::AccountBook, id, ChangeKind::Inserted);
    }
    return id;
}

// The deletions share one transaction, and a failed one returns before the commit. An empty list
// deletes nothing and returns true once the commit succeeds.
bool MoneyBook::remove(const QVector<qint64>& ids)
{
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    for (qint64 id : ids)
        if (!RunSql(q, QStringLiteral("delete from moneylist where id=?"), {id})) return false;
    if (!t.commit()) return false;
    // Announced in a loop of its own after the commit, so no notice goes out for a deletion that
    // did not take effect.
    for (qint64 id : ids) ChangeNotices::announce(RecordKind::AccountBook, id, ChangeKind::Deleted);
    return true;
}

QStringList MoneyBook::memberNames() const
{
    QStringList out;
    // The id settles the order of members with the same indexnum.
    SqlCursor c(db_, QStringLiteral("select xmname from moneyuser order by indexnum,id"));
    const int cName = c.column(QLatin1StringView("xmname"));
    while (c.next()) out << c.textOr(cName);
    return out;
}
