/*
 * Turns an RRULE string into the program's RepeatRule and proves the translation by comparing
 * dates. read splits the rule into parts, rruleToRule maps them to a candidate, libical expands
 * the same rule independently, and the candidate is taken only when both give the same dates; a
 * mapping that is merely approximate thus costs a refusal, not wrong dates. recurrenceValue,
 * ruleOf and datesOf carry a rule to and from its map form. movedByDays shifts a rule whose days
 * differ between the zone and the machine, and relies on read to check the outcome.
 */
#include "exchange/RruleReader.h"

#include "exchange/CalendarZones.h"

#include <QHash>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>

#include <libical/ical.h>

namespace {

// A weekday code as the rule counts it: 0 Monday .. 6 Sunday; -1 none.
int rruleWeekday(const QString& code)
{
    static const QStringList codes{"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    return int(codes.indexOf(code));
}

// A BYDAY entry: its ordinal (0 none, -1 last, 1 .. 5) and weekday.
bool rruleDay(const QString& entry, int* ordinal, int* weekday)
{
    const QString code = entry.right(2);
    *weekday = rruleWeekday(code);
    const QString n = entry.left(entry.size() - 2);
    bool ok = true;
    *ordinal = n.isEmpty() ? 0 : n.toInt(&ok);
    // An unknown weekday or an ordinal outside -1 to 4 fails: "2TU" gives 2 and 1, "-1FR" gives -1
    // and 4, "MO" gives 0 and 0.
    return ok && *weekday >= 0 && *ordinal >= -1 && *ordinal <= 4;
}

// The whole number of a part; false when it is none.
bool rruleNumber(const QString& text, int* n)
{
    bool ok = false;
    *n = text.toInt(&ok);
    return ok;
}

// The day a BYMONTHDAY (with BYSETPOS=-1 over the last days, as the
// export writes a day past the 28th) stands for: 1 .. 31, or -1 the last.
bool rruleMonthDay(const QHash<QString, QString>& parts, int* day)
{
    const QStringList days = parts.value(QStringLiteral("BYMONTHDAY")).split(QLatin1Char(','));
    if (days.size() == 1 && !parts.contains(QStringLiteral("BYSETPOS")))
        return rruleNumber(days[0], day) && (*day == -1 || (*day >= 1 && *day <= 31));
    // Several days mean one date only when BYSETPOS=-1 picks the last that exists: 28,29,30 gives
    // 30, which stands for the 30th or February's last day.
    if (parts.value(QStringLiteral("BYSETPOS")) != QLatin1String("-1")) return false;
    *day = 0;
    for (const QString& d : days) {
        int n = 0;
        if (!rruleNumber(d, &n) || n < 28 || n > 31) return false;
        *day = std::max(*day, n);
    }
    return true;
}

// The program's rule of the RRULE's parts; refusal says why there is none.
bool rruleToRule(const QHash<QString, QString>& parts, const QDateTime& localStart, RepeatRule& r, QString& refusal)
{
    static const QStringList known{"FREQ", "INTERVAL", "COUNT", "UNTIL", "BYDAY", "BYMONTHDAY", "BYMONTH", "BYSETPOS", "WKST"};
    // An unlisted part, such as BYHOUR, refuses the rule instead of being dropped. WKST passes
    // although no field here takes it: libical still sees it, so its effect shows in read's date
    // comparison.
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
        if (!known.contains(it.key())) {
            refusal = QStringLiteral("规则含 ") + it.key();
            return false;
        }
    const QString freq = parts.value(QStringLiteral("FREQ"));
    int interval = 1;
    if (parts.contains(QStringLiteral("INTERVAL")) &&
        (!rruleNumber(parts.value(QStringLiteral("INTERVAL")), &interval) || interval < 1)) {
        refusal = QStringLiteral("间隔无效");
        return false;
    }
    const QDate start = localStart.date();
    const bool byDay = parts.contains(QStringLiteral("BYDAY")), byMonthDay = parts.contains(QStringLiteral("BYMONTHDAY"));
    const bool byMonth = parts.contains(QStringLiteral("BYMONTH"));
    const bool bySetPos = parts.contains(QStringLiteral("BYSETPOS"));
    QList<QPair<int, int>> days; // ordinal, weekday
    for (const QString& d : parts.value(QStringLiteral("BYDAY")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int ordinal = 0, weekday = 0;
        if (!rruleDay(d, &ordinal, &weekday)) {
            refusal = QStringLiteral("BYDAY 无效");
            return false;
        }
        days.append({ordinal, weekday});
    }
    r.on = true;
    auto beyond = [&refusal] {
        refusal = QStringLiteral("日程编辑器不能表示这种重复");
        return false;
    };
    if (freq == QLatin1String("DAILY")) {
        if (byDay || byMonthDay || byMonth || bySetPos || interval > 30) return beyond();
        r.kind = RepeatRule::Daily;
        r.dailyInterval = QString::number(interval);
    } else if (freq == QLatin1String("WEEKLY")) {
        if (byMonthDay || byMonth || bySetPos || interval > 7) return beyond();
        r.kind = RepeatRule::Weekly;
        r.weeklyInterval = QString::number(interval);
        r.weekdays.fill(false);
        // Without BYDAY a weekly rule falls on the start's weekday. Qt counts Monday as 1, so a
        // Wednesday start, 3, becomes index 2.
        if (days.isEmpty()) days.append({0, start.dayOfWeek() - 1});
        for (const auto& [ordinal, weekday] : days) {
            if (ordinal != 0) return beyond();
            r.weekdays[size_t(weekday)] = true;
        }
    } else if (freq == QLatin1String("MONTHLY") || freq == QLatin1String("YEARLY")) {
        const bool monthly = freq == QLatin1String("MONTHLY");
        if (interval > RepeatRule::MaxInterval || (!monthly && interval != 1) || (monthly && byMonth)) return beyond();
        int month = start.month();
        if (byMonth && (!rruleNumber(parts.value(QStringLiteral("BYMONTH")), &month) || month < 1 || month > 12))
            return beyond();
        int row = RepeatRule::DayRow, day = start.day(), ordinal = 0, weekday = 0;
        if (byDay) {
            // The n-th weekday: "2TU", or "TU" with BYSETPOS=2.
            if (days.size() != 1 || byMonthDay) return beyond();
            ordinal = days[0].first;
            weekday = days[0].second;
            if (bySetPos) {
                // BYSETPOS stands in for the ordinal here, so "2TU" together with BYSETPOS is
                // refused.
                if (ordinal != 0 || !rruleNumber(parts.value(QStringLiteral("BYSETPOS")), &ordinal)) return beyond();
            }
            // A bare "TU" means every Tuesday of the period, which one weekday row cannot hold,
            // hence the refusal of 0.
            if (ordinal == 0 || ordinal < -1 || ordinal > 4) return beyond();
            row = RepeatRule::WeekdayRow;
        } else if (byMonthDay) {
            if (!rruleMonthDay(parts, &day)) return beyond();
            if (day == -1) row = RepeatRule::LastDayRow;
        } else if (bySetPos) {
            return beyond();
        }
        // The rule counts ordinals from 0: 2TU gives index 1, while -1 maps to Last.
        const int ordinalIndex = ordinal == -1 ? RepeatRule::Last : ordinal - 1;
        if (monthly) {
            r.kind = RepeatRule::Monthly;
            r.monthlyRow = row;
            // Only the day row takes the parsed day; the other rows store the start's day, so that
            // -1 does not land in the text field.
            r.monthlyDay = QString::number(row == RepeatRule::DayRow ? day : start.day());
            r.monthlyInterval = r.monthlyInterval2 = QString::number(interval);
            r.monthlyOrdinal = ordinalIndex;
            r.monthlyWeekday = weekday;
        } else {
            r.kind = RepeatRule::Yearly;
            r.yearlyRow = row;
            r.yearlyMonth = r.yearlyMonth2 = month - 1;
            r.yearlyDay = QString::number(row == RepeatRule::DayRow ? day : start.day());
            r.yearlyOrdinal = ordinalIndex;
            r.yearlyWeekday = weekday;
        }
    } else {
        refusal = QStringLiteral("日程编辑器不能表示这种重复");
        return false;
    }
    r.rangeStart = start;
    r.remindTime = QTime(localStart.time().hour(), localStart.time().minute());
    return true;
}

} // namespace

RruleReading RruleReader::read(const QString& rrule, const QDateTime& wallStart, const CalendarZone& zone,
                               const QDateTime& localStart, bool allDay)
{
    RruleReading out;
    QHash<QString, QString> parts;
    // Upper case makes keys and weekday codes match however they are written; of a part given
    // twice, the later one stays.
    for (const QString& p : rrule.trimmed().toUpper().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        parts.insert(p.section(QLatin1Char('='), 0, 0).trimmed(), p.section(QLatin1Char('='), 1).trimmed());
    if (!wallStart.isValid() || !localStart.isValid()) {
        out.refusal = QStringLiteral("没有开始时间");
        return out;
    }
    // A rule without an end is refused before libical is asked, since the program holds a bounded
    // number of dates.
    if (!parts.contains(QStringLiteral("COUNT")) && !parts.contains(QStringLiteral("UNTIL"))) {
        out.refusal = QStringLiteral("没有截止日期或重复次数");
        return out;
    }
    RepeatRule r;
    if (!rruleToRule(parts, localStart, r, out.refusal)) return out;

    // The dates as libical expands the RRULE from DTSTART (one more than
    // the program holds, to see a longer one). It is given DTSTART as the
    // zone's wall time, so an UNTIL in UTC goes as the zone's wall time too.
    QStringList ruleParts = rrule.trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : ruleParts) {
        if (!p.startsWith(QLatin1String("UNTIL="), Qt::CaseInsensitive) || !p.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive))
            continue;
        // Characters 6 to 20 are the date and time without the Z: UNTIL=20240331T160000Z becomes
        // UNTIL=20240401T000000 in a zone eight hours ahead. Left in UTC, the limit would be
        // compared with wall times and could gain or lose an occurrence.
        QDateTime until = QDateTime::fromString(p.mid(6, 15), QStringLiteral("yyyyMMdd'T'HHmmss"));
        if (!until.isValid()) continue;
        until.setTimeZone(QTimeZone::utc());
        const QDateTime wall = zone.isValid() ? zone.toWall(until) : until.toLocalTime();
        p = QStringLiteral("UNTIL=") + wall.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    }
    // A process-wide libical setting: a malformed rule must come back as an error instead of
    // aborting the program.
    icalerror_set_errors_are_fatal(0);
    const icalrecurrencetype recur = icalrecurrencetype_from_string(ruleParts.join(QLatin1Char(';')).toUtf8().constData());
    if (recur.freq == ICAL_NO_RECURRENCE) {
        out.refusal = QStringLiteral("不是有效的重复规则");
        return out;
    }
    icaltimetype first = icaltime_null_time();
    first.year = wallStart.date().year();
    first.month = wallStart.date().month();
    first.day = wallStart.date().day();
    first.hour = allDay ? 0 : wallStart.time().hour();
    first.minute = allDay ? 0 : wallStart.time().minute();
    first.second = allDay ? 0 : wallStart.time().second();
    first.is_date = allDay ? 1 : 0;
    icalrecur_iterator* it = icalrecur_iterator_new(recur, first);
    if (!it) {
        out.refusal = QStringLiteral("不是有效的重复规则");
        return out;
    }
    QList<QDate> expanded;
    bool sameTime = true;
    // Runs at most MaxOccurrences + 1 times, so a longer series is recognised without expanding it
    // to its end.
    for (int n = 0; n <= RepeatRule::MaxOccurrences; ++n) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t)) break;
        const QDateTime wall(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
        const QDateTime local = allDay || !zone.isValid() ? wall : zone.toLocal(wall);
        // Each occurrence is converted by itself, since the zone and the machine may change clocks
        // on different days: 09:00 there can be 22:00 here in winter and 21:00 in summer. A rule
        // holds one time of day, so such a series is refused below.
        if (!allDay && local.time() != localStart.time()) sameTime = false;
        expanded << local.date();
    }
    icalrecur_iterator_free(it);
    if (expanded.size() > RepeatRule::MaxOccurrences) {
        out.refusal = QStringLiteral("重复超过 100 次");
        return out;
    }
    if (!sameTime) {
        out.refusal = QStringLiteral("各次在本地的时间不同");
        return out;
    }
    // The end as the program keeps it: the count, or the last date.
    if (parts.contains(QStringLiteral("COUNT"))) {
        // The expanded number is kept, not the text of COUNT. COUNT also wins when UNTIL is given
        // too.
        r.count = int(expanded.size());
    } else {
        r.byEndDate = true;
        // The end is the last real occurrence, not UNTIL: a Monday rule with UNTIL on a Thursday
        // ends on the Monday before. An empty expansion takes the start date for now and is
        // refused below.
        r.rangeEnd = expanded.isEmpty() ? localStart.date() : expanded.last();
        r.count = int(expanded.size());
    }
    QList<QDate> own = r.dates(localStart.date(), RepeatRule::MaxOccurrences + 1, RepeatRule::WeekdayOrder::ByDate);
    // A zone whose days lie a day before or after the machine's: the rule
    // in the machine's days (a weekday a day earlier here).
    const int days = allDay ? 0 : int(wallStart.date().daysTo(localStart.date()));
    if (days != 0 && own != expanded) {
        const RepeatRule moved = movedByDays(r, days);
        const QList<QDate> dates = moved.dates(localStart.date(), RepeatRule::MaxOccurrences + 1, RepeatRule::WeekdayOrder::ByDate);
        // The shifted rule is a guess until its dates agree; otherwise r stays and the check below
        // refuses it.
        if (dates == expanded) {
            r = moved;
            own = dates;
        }
    }
    // No rule is taken without passing here: the program's dates must equal libical's, and the
    // first must be the start, so a DTSTART that its own rule does not hit is refused.
    if (expanded.isEmpty() || own != expanded || expanded.first() != localStart.date()) {
        out.refusal = QStringLiteral("各次日期与墨舟的重复规则不一致");
        return out;
    }
    out.rule = r;
    out.dates = own;
    return out;
}

QVariantMap RruleReader::recurrenceValue(const RepeatRule& rule)
{
    if (!rule.on || rule.storedKind() < RepeatRule::Daily) return {};
    return {{QStringLiteral("activelevel"), rule.storedKind()},
            {QStringLiteral("daystr"), rule.storedText()},
            {QStringLiteral("activestdate"), rule.storedStart()},
            {QStringLiteral("activedate"), QDateTime(rule.rangeEnd, QTime(0, 0))},
            {QStringLiteral("cfnum"), rule.count},
            {QStringLiteral("cffs"), rule.byEndDate}};
}

RepeatRule RruleReader::ruleOf(const QVariant& recurrence)
{
    RepeatRule r;
    const QVariantMap m = recurrence.toMap();
    const int kind = m.value(QStringLiteral("activelevel")).toInt();
    if (kind < RepeatRule::Daily || kind > RepeatRule::Yearly) return r;
    r.readStored(kind, m.value(QStringLiteral("daystr")).toString(), m.value(QStringLiteral("activestdate")).toDateTime(),
                 m.value(QStringLiteral("activedate")).toDateTime(), m.value(QStringLiteral("cfnum")).toInt(),
                 m.value(QStringLiteral("cffs")).toBool());
    return r;
}

QList<QDate> RruleReader::datesOf(const QVariant& recurrence, const QDate& start)
{
    const RepeatRule r = ruleOf(recurrence);
    if (!r.on) return {};
    return r.dates(start, RepeatRule::MaxOccurrences, RepeatRule::WeekdayOrder::ByDate);
}

RepeatRule RruleReader::movedByDays(RepeatRule rule, int days)
{
    // The % operator keeps the sign in C++, hence the added 7: Monday, 0, moved by -1 gives -1,
    // then 6, Sunday. A negative weekday passes through unchanged.
    auto weekday = [days](int day) { return day < 0 ? day : ((day + days) % 7 + 7) % 7; };
    auto monthDay = [days](QString& text, int& row) {
        bool ok = false;
        const int day = RepeatRule::readNumber(text, &ok);
        // The day after a month's last is the next month's 1st, so the last-day row moved by 1
        // becomes day 1.
        if (row == RepeatRule::LastDayRow && days > 0) {
            row = RepeatRule::DayRow;
            text = QString::number(days);
        } else if (row == RepeatRule::DayRow && ok && day + days < 1) {
            // Day 1 moved by -1 would be 0, which is the last day of the month before.
            row = RepeatRule::LastDayRow;
        } else if (row == RepeatRule::DayRow && ok) {
            text = QString::number(day + days);
        }
    };
    switch (rule.kind) {
    case RepeatRule::Weekly: {
        std::array<bool, 7> moved{};
        for (int i = 0; i < 7; ++i) moved[size_t(weekday(i))] = rule.weekdays[size_t(i)];
        rule.weekdays = moved;
        break;
    }
    case RepeatRule::Monthly:
        // The ordinal stays, which fits only some months: where the 1st is a Tuesday, the 2nd
        // Tuesday is the 8th, but the day before it, the 7th, is the first Monday. read's
        // comparison decides whether the moved rule stands.
        if (rule.monthlyRow == RepeatRule::WeekdayRow) rule.monthlyWeekday = weekday(rule.monthlyWeekday);
        else monthDay(rule.monthlyDay, rule.monthlyRow);
        break;
    case RepeatRule::Yearly:
        if (rule.yearlyRow == RepeatRule::WeekdayRow) rule.yearlyWeekday = weekday(rule.yearlyWeekday);
        else monthDay(rule.yearlyDay, rule.yearlyRow);
        break;
    default: break;
    }
    return rule;
}
