#pragma once
// The item source a window places and fills (the schedule view's
// PlannerSource): the custom source as it is.
#include "schedule/TQMCustomSource.h"

class TQMPlannerSource : public TQMCustomSource {
    Q_OBJECT
public:
    explicit TQMPlannerSource(QObject* parent = nullptr) : TQMCustomSource(parent) {}
};
