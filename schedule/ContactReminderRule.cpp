/*
 * Turns a contact's stored repeat rule into the editable form and back, keeps count and end date
 * consistent, and expands the form into dated reminder rows. A stored rule passes through load(),
 * which ends in sync(); edits change the form and need sync() again; settings() and occurrences()
 * then read it, and write() replaces the contact's rows with the listed moments. sync() has to run
 * before occurrences(): the daily and weekly lists stop at the end date even when the range is a
 * count, and the yearly list takes its length from the count even when the range is a date.
 */
#include "schedule/ContactReminderRule.h"

#include "core/ChangeNotices.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/SqlQuery.h"

#include <QStringList>
#include <algorithm>

namespace {
constexpr int MaxContactReminderRows = 100;

// A moment on or before 30 December 1899 counts as not set, just as an invalid one does; load()
// then keeps the form's start or takes the range as a count.
bool isDayValue(const QDateTime& moment) { return moment.isValid() && moment.date() > QDate(1899, 12, 30); }

QDate lastDayOfMonthOf(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

// Day `day` of the month of d, or the month's last day when it is shorter.
QDate dayInMonthOf(const QDate& d, int day)
{
    const QDate first(d.year(), d.month(), 1);
    return QDate(d.year(), d.month(), std::clamp(day, 1, first.daysInMonth()));
}

// The yearly "月最后一天": February counts 28 days also in leap years.
int yearlyLastDayOf(int month)
{
    if (month == 2) return 28;
    if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
    return 31;
}

int weekdayIndexOf(const QDate& d) { return d.dayOfWeek() - 1; } // 0 Monday ... 6 Sunday

// The interval of a field: not a number or below 1 counts as 1, above
// MaxInterval as MaxInterval.
int reminderIntervalOf(const QString& text)
{
    // An empty field, "abc" and "0" give 1, and "20000" gives 9999, so callers can divide by the
    // result and loops that step by it move forward.
    return std::clamp(ContactReminderRule::number(text, 1), 1, ContactReminderRule::MaxInterval);
}

// An interval as the box shows it after a load: a stored number above the
// bound comes back as the bound; any other text as it was.
QString boundedIntervalText(const QString& text)
{
    bool ok = false;
    // Parsed as 64 bits so that a number too large for int, such as "3000000000", is still
    // recognised and bounded instead of being passed through as text.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > ContactReminderRule::MaxInterval ? QString::number(ContactReminderRule::MaxInterval) : text;
}

// The count of a form as its box holds it (0 ... MaxContactReminderRows).
int reminderCountOf(const QString& text)
{
    return std::clamp(ContactReminderRule::number(text, 0), 0, MaxContactReminderRows);
}

// The wanted-th (1-based) occurrence of a weekly rule: every interval-th
// seven-day block from the start holds each ticked weekday once.
QDate nthWeeklyOccurrence(const QDate& start, const bool (&weekdays)[7], int interval, int wanted)
{
    const int ticked = int(std::count(std::begin(weekdays), std::end(weekdays), true));
    if (ticked == 0 || wanted < 1) return start;
    // Whole blocks are skipped by division and the remainder is searched day by day. With a
    // Wednesday start, Monday and Wednesday ticked, interval 2 and wanted 4: block is 3 / 2 * 2 =
    // 2 weeks, within is 1, and the result is the Monday 19 days after the start.
    const qint64 block = qint64((wanted - 1) / ticked) * interval;
    int within = (wanted - 1) % ticked;
    const QDate blockStart = start.addDays(7 * block);
    for (int i = 0; i < 7; ++i) {
        const QDate d = blockStart.addDays(i);
        if (weekdays[weekdayIndexOf(d)] && within-- == 0) return d;
    }
    return blockStart;
}

// How many occurrences of a weekly rule fall from start to end, at most
// MaxContactReminderRows: one pass per block that holds any.
int weeklyOccurrencesUntil(const QDate& start, const QDate& end, const bool (&weekdays)[7], int interval)
{
    int found = 0;
    // block counts weeks from the start. The loop ends at the cap, past the end date, or when the
    // date leaves the range of QDate.
    for (qint64 block = 0; found < MaxContactReminderRows; block += interval) {
        const QDate blockStart = start.addDays(7 * block);
        if (!blockStart.isValid() || blockStart > end) break;
        for (int i = 0; i < 7 && found < MaxContactReminderRows; ++i) {
            const QDate d = blockStart.addDays(i);
            if (d > end) break;
            if (weekdays[weekdayIndexOf(d)]) ++found;
        }
    }
    return found;
}
} // namespace

int ContactReminderRule::number(const QString& text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

ContactReminderForm ContactReminderRule::presets(const QDateTime& now)
{
    ContactReminderForm f;
    f.start = now.date();
    f.end = f.start;
    f.yearDay = QStringLiteral("1");
    return f;
}

// Fields that the stored rule does not supply keep what the form already held, so the form should
// come in with presets() applied or with values worth keeping. A count below 1, for instance,
// leaves the count text alone.
void ContactReminderRule::load(ContactReminderForm& f, const ContactRecurrence& stored, const QDateTime& now)
{
    if (stored.count >= 1) {
        f.on = true;
        f.countText = QString::number(stored.count);
    }
    if (isDayValue(stored.start)) f.start = stored.start.date();
    if (!isDayValue(stored.end)) {
        f.byCount = true;
    } else {
        f.end = stored.end.date();
        f.byCount = false;
    }
    if (stored.heldMonth >= 0 && stored.heldMonth <= 11) f.yearMonth = stored.heldMonth;
    if (stored.heldInterval >= 1) f.monthInterval = QString::number(std::min(stored.heldInterval, MaxInterval));

    const QStringList fields = stored.rule.split(QLatin1Char(','));
    switch (stored.kind) {
    case 1:
        f.kind = 1;
        if (!stored.rule.isEmpty()) f.dayInterval = boundedIntervalText(stored.rule);
        break;
    case 2:
        f.kind = 2;
        // Interval plus seven flags: "1,1,0,1,0,1,0,0" means each week on Monday, Wednesday and
        // Friday. A shorter text leaves interval and weekdays untouched.
        if (fields.size() >= 8) {
            f.weekInterval = boundedIntervalText(fields.at(0));
            for (int i = 0; i < 7; ++i) f.weekdays[i] = fields.at(i + 1) == QLatin1String("1");
        }
        break;
    case 3:
        f.kind = 3;
        if (!fields.isEmpty()) {
            f.monthLastDay = fields.at(0) != QLatin1String("1");
            if (fields.size() > 1) f.monthDay = fields.at(1);
            if (fields.size() > 2) f.monthInterval = boundedIntervalText(fields.at(2));
        }
        break;
    case 4:
        f.kind = 4;
        if (!fields.isEmpty()) {
            f.yearLastDay = fields.at(0) != QLatin1String("1");
            if (fields.size() > 1) {
                bool ok = false;
                const int m = fields.at(1).trimmed().toInt(&ok);
                if (ok && m >= 0 && m <= 11) f.yearMonth = m;
            }
            if (fields.size() > 2) f.yearDay = fields.at(2);
        }
        break;
    default:
        f.on = false;
        f.start = now.date();
        f.time = QTime(11, 0);
        for (bool& w : f.weekdays) w = false;
        f.weekdays[weekdayIndexOf(f.start)] = true;
        f.yearMonth = f.start.month() - 1;
        f.yearDay = QString::number(f.start.day());
        f.monthDay = QString::number(f.start.day());
        f.end = f.start.addDays(10);
        break;
    }
    sync(f);
}

void ContactReminderRule::buildRule(const ContactReminderForm& f, int& kind, QString& rule)
{
    if (!f.on) {
        kind = 0;
        rule.clear();
        return;
    }
    kind = f.kind;
    switch (f.kind) {
    case 2: {
        rule = f.weekInterval;
        for (bool w : f.weekdays) rule += w ? QStringLiteral(",1") : QStringLiteral(",0");
        break;
    }
    case 3:
        rule = f.monthLastDay ? QStringLiteral("0")
                              : QStringLiteral("1,") + f.monthDay.trimmed() + QLatin1Char(',') + f.monthInterval.trimmed();
        break;
    case 4:
        rule = f.yearLastDay ? QStringLiteral("0")
                             : QStringLiteral("1,") + QString::number(f.yearMonth) + QLatin1Char(',') + f.yearDay.trimmed();
        break;
    // An unknown kind is stored as daily, so kind is set again to match the rule text.
    default:
        kind = 1;
        rule = f.dayInterval.trimmed();
        break;
    }
}

ContactRecurrence ContactReminderRule::settings(const ContactReminderForm& f)
{
    ContactRecurrence r;
    buildRule(f, r.kind, r.rule);
    r.start = QDateTime(f.start, f.time);
    // Left invalid for a count range; load() recognises such a range by exactly this missing end.
    if (!f.byCount) r.end = QDateTime(f.end, QTime(0, 0));
    r.count = reminderCountOf(f.countText);
    r.heldMonth = f.yearMonth;
    r.heldInterval = reminderIntervalOf(f.monthInterval);
    return r;
}

void ContactReminderRule::sync(ContactReminderForm& f)
{
    const QDate start = f.start;
    if (!start.isValid()) return;
    // By count the end is recomputed below, so only a date range needs its end pulled up to the
    // start; the counts below rely on the end not lying before the start.
    if (!f.byCount && (!f.end.isValid() || f.end < start)) f.end = start;
    // While the count text is blank, the monthly and daily rules leave both values alone; weekly
    // and yearly carry on.
    const bool countGiven = !f.countText.trimmed().isEmpty();
    const int count = reminderCountOf(f.countText);
    const QDate end = f.end;

    switch (f.kind) {
    case 2: {
        const int n = reminderIntervalOf(f.weekInterval);
        if (std::none_of(std::begin(f.weekdays), std::end(f.weekdays), [](bool w) { return w; }))
            f.weekdays[weekdayIndexOf(start)] = true;
        if (f.byCount) f.end = nthWeeklyOccurrence(start, f.weekdays, n, std::max(count, 1));
        else f.countText = QString::number(weeklyOccurrencesUntil(start, end, f.weekdays, n));
        break;
    }
    case 3: {
        if (!countGiven) break;
        int a = number(f.monthDay, 0);
        if (a <= 0) {
            a = start.day();
            if (a > 28) f.monthLastDay = true;
        }
        const int n = reminderIntervalOf(f.monthInterval);
        const int months = (end.year() - start.year()) * 12 + end.month() - start.month();
        if (f.monthLastDay) {
            // The months are added to the first of the month, so a start on the 31st is not
            // shortened on the way: start 31 January, interval 1, count 3 ends on 31 March.
            if (f.byCount)
                f.end = lastDayOfMonthOf(QDate(start.year(), start.month(), 1).addMonths(n * (count - 1)));
            else
                f.countText = QString::number(months / n + (end == lastDayOfMonthOf(end) ? 1 : 0));
        } else if (f.byCount) {
            // The end keeps the start's day of month. When the wanted day has passed in the start
            // month, the first reminder falls a month later: start 20 January, day 5, interval 1,
            // count 3 ends on 20 April, after the reminder of 5 April. A day above 28 leaves the
            // end as it was.
            if (a <= 28) f.end = start.addMonths(a < start.day() ? n * count : n * (count - 1));
        } else if (months == 0) {
            f.countText = QString::number(a >= start.day() && end.day() >= a ? 1 : 0);
        } else {
            // Start 10 January, end 12 April, day 15, interval 1: 3 months, plus 1 for 15 January,
            // minus 1 because 15 April lies past the end, gives 3.
            f.countText = QString::number(months / n + (start.day() < a ? 1 : 0) - (end.day() < a ? 1 : 0));
        }
        break;
    }
    case 4: {
        const QString typed = f.yearDay.trimmed();
        bool ok = false;
        int day = typed.toInt(&ok);
        if (typed.isEmpty() || !ok) day = 1;
        else if (day < 1) day = start.day();
        // Written back so the field shows the day in use: blank or unreadable text becomes 1, and
        // a number below 1 the start's day.
        f.yearDay = QString::number(day);
        const int m = f.yearMonth + 1;
        const int target = f.yearLastDay ? yearlyLastDayOf(m)
                                         : std::min(day, QDate(start.year(), m, 1).daysInMonth());
        const QDate d = dayInMonthOf(QDate(start.year(), m, 1), target);
        const bool beforeStart = d < start;
        if (f.byCount) {
            // Start 10 June 2024, 1 March, count 3: the date has passed in 2024, so the reminders
            // fall in 2025, 2026 and 2027 and the end is 1 March 2027.
            const QDate first(start.year() + count - 1 + (beforeStart ? 1 : 0), m, 1);
            f.end = dayInMonthOf(first, target);
        } else if (end.year() == start.year()) {
            f.countText = QStringLiteral("1");
        } else {
            const bool notAfterEnd = d.month() < end.month() || (d.month() == end.month() && d.day() <= end.day());
            f.countText =
                QString::number(end.year() - start.year() - (beforeStart ? 1 : 0) + (notAfterEnd ? 1 : 0));
        }
        break;
    }
    default: {
        if (!countGiven) break;
        const int a = reminderIntervalOf(f.dayInterval);
        // Both directions count the start as the first occurrence: from 1 May with interval 3,
        // count 4 ends on 10 May, and 9 days / 3 + 1 gives 4 back.
        if (f.byCount)
            f.end = start.addDays(qint64(a) * (count - 1));
        else
            f.countText = QString::number(start.daysTo(end) / a + 1);
        break;
    }
    }
}

QList<QDateTime> ContactReminderRule::occurrences(const ContactReminderForm& f)
{
    QList<QDateTime> out;
    if (!f.on || !f.start.isValid()) return out;
    const QDate start = f.start;
    const QDate end = f.end;
    auto add = [&](const QDate& d) { out << QDateTime(d, f.time); };

    switch (f.kind) {
    case 2: {
        const int step = 7 * reminderIntervalOf(f.weekInterval);
        // Each weekday is walked on its own, so the list is grouped by weekday and not in date
        // order.
        for (int w = 0; w < 7; ++w) {
            if (!f.weekdays[w]) continue;
            const int s = weekdayIndexOf(start);
            // A weekday earlier in the week than the start moves to the following week: start
            // Wednesday, wanted Monday, gives 0 - 2 + 7 = 5 days later.
            QDate d = start.addDays(w >= s ? w - s : w - s + 7);
            for (; end.isValid() && d <= end && out.size() < MaxContactReminderRows; d = d.addDays(step)) add(d);
        }
        break;
    }
    case 3: {
        int b = number(f.monthDay, 1);
        if (b < 1) b = start.day();
        const int n = reminderIntervalOf(f.monthInterval);
        auto placed = [&](const QDate& inMonth) {
            return f.monthLastDay ? lastDayOfMonthOf(inMonth) : dayInMonthOf(inMonth, b);
        };
        if (f.byCount) {
            const int rows = std::clamp(number(f.countText, 0), 1, MaxContactReminderRows);
            // With 月最后一天 the first row is the start month's last day,
            // which never lies before the start.
            QDate d = placed(start);
            if (d < start) d = placed(QDate(start.year(), start.month(), 1).addMonths(1));
            for (int i = 0; i < rows; ++i) {
                add(d);
                // Stepping from the first of the month keeps a shortened day from sticking: day 31
                // gives 31 January, the end of February, then 31 March.
                d = placed(QDate(d.year(), d.month(), 1).addMonths(n));
            }
        } else {
            QDate d = placed(start);
            if (d < start) d = placed(QDate(start.year(), start.month(), 1).addMonths(1));
            for (; end.isValid() && d <= end && out.size() < MaxContactReminderRows;
                 d = placed(QDate(d.year(), d.month(), 1).addMonths(n)))
                add(d);
        }
        break;
    }
    case 4: {
        const int m = std::clamp(f.yearMonth, 0, 11) + 1;
        int day = number(f.yearDay, 1);
        if (day < 1) day = start.day();
        if (f.yearLastDay) day = yearlyLastDayOf(m);
        // A day the month lacks in a year (29 February) falls on its last day.
        auto inYear = [&](int year) { return dayInMonthOf(QDate(year, m, 1), day); };
        int year = start.year();
        if (inYear(year) < start) ++year;
        const int rows = std::clamp(number(f.countText, 0), 0, MaxContactReminderRows);
        for (int i = 0; i < rows; ++i) add(inYear(year + i));
        break;
    }
    default: {
        const int a = reminderIntervalOf(f.dayInterval);
        for (QDate d = start; end.isValid() && d <= end && out.size() < MaxContactReminderRows; d = d.addDays(a))
            add(d);
        break;
    }
    }
    return out;
}

bool ContactReminderRule::write(Database& db, qint64 contactKey, const QString& message,
                                const QList<QDateTime>& moments, const QDateTime& now, QString* error)
{
    auto fail = [&]() {
        if (error) *error = db.lastError();
        return false;
    };
    Transaction t(db);
    if (!t.isActive()) return fail();
    // The ids are read before the delete, since the rows are gone by the time the notices need
    // them.
    QList<qint64> gone;
    {
        SqlQuery q(&db);
        if (!q.run(QStringLiteral("select id from usertable where groupid=?"), {contactKey})) return fail();
        for (; !q.eof(); q.next()) gone << q.toInt64(QStringLiteral("id"));
    }
    if (!db.exec(QStringLiteral("delete from usertable where groupid=?"), {contactKey})) return fail();
    for (qint64 id : std::as_const(gone)) ChangeNotices::announce(RecordKind::ContactReminder, id, ChangeKind::Deleted);
    const QString title = message.trimmed();
    // An empty list leaves the contact without rows, which is how a switched-off reminder is
    // cleared.
    for (const QDateTime& moment : moments) {
        const QVariant day = DbTime::toDb(QDateTime(moment.date(), QTime(0, 0)));
        if (!db.exec(QStringLiteral("insert into usertable (groupid,title,startdate,enddate,alarmtime,gqwtx) "
                                    "values (?,?,?,?,?,?)"),
                     {contactKey, title, day, day, DbTime::toDb(moment), moment < now ? 1 : 0}))
            return fail();
        ChangeNotices::announce(RecordKind::ContactReminder, db.lastInsertId(), ChangeKind::Inserted);
    }
    if (!t.commit()) return fail();
    return true;
}
