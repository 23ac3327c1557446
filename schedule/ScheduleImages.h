#pragma once
// The pictures of the schedule view's planner items and day-tree nodes,
// drawn by code: 0 day, 1 reminder, 2 3 4 and 7 importance, 5 recurring,
// 6 attachments, 8 birthday and lunar anniversary, 9 wedding anniversary,
// 10 holiday, 11 contact reminder, then from StyleImageBase one picture per
// calendar type (its icon, else a swatch of its colour).
#include "core/AccountState.h"

#include <QPixmap>
#include <QVector>

class PlannerImageList;

// The built-in picture of an index below StyleImageBase.
QPixmap ScheduleImage(int index);
// Fills list with the built-in pictures and those of the calendar types.
void FillScheduleImages(PlannerImageList& list, const QVector<CalendarType>& styles);
