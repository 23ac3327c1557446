#pragma once
// What the documents windows ask of other folders, through the hooks the
// installation routine sets (Documents.h).
#include <QString>

class QWidget;

namespace Documents::Hooks {
void showProtectionHint(QWidget* parent);
// False on 取消 or when no goal picker is installed.
bool pickGoal(QWidget* parent, qint64& goalId, QString& goalText);
bool hasGoalPicker();
bool hasProtectionHint();
// The group a new reference goes into: the group chosen in the documents
// view (parentId, and the new row's level); false without one.
bool targetFolder(qint64& parentId, int& level);
} // namespace Documents::Hooks
