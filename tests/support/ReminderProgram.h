#pragma once
// The running program as a task reminder meets it: message boxes answered,
// the clock fixed, the services and the main window shown, an account whose
// reminders are polled, and the task editor installed.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"

#include "core/SharedServices.h"
#include "schedule/Schedule.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"
#include "tasks/Tasks.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QTimeEdit>

struct ReminderProgram {
    MsgBoxAnswerer boxes;
    FixedClock clock;
    SharedServices services;
    MainWindow main;
    TestAccount account;

    ReminderProgram(const QDateTime& start, const QString& accountName) : clock(start), account(accountName)
    {
        InstallReminderPolls(account.data());
        InstallModules();
        main.show();
    }

    // A new task typed into the task editor with a reminder at the minute of
    // `due`, and saved; the editor stays open (null when it did not open).
    static QPointer<TaskEditor> saveTaskWithReminder(const QString& title, const QDateTime& due)
    {
        Tasks::NewTask();
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        if (!e) return e;
        e->subjectEdit->setText(title);
        e->isalarm->setChecked(true);
        e->remindDateEdit->setDate(due.date());
        e->remindTimeEdit->setTime(QTime(due.time().hour(), due.time().minute()));
        e->actSave->trigger();
        return e;
    }
};
