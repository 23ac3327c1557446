#pragma once
// What the installation routine set for the memo windows (see
// records/Records.h), as the windows of this folder call it.
#include "records/Records.h"

namespace RecordsHooks {
bool pickGoal(QWidget* parent, qint64& goalId, QString& goalText);
bool hasGoalPicker();
void convert(Records::MemoOutcome outcome, const Records::MemoHandOff& item);
} // namespace RecordsHooks
