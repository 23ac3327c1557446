#pragma once
// What the documents windows ask of other folders, through the hooks the
// installation routine sets (Documents.h).
#include <QString>

class QWidget;

namespace Documents::Hooks {
void showProtectionHint(QWidget* parent);
// False on 取消 or when no goal picker is installed.
bool pickGoal(QWidget* parent, qint64& goalId, QString& goalText);
} // namespace Documents::Hooks
