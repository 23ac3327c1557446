#pragma once
// The example account "例子账户": a copy of the template with a few dozen
// tasks, subtasks, labels and reminders, and a few contacts some of the
// tasks are delegated to, all of our own writing (in characters of code
// page 936, as every file the program writes keeps them), built with the
// program. On a start that finds no account in the data folder, it is put
// there, so the first dialog's promise ("双击打开下边的“例子账户”试用")
// holds. Its dates are moved to the day it is put there: what is due
// tomorrow in the example is due tomorrow for the user.
#include <QDate>
#include <QString>

class ExampleAccount {
public:
    // "例子账户"
    static QString name();
    // The day the example's dates are counted from.
    static QDate baseDay();

    // Puts the example into the data folder when the folder holds no
    // account file; its dates are moved by the days from baseDay() to today.
    // True when it was put there. A failure leaves no partial file.
    static bool installIfNoAccount(const QDate& today);
    // Copies the example to path and moves its dates; false (nothing left at
    // path) on any failure.
    static bool copyTo(const QString& path, const QDate& today);
};
