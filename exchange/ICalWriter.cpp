#include "exchange/ICalWriter.h"

#include "core/AccountState.h"
#include "core/RepeatRule.h"
#include "core/RepeatSeries.h"
#include "exchange/SyncState.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>

namespace {

struct ICalRow {
    qint64 id = 0;
    qint64 series = 0;
    QDateTime start;
    QDateTime end;
    QString summary;
    QString description;
    bool allDay = false;       // isqtsj
    bool alarm = false;
    bool remindBefore = false; // myfield1: the reminder comes leadSeconds before the start
    qint64 leadSeconds = 0;    // myfield2 × myfield3
    QDateTime alarmAt;         // the time point of a reminder that is not counted from the start
};

QString icalMoment(const QDateTime& m) { return m.toString(QStringLiteral("yyyyMMdd'T'HHmmss")); }

QString icalDay(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// A start, an EXDATE or a RECURRENCE-ID: ";VALUE=DATE:" and the day for an
// all-day item, else ":" and the floating local date-time.
QString icalWhen(const QDateTime& m, bool allDay)
{
    return allDay ? QStringLiteral(";VALUE=DATE:") + icalDay(m.date()) : QLatin1Char(':') + icalMoment(m);
}

// The day after an all-day item's last day (DTEND of a date is exclusive):
// the day its end falls on, or that day itself when the end is its
// midnight; at least the day after the start.
QDate icalAllDayEnd(const QDateTime& start, const QDateTime& end)
{
    QDate last = end.isValid() && end > start ? end.date() : start.date();
    if (end.isValid() && end > start && end.time() == QTime(0, 0)) last = last.addDays(-1);
    return std::max(last, start.date()).addDays(1);
}

// When the item's reminder comes, as the reminder poll counts it: the lead
// before the start, or the reminder's own time point. Invalid without one.
QDateTime icalAlarmMoment(const ICalRow& r)
{
    if (!r.alarm) return {};
    return r.remindBefore ? r.start.addSecs(-r.leadSeconds) : r.alarmAt;
}

// A list entry of the rule; one without a choice counts as its first.
int icalIndex(int value, int size) { return value < 0 || value >= size ? 0 : value; }

QString icalWeekday(int mondayFirst)
{
    static const char* const codes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    return QString::fromLatin1(codes[icalIndex(mondayFirst, 7)]);
}

// Ordinal 0-3 first .. fourth, 4 last.
QString icalOrdinal(int ordinal)
{
    const int o = icalIndex(ordinal, 5);
    return o == 4 ? QStringLiteral("-1") : QString::number(o + 1);
}

int icalInterval(const QString& text)
{
    bool ok = false;
    const int n = RepeatRule::readNumber(text, &ok);
    return ok ? std::clamp(n, 1, RepeatRule::MaxInterval) : 1;
}

// A day of the month as the rows hold it: a day beyond the month's length is
// its last day.
QString icalMonthDay(int day)
{
    if (day <= 28) return QStringLiteral("BYMONTHDAY=") + QString::number(std::max(day, 1));
    QStringList days;
    for (int d = 28; d <= day; ++d) days << QString::number(d);
    return QStringLiteral("BYMONTHDAY=") + days.join(QLatin1Char(',')) + QStringLiteral(";BYSETPOS=-1");
}

QString icalDuration(qint64 seconds)
{
    QString s = seconds < 0 ? QStringLiteral("-P") : QStringLiteral("P");
    qint64 v = seconds < 0 ? -seconds : seconds;
    const qint64 days = v / 86400;
    v %= 86400;
    if (days) s += QString::number(days) + QLatin1Char('D');
    if (v || !days) {
        s += QLatin1Char('T');
        if (v / 3600) s += QString::number(v / 3600) + QLatin1Char('H');
        if (v % 3600 / 60) s += QString::number(v % 3600 / 60) + QLatin1Char('M');
        if (v % 60 || v == 0) s += QString::number(v % 60) + QLatin1Char('S');
    }
    return s;
}

class ICalOutput {
public:
    void line(const QString& l) { bytes += ICalWriter::foldedContentLine(l); }
    void text(const char* name, const QString& value) { line(QLatin1String(name) + ICalWriter::escapedText(value)); }
    QByteArray bytes;
};

// DTSTART and DTEND of the row, its end spanSeconds after its start; an
// all-day item by its days.
void icalEventBody(ICalOutput& o, const ICalRow& r, qint64 spanSeconds)
{
    o.line(QStringLiteral("DTSTART") + icalWhen(r.start, r.allDay));
    if (r.allDay)
        o.line(QStringLiteral("DTEND;VALUE=DATE:") +
               icalDay(icalAllDayEnd(r.start, r.end.isValid() ? r.start.addSecs(spanSeconds) : QDateTime())));
    else if (r.end.isValid())
        o.line(QStringLiteral("DTEND:") + icalMoment(r.start.addSecs(spanSeconds)));
}

// The reminder's TRIGGER is counted from DTSTART as written (an all-day
// item's midnight).
void icalEventTail(ICalOutput& o, const ICalRow& r)
{
    o.text("SUMMARY:", r.summary);
    o.text("DESCRIPTION:", r.description);
    const QDateTime fires = icalAlarmMoment(r);
    if (fires.isValid() && r.start.isValid()) {
        const QDateTime written = r.allDay ? QDateTime(r.start.date(), QTime(0, 0)) : r.start;
        o.line(QStringLiteral("BEGIN:VALARM"));
        o.line(QStringLiteral("ACTION:DISPLAY"));
        o.text("DESCRIPTION:", r.summary);
        o.line(QStringLiteral("TRIGGER:") + icalDuration(written.secsTo(fires)));
        o.line(QStringLiteral("END:VALARM"));
    }
    o.line(QStringLiteral("END:VEVENT"));
}

// tick, when given, is called once per row read and may answer false to stop.
bool icalReadRows(Database& db, const QString& sql, const QVariantList& params, QList<ICalRow>& rows,
                  const std::function<bool()>& tick = {})
{
    SqlCursor c(db, sql, params);
    const int cId = c.column(QLatin1StringView("id"));
    const int cGroup = c.column(QLatin1StringView("groupid"));
    const int cStart = c.column(QLatin1StringView("startdate"));
    const int cEnd = c.column(QLatin1StringView("enddate"));
    const int cTitle = c.column(QLatin1StringView("rctitle"));
    const int cNote = c.column(QLatin1StringView("qvtext4"));
    const int cAllDay = c.column(QLatin1StringView("isqtsj"));
    const int cAlarm = c.column(QLatin1StringView("isalarm"));
    const int cBefore = c.column(QLatin1StringView("myfield1"));
    const int cLead = c.column(QLatin1StringView("myfield2"));
    const int cUnit = c.column(QLatin1StringView("myfield3"));
    const int cAlarmAt = c.column(QLatin1StringView("alarmdate"));
    while (c.next()) {
        ICalRow r;
        r.id = c.integer(cId);
        r.series = c.integerOr(cGroup, 0);
        r.start = c.moment(cStart);
        r.end = c.moment(cEnd);
        r.summary = c.textOr(cTitle);
        r.description = c.textOr(cNote);
        r.allDay = c.flag(cAllDay);
        r.alarm = c.flag(cAlarm);
        r.remindBefore = c.flag(cBefore);
        r.leadSeconds = c.integerOr(cLead, 0) * c.integerOr(cUnit, 0);
        r.alarmAt = c.moment(cAlarmAt);
        rows << r;
        if (tick && !tick()) return false;
    }
    return !c.failed();
}

const QString& icalColumns()
{
    static const QString columns =
        QStringLiteral("select id,groupid,startdate,enddate,rctitle,qvtext4,isqtsj,isalarm,myfield1,myfield2,myfield3,"
                       "alarmdate from rctable ");
    return columns;
}

// The rows of the period: every row, or those that touch it by day.
QString icalPeriodWhere(const ICalPeriod& period, QVariantList& params)
{
    if (period.all) return {};
    params = {period.to.toString(Qt::ISODate), period.from.toString(Qt::ISODate)};
    return QStringLiteral("where substr(startdate,1,10)<=? and substr(enddate,1,10)>=? ");
}

} // namespace

int ICalWriter::rowCount(Database& db, const ICalPeriod& period)
{
    QVariantList params;
    const QString where = icalPeriodWhere(period, params);
    SqlCursor c(db, QStringLiteral("select count(*) as n from rctable ") + where, params);
    const int cN = c.column(QLatin1StringView("n"));
    if (!c.next() || c.failed()) return -1;
    return int(c.integer(cN));
}

QString ICalWriter::escapedText(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
        else if (c == QLatin1Char(';')) out += QStringLiteral("\\;");
        else if (c == QLatin1Char(',')) out += QStringLiteral("\\,");
        else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\n");
            if (i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('\n')) out += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 && c != QLatin1Char('\t')) continue;  // no control characters in TEXT
        else out += c;
    }
    return out;
}

QByteArray ICalWriter::foldedContentLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    int used = 0;
    for (int i = 0; i < bytes.size();) {
        const uchar u = uchar(bytes[i]);
        const int len = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
        if (used + len > 75) {
            out += "\r\n ";
            used = 1;
        }
        out += bytes.mid(i, len);
        used += len;
        i += len;
    }
    return out + "\r\n";
}

QString ICalWriter::recurrenceRule(const RepeatRule& r, int dateCount, const QDate& first, bool allDay)
{
    QStringList parts;
    switch (r.kind) {
    case RepeatRule::Daily:
        parts << QStringLiteral("FREQ=DAILY");
        break;
    case RepeatRule::Weekly:
        parts << QStringLiteral("FREQ=WEEKLY");
        break;
    case RepeatRule::Monthly:
        parts << QStringLiteral("FREQ=MONTHLY");
        break;
    case RepeatRule::Yearly:
        parts << QStringLiteral("FREQ=YEARLY");
        break;
    default:
        return {};
    }
    // The end: a floating last second of the end date (DTSTART is floating
    // too), or the number of dates; a list cut at its most holds a count.
    if (r.byEndDate && dateCount < RepeatRule::MaxOccurrences && r.rangeEnd.isValid())
        parts << QStringLiteral("UNTIL=") + icalDay(r.rangeEnd) + (allDay ? QString() : QStringLiteral("T235959"));
    else
        parts << QStringLiteral("COUNT=") + QString::number(std::max(dateCount, 1));

    switch (r.kind) {
    case RepeatRule::Daily:
        parts << QStringLiteral("INTERVAL=") + QString::number(icalInterval(r.dailyInterval));
        break;
    case RepeatRule::Weekly: {
        parts << QStringLiteral("INTERVAL=") + QString::number(icalInterval(r.weeklyInterval));
        QStringList days;
        // Sunday first, then Monday .. Saturday.
        for (int i : {6, 0, 1, 2, 3, 4, 5})
            if (r.weekdays[size_t(i)]) days << icalWeekday(i);
        if (!days.isEmpty()) parts << QStringLiteral("BYDAY=") + days.join(QLatin1Char(','));
        // Each ticked weekday steps on from its first date on or after the
        // first date, every N weeks: the weeks start on the first date's
        // weekday, so those first dates share the first week.
        if (first.isValid()) parts << QStringLiteral("WKST=") + icalWeekday(first.dayOfWeek() - 1);
        break;
    }
    case RepeatRule::Monthly:
        if (r.monthlyRow == RepeatRule::WeekdayRow) {
            bool ok = false;
            const int raw = RepeatRule::readNumber(r.monthlyInterval2, &ok);
            const int n = ok ? std::clamp(raw, 1, RepeatRule::MaxInterval) : icalInterval(r.monthlyInterval);
            parts << QStringLiteral("INTERVAL=") + QString::number(n)
                  << QStringLiteral("BYDAY=") + icalOrdinal(r.monthlyOrdinal) + icalWeekday(r.monthlyWeekday);
        } else {
            parts << QStringLiteral("INTERVAL=") + QString::number(icalInterval(r.monthlyInterval));
            if (r.monthlyRow == RepeatRule::LastDayRow) {
                parts << QStringLiteral("BYMONTHDAY=-1");
            } else {
                bool ok = false;
                parts << icalMonthDay(RepeatRule::readNumber(r.monthlyDay, &ok));
            }
        }
        break;
    case RepeatRule::Yearly:
        if (r.yearlyRow == RepeatRule::WeekdayRow) {
            parts << QStringLiteral("BYMONTH=") + QString::number(icalIndex(r.yearlyMonth2, 12) + 1)
                  << QStringLiteral("BYDAY=") + icalOrdinal(r.yearlyOrdinal) + icalWeekday(r.yearlyWeekday);
        } else {
            const int month = icalIndex(r.yearlyMonth, 12) + 1;
            parts << QStringLiteral("BYMONTH=") + QString::number(month);
            if (r.yearlyRow == RepeatRule::LastDayRow) {
                // The rule has always taken 28 February as February's last day.
                parts << (month == 2 ? QStringLiteral("BYMONTHDAY=28") : QStringLiteral("BYMONTHDAY=-1"));
            } else {
                bool ok = false;
                parts << icalMonthDay(RepeatRule::readNumber(r.yearlyDay, &ok));
            }
        }
        break;
    default:
        break;
    }
    return parts.join(QLatin1Char(';'));
}

bool ICalWriter::writeICalendar(Database& db, const ICalPeriod& period, const QDateTime& stamp, QByteArray& out,
                                int* rowCount, const std::function<bool()>& tick)
{
    QList<ICalRow> rows;
    QVariantList params;
    const QString where = icalPeriodWhere(period, params);
    if (!icalReadRows(db, icalColumns() + where + QStringLiteral("order by id"), params, rows, tick)) return false;

    ICalOutput o;
    o.line(QStringLiteral("BEGIN:VCALENDAR"));
    o.line(QStringLiteral("PRODID:墨舟 ") + QString::fromLatin1(DataVersion));
    o.line(QStringLiteral("VERSION:2.0"));
    o.line(QStringLiteral("METHOD:PUBLISH"));
    const QString dtstamp =
        QStringLiteral("DTSTAMP:") + stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss")) + QLatin1Char('Z');

    auto single = [&](const ICalRow& r, const QString& uid) {
        o.line(QStringLiteral("BEGIN:VEVENT"));
        icalEventBody(o, r, r.end.isValid() ? r.start.secsTo(r.end) : 0);
        o.line(dtstamp);
        o.line(QStringLiteral("UID:") + uid);
        icalEventTail(o, r);
    };

    // Every item keeps one UID across exports and accounts: the sync's,
    // else one kept for its row (a series: for its series row).
    SyncState eventUids(db, SyncState::Calendar);
    SyncState seriesUids(db, SyncState::Series);
    eventUids.load();
    seriesUids.load();

    int written = 0;
    QSet<qint64> seriesDone;
    for (const ICalRow& row : rows) {
        if (tick && !tick()) return false;
        if (!row.start.isValid()) {
            qWarning("iCalendar: schedule row %lld has no start, left out", row.id);
            continue;
        }
        ++written;
        // A row of a repeating series: the whole series once.
        RepeatRule rule;
        QList<QDate> leftOut;
        bool repeating = false;
        if (row.series > 0 && !seriesDone.contains(row.series)) {
            SqlCursor s(db,
                        QStringLiteral("select activelevel,daystr,activestdate,activedate,cfnum,cffs,exdates "
                                       "from rcmytask where id=?"),
                        {row.series});
            const int cKind = s.column(QLatin1StringView("activelevel"));
            const int cText = s.column(QLatin1StringView("daystr"));
            const int cFrom = s.column(QLatin1StringView("activestdate"));
            const int cTo = s.column(QLatin1StringView("activedate"));
            const int cCount = s.column(QLatin1StringView("cfnum"));
            const int cByEnd = s.column(QLatin1StringView("cffs"));
            const int cLeftOut = s.column(QLatin1StringView("exdates"));
            if (s.next()) {
                const int kind = int(s.integerOr(cKind, 0));
                if (kind >= RepeatRule::Daily && kind <= RepeatRule::Yearly) {
                    rule.readStored(kind, s.textOr(cText), s.moment(cFrom), s.moment(cTo), int(s.integerOr(cCount, 0)),
                                    s.flag(cByEnd));
                    leftOut = SeriesLeftOut::read(s.textOr(cLeftOut));
                    repeating = true;
                }
            }
        } else if (row.series > 0) {
            continue;  // written with its series
        }
        if (!repeating) {
            single(row, eventUids.uidFor(row.id));
            continue;
        }
        seriesDone.insert(row.series);

        QList<ICalRow> own;
        if (!icalReadRows(db, icalColumns() + QStringLiteral("where groupid=? order by id"), {row.series}, own))
            return false;
        own.erase(std::remove_if(own.begin(), own.end(), [](const ICalRow& r) { return !r.start.isValid(); }),
                  own.end());
        if (own.isEmpty()) continue;
        // The start-date row is written first and keeps the lowest id.
        const ICalRow& first = own.first();
        const QTime at = first.start.time();
        const qint64 span = first.end.isValid() ? first.start.secsTo(first.end) : 0;
        QList<QDateTime> starts;
        for (const ICalRow& r : own) starts << r.start;
        const RepeatSeriesShape shape = ShapeOfRepeatSeries(rule, starts, leftOut);
        const QList<QDate>& dates = shape.dates;
        if (dates.isEmpty()) {
            for (const ICalRow& r : own) single(r, eventUids.uidFor(r.id));
            continue;
        }
        const QList<QDate>& missing = shape.missing;
        QList<QPair<const ICalRow*, QDate>> overrides;
        for (const auto& [r, date] : shape.moved) overrides.append({&own[r], date});
        QList<const ICalRow*> loose;
        for (const int r : shape.loose) loose << &own[r];

        // A series the sync sent keeps the UID it went out under.
        const SyncStateEntry* synced = eventUids.byRow(SyncState::seriesRow(row.series));
        const QString uid = synced && !synced->uid.isEmpty() ? synced->uid : seriesUids.uidFor(row.series);
        ICalRow master = first;
        master.start = QDateTime(dates.first(), at);
        const ICalRow* shown = shape.shown >= 0 ? &own[shape.shown] : nullptr;
        if (shown) {
            master.summary = shown->summary;
            master.description = shown->description;
        }
        if (first.alarmAt.isValid()) master.alarmAt = master.start.addSecs(first.start.secsTo(first.alarmAt));
        master.end = first.end.isValid() ? master.start.addSecs(span) : QDateTime();
        const bool allDay = first.allDay;
        o.line(QStringLiteral("BEGIN:VEVENT"));
        icalEventBody(o, master, span);
        o.line(QStringLiteral("RRULE:") + recurrenceRule(rule, int(dates.size()), dates.first(), allDay));
        for (const QDate& d : missing) o.line(QStringLiteral("EXDATE") + icalWhen(QDateTime(d, at), allDay));
        o.line(dtstamp);
        o.line(QStringLiteral("UID:") + uid);
        icalEventTail(o, master);
        for (const auto& [r, date] : overrides) {
            o.line(QStringLiteral("BEGIN:VEVENT"));
            icalEventBody(o, *r, r->end.isValid() ? r->start.secsTo(r->end) : 0);
            o.line(QStringLiteral("RECURRENCE-ID") + icalWhen(QDateTime(date, at), allDay));
            o.line(dtstamp);
            o.line(QStringLiteral("UID:") + uid);
            icalEventTail(o, *r);
        }
        for (const ICalRow* r : loose) single(*r, eventUids.uidFor(r->id));
    }
    o.line(QStringLiteral("END:VCALENDAR"));
    // The UIDs given out are kept, under the progress: 取消 here keeps none
    // and the export ends as cancelled.
    if (!eventUids.storeReserved(tick) || !seriesUids.storeReserved(tick)) {
        if (tick && !tick()) return false;
        qWarning("iCalendar: the items' UIDs could not be kept; a later export gives them new ones");
    }
    out = o.bytes;
    if (rowCount) *rowCount = written;
    return true;
}
