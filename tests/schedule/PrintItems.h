/*
 * Builds print items from plain literals, with times parsed by one helper, so a test can state an
 * item in one line.
 */
#pragma once
// Items for the schedule's print reports, made from plain texts.
#include "schedule/SchedulePrint.h"

#include <QColor>
#include <QDateTime>

namespace PrintItems {

// Text that does not match the pattern gives an invalid QDateTime, not an error.
inline QDateTime at(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

inline SchedulePrintItem printItem(const char* caption, const char* start, const char* end, bool allDay = false,
                                   const char* kind = "日程", int icons = 0)
{
    SchedulePrintItem i;
    i.caption = QString::fromUtf8(caption);
    i.kind = QString::fromUtf8(kind);
    i.start = at(start);
    i.end = at(end);
    i.allDay = allDay;
    i.color = QColor(0xFF, 0xE0, 0xA0);
    // Icons are numbered from 0, so 3 gives 0, 1, 2.
    for (int k = 0; k < icons; ++k) i.icons << k;
    return i;
}

} // namespace PrintItems
