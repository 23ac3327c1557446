#pragma once
// The item source a window places and fills (the schedule view's
// PlannerSource): the custom source as it is.
#include "schedule/PlannerItemSource.h"

class ScheduleItemSource : public PlannerItemSource {
    Q_OBJECT
public:
    explicit ScheduleItemSource(QObject* parent = nullptr) : PlannerItemSource(parent) {}
};
