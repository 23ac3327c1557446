#pragma once
// A moment of the local wall clock that costs nothing until it is asked
// about. Large loads read thousands of stored "yyyy-MM-dd HH:mm:ss" texts,
// and making each a QDateTime asks the C library for the local time zone
// (a look at the zone file every time). A LocalMoment made from the fields
// keeps them and makes the QDateTime only when a question needs it (the
// same QDateTime the fields would have made), then keeps that.
//
// It stands in for a QDateTime wherever one is read: it is made from one,
// compares with one and hands its own out.
#include <QDateTime>

class LocalMoment {
public:
    LocalMoment() = default;
    // Exactly the given moment.
    LocalMoment(const QDateTime& value) : value_(value) {}
    // The local moment QDateTime(date, time) makes, made when first asked.
    // Invalid fields give an invalid moment.
    static LocalMoment fromFields(QDate date, QTime time);

    bool isValid() const { return value().isValid(); }
    // The day and time of day as given, read from the fields without making
    // the moment (lists that group and order by day ask only these).
    QDate day() const { return pendingMsecs_ >= 0 ? QDate::fromJulianDay(pendingDay_) : value_.date(); }
    QTime timeOfDay() const
    {
        return pendingMsecs_ >= 0 ? QTime::fromMSecsSinceStartOfDay(pendingMsecs_) : value_.time();
    }
    QDate date() const { return value().date(); }
    QTime time() const { return value().time(); }
    qint64 toSecsSinceEpoch() const { return value().toSecsSinceEpoch(); }
    QString toString(const QString& format) const { return value().toString(format); }

    const QDateTime& value() const;
    operator const QDateTime&() const { return value(); }

    friend bool operator==(const LocalMoment& a, const LocalMoment& b) { return a.value() == b.value(); }
    friend bool operator!=(const LocalMoment& a, const LocalMoment& b) { return !(a == b); }
    friend bool operator==(const LocalMoment& a, const QDateTime& b) { return a.value() == b; }
    friend bool operator!=(const LocalMoment& a, const QDateTime& b) { return !(a == b); }
    friend bool operator==(const QDateTime& a, const LocalMoment& b) { return a == b.value(); }
    friend bool operator!=(const QDateTime& a, const LocalMoment& b) { return !(a == b); }

private:
    // The fields not yet made into value_: a Julian day and the
    // milliseconds of that day; none when pendingMsecs_ is negative.
    mutable qint64 pendingDay_ = 0;
    mutable int pendingMsecs_ = -1;
    mutable QDateTime value_;
};
Q_DECLARE_TYPEINFO(LocalMoment, Q_RELOCATABLE_TYPE);
