#pragma once
// The debug log: warnings and failed statements go to AppDir()/debug.log
// (and to standard error). Never given parameter values or secrets.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSql)

class DebugLog {
public:
    // Routes Qt's messages into the log file as well.
    static void install();
    static QString path();
};
