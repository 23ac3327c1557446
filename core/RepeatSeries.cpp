#include "core/RepeatSeries.h"

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/SqlCursor.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

RepeatSeriesShape ShapeOfRepeatSeries(const RepeatRule& rule, const QList<QDateTime>& starts,
                                      const QList<QDate>& leftOut)
{
    RepeatSeriesShape shape;
    if (starts.isEmpty()) return shape;
    const QDateTime& first = starts.first();
    shape.at = first.time();
    shape.dates = rule.dates(first.date(), RepeatRule::MaxOccurrences, RepeatRule::WeekdayOrder::ByDate);
    if (shape.dates.isEmpty()) return shape;
    const QTime at = shape.at;
    // Each rule date with the row on it; rows on no rule date were moved
    // (or are an item start off the rule).
    QMap<QDateTime, int> onDate;
    QList<int> moved;
    const QSet<QDate> ruleDays(shape.dates.cbegin(), shape.dates.cend());
    for (int i = 0; i < starts.size(); ++i) {
        const QDateTime planned(starts[i].date(), at);
        if (ruleDays.contains(starts[i].date()) && starts[i] == planned && !onDate.contains(planned))
            onDate.insert(planned, i);
        else
            moved << i;
    }
    shape.onDate = onDate.values();
    shape.shown = onDate.value(QDateTime(shape.dates.first(), at), -1);
    for (const QDate& d : std::as_const(shape.dates))
        if (!onDate.contains(QDateTime(d, at))) shape.missing << d;
    // Each moved row takes the nearest rule date left without a row (a row
    // moved within its day keeps that day) that the series does not leave
    // out; dates left over were deleted.
    const QSet<QDate> out(leftOut.cbegin(), leftOut.cend());
    std::sort(moved.begin(), moved.end(), [&starts](int a, int b) { return starts[a] < starts[b]; });
    for (const int r : moved) {
        const QDate day = starts[r].date();
        if (r == 0 && !ruleDays.contains(day)) {
            shape.loose << r; // the item's start off the rule: an event of its own
            continue;
        }
        // The nearest date without its row (the earlier one of two).
        qsizetype pick = -1;
        for (qsizetype i = 0; i < shape.missing.size(); ++i) {
            if (out.contains(shape.missing[i])) continue;
            if (pick < 0 || std::abs(shape.missing[i].daysTo(day)) < std::abs(shape.missing[pick].daysTo(day)))
                pick = i;
        }
        if (pick < 0) {
            shape.loose << r;
            continue;
        }
        shape.moved.append({r, shape.missing.takeAt(pick)});
    }
    return shape;
}

namespace SeriesLeftOut {

QList<QDate> read(const QString& stored)
{
    QSet<QDate> days;
    for (const QString& piece : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QDate d = QDate::fromString(piece.trimmed(), Qt::ISODate);
        if (d.isValid()) days.insert(d);
    }
    QList<QDate> out(days.cbegin(), days.cend());
    std::sort(out.begin(), out.end());
    return out;
}

QString text(QList<QDate> dates)
{
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    QStringList parts;
    for (const QDate& d : std::as_const(dates))
        if (d.isValid()) parts << d.toString(Qt::ISODate);
    return parts.join(QLatin1Char(','));
}

bool leaveOutRow(Database& db, qint64 row)
{
    qint64 series = 0;
    QDate day;
    {
        SqlCursor c(db, QStringLiteral("select groupid,startdate from rctable where id=?"), {row});
        if (c.next()) {
            series = c.integerOr(0, 0);
            day = c.moment(1).date();
        }
        if (c.failed()) return false;
    }
    if (series <= 0 || !day.isValid()) return true;
    QString stored;
    {
        SqlCursor c(db, QStringLiteral("select exdates from rcmytask where id=? and activelevel between 1 and 4"),
                    {series});
        if (!c.next()) return !c.failed();
        stored = c.textOr(0);
    }
    QList<QDate> days = read(stored);
    if (!days.contains(day)) days << day;
    // The series changed with its date: a series the sync sent goes out
    // again without it, in the pass that sends the occurrence's new place.
    return db.exec(QStringLiteral("update rcmytask set exdates=?,updatetime=? where id=?"),
                   {text(days), DbTime::toDb(Clock::now()), series});
}

} // namespace SeriesLeftOut
