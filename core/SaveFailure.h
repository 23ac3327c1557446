#pragma once
// What the user reads when a write to the account fails: which step failed
// and what to do about it, in the program's own words. The database
// engine's text (English, for developers) goes to the debug log only.
#include <QString>

enum class SaveFailureCause { DiskFull, ReadOnly, Locked, DiskError, Damaged, Other };

// The cause a database engine's error text names.
SaveFailureCause SaveFailureCauseOf(const QString& engineError);

// failed ("保存失败" unless given), "：", the cause and what to do; the
// engine text is logged.
QString SaveFailureMessage(const QString& engineError, const QString& failed = QString());
