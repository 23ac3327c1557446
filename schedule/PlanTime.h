#pragma once
// A moment inside the planners: a naive wall-clock value in whole
// milliseconds (every day has 24 hours; no time zone is ever applied), so
// slot arithmetic and the one-millisecond margins are exact. Values are
// counted from the start of Julian day 0, so whole days are day numbers.
// Convert at the edges: PlanTime::fromDateTime takes the date and clock
// fields of a QDateTime as they are, toDateTime gives them back.
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>
#include <QtGlobal>

class PlanTime {
public:
    static constexpr qint64 MsPerSecond = 1000;
    static constexpr qint64 MsPerMinute = 60 * MsPerSecond;
    static constexpr qint64 MsPerHour = 60 * MsPerMinute;
    static constexpr qint64 MsPerDay = 24 * MsPerHour;

    constexpr PlanTime() = default;
    constexpr explicit PlanTime(qint64 msecs) : ms_(msecs) {}

    static PlanTime fromDate(const QDate& date);
    static PlanTime fromDateTime(const QDateTime& moment);
    static PlanTime of(const QDate& date, const QTime& time);
    // of(QDate(y, m, d), QTime(h, min)).
    static PlanTime at(int year, int month, int day, int hour = 0, int minute = 0);

    constexpr qint64 msecs() const { return ms_; }
    // The day number (floor), and the milliseconds since that day began.
    constexpr qint64 dayNumber() const { return floorDiv(ms_, MsPerDay); }
    constexpr qint64 msOfDay() const { return ms_ - dayNumber() * MsPerDay; }
    // Midnight at the start of this moment's day.
    constexpr PlanTime dayStart() const { return PlanTime(dayNumber() * MsPerDay); }

    QDate date() const;
    QTime time() const;
    QDateTime toDateTime() const;
    // 0 Sunday .. 6 Saturday.
    int dayOfWeek() const;

    constexpr PlanTime addMs(qint64 ms) const { return PlanTime(ms_ + ms); }
    constexpr PlanTime addDays(qint64 days) const { return PlanTime(ms_ + days * MsPerDay); }

    friend constexpr bool operator==(PlanTime a, PlanTime b) { return a.ms_ == b.ms_; }
    friend constexpr bool operator!=(PlanTime a, PlanTime b) { return a.ms_ != b.ms_; }
    friend constexpr bool operator<(PlanTime a, PlanTime b) { return a.ms_ < b.ms_; }
    friend constexpr bool operator<=(PlanTime a, PlanTime b) { return a.ms_ <= b.ms_; }
    friend constexpr bool operator>(PlanTime a, PlanTime b) { return a.ms_ > b.ms_; }
    friend constexpr bool operator>=(PlanTime a, PlanTime b) { return a.ms_ >= b.ms_; }
    // The span between two moments, in milliseconds.
    friend constexpr qint64 operator-(PlanTime a, PlanTime b) { return a.ms_ - b.ms_; }
    friend constexpr PlanTime operator+(PlanTime a, qint64 ms) { return PlanTime(a.ms_ + ms); }
    friend constexpr PlanTime operator-(PlanTime a, qint64 ms) { return PlanTime(a.ms_ - ms); }

    // Integer division rounding towards minus infinity.
    static constexpr qint64 floorDiv(qint64 a, qint64 b)
    {
        const qint64 q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }

private:
    qint64 ms_ = 0;
};

Q_DECLARE_METATYPE(PlanTime)
