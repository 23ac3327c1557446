// The date, time-span and completion-time dialogs, run as their callers run
// them: preset, shown modally, answered through their own widgets.
#include "support/FixedClock.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "tasks/Tasks.h"
#include "tasks/DatePickerDialog.h"
#include "tasks/CompletionTimeDialog.h"
#include "tasks/ItemTimeDialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QTimer>
#include <functional>

namespace {

// The 35 seconds matter: a dialog that starts at now must hand back 10:20:00, which shows that it
// cuts the time to the minute.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 20, 35));

// Runs action on the dialog of type T once it is shown by the next exec().
template <typename T>
void whenShown(std::function<void(T*)> action)
{
    // Call this before the Pick function, which blocks until its dialog closes. The zero timer
    // cannot fire until an event loop runs, and that is the dialog's own. The action is copied
    // into the timer's lambda, while locals it captures by reference stay alive because the test
    // is still waiting inside the Pick call.
    QTimer::singleShot(0, [action] {
        T* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        QVERIFY(dlg->isVisible());
        action(dlg);
    });
}

void pressEsc(QWidget* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); }

} // namespace

// Each test fixes the clock, queues an answer with whenShown, calls a Pick function and then
// checks both its return value and the variables it was given to change.
class TestDateDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dateDialogOpensOnToday()
    {
        FixedClock clock(kNow);
        // Whatever the calendar held before, showing it goes to today.
        {
            DatePickerDialog own;
            own.calendar->setSelectedDate(QDate(2020, 1, 1));
            own.show();
            QCOMPARE(own.selectedDate(), kNow.date());
            QCOMPARE(own.windowTitle(), QString("选择日期"));
        }

        // A date far from today, so the calendar showing 15 March inside the dialog proves that
        // the caller's value is not used as the preset.
        QDate picked(2001, 1, 1);
        whenShown<DatePickerDialog>([](DatePickerDialog* dlg) {
            QCOMPARE(dlg->calendar->selectedDate(), kNow.date());
            dlg->calendar->setSelectedDate(QDate(2024, 4, 2));
            // clickButton also fails on a disabled button, so this checks that the choice can be
            // confirmed.
            QVERIFY(TestWidgets::clickButton(dlg, "确定"));
        });
        QVERIFY(PickDate(nullptr, picked));
        QCOMPARE(picked, QDate(2024, 4, 2));
    }

    // Three dialogs by two ways of leaving give six rows; `esc` picks the Escape key over the
    // button or the window's close.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("esc");
        for (const char* d : {"date", "span", "completion"}) {
            QTest::addRow("%s 取消 or close", d) << QString(d) << false;
            QTest::addRow("%s Esc", d) << QString(d) << true;
        }
    }
    void cancelChangesNothing()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, esc);
        FixedClock clock(kNow);
        // Generic over QDialog so that all three branches below can share it. It runs after the
        // branch has changed a widget, so a dialog that wrote its values back on cancelling would
        // be caught by the comparisons.
        auto answer = [esc](QDialog* dlg) {
            if (esc) pressEsc(dlg);
            else if (!TestWidgets::clickButton(dlg, "取消")) dlg->close();  // the time dialog has only 确定
        };
        if (dialog == "date") {
            QDate d(2001, 1, 1);
            whenShown<DatePickerDialog>([&](DatePickerDialog* dlg) {
                dlg->calendar->setSelectedDate(QDate(2024, 4, 2));
                answer(dlg);
            });
            QVERIFY(!PickDate(nullptr, d));
            QCOMPARE(d, QDate(2001, 1, 1));
        } else if (dialog == "span") {
            QDateTime s(QDate(2024, 3, 1), QTime(9, 0)), e(QDate(2024, 3, 2), QTime(18, 0));
            bool allDay = false;
            whenShown<ItemTimeDialog>([&](ItemTimeDialog* dlg) {
                // Both edits differ from the preset: the start goes from 09:00 to 07:00 and the
                // all-day box from off to on.
                dlg->starttime->setTime(QTime(7, 0));
                dlg->allDayCheck->setChecked(true);
                answer(dlg);
            });
            QVERIFY(!PickTimeSpan(nullptr, s, e, allDay));
            QCOMPARE(s, QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
            QCOMPARE(e, QDateTime(QDate(2024, 3, 2), QTime(18, 0)));
            QVERIFY(!allDay);
        } else {
            QDateTime m(QDate(2024, 2, 1), QTime(8, 0));
            whenShown<CompletionTimeDialog>([&](CompletionTimeDialog* dlg) {
                dlg->dateEdit->setDate(QDate(2024, 2, 9));
                answer(dlg);
            });
            QVERIFY(!PickCompletionTime(nullptr, m));
            QCOMPARE(m, QDateTime(QDate(2024, 2, 1), QTime(8, 0)));
        }
    }

    // `change` is a list of field=value steps split at semicolons and made in that order; `start`
    // and `end` are what the dialog must show and return afterwards.
    void timeDialogKeepsTheEndAfterTheStart_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        const QDate d(2024, 3, 15);
        // Preset: 15 March 09:00 – 16 March 18:00.
        QTest::newRow("start moved past the end day") << "startdate=2024-03-20" << QDateTime(QDate(2024, 3, 20), QTime(9, 0))
                                                      << QDateTime(QDate(2024, 3, 20), QTime(9, 0));
        // The first step alone is still valid, 09:00 before 18:00 on 16 March. The second puts the
        // start at 19:30, so the end is pulled from 18:00 to 19:30.
        QTest::newRow("start time past the end") << "startdate=2024-03-16;starttime=19:30"
                                                 << QDateTime(d.addDays(1), QTime(19, 30))
                                                 << QDateTime(d.addDays(1), QTime(19, 30));
        // The end would be 10 March 18:00, before the start on 15 March 09:00. The end gives way
        // and the start stays, even though the end is the field that was edited.
        QTest::newRow("end moved before the start") << "enddate=2024-03-10" << QDateTime(d, QTime(9, 0))
                                                    << QDateTime(d, QTime(9, 0));
        // Moving the date first gives 15 March 18:00, which is still valid; only 08:00 falls
        // before 09:00 and is raised to it.
        QTest::newRow("end time before the start on its day") << "enddate=2024-03-15;endtime=08:00"
                                                              << QDateTime(d, QTime(9, 0)) << QDateTime(d, QTime(9, 0));
        // A span of no length is allowed.
        QTest::newRow("end equal to the start stays") << "enddate=2024-03-15;endtime=09:00"
                                                      << QDateTime(d, QTime(9, 0)) << QDateTime(d, QTime(9, 0));
        // One minute after the start is enough for the end to be kept.
        QTest::newRow("end later on the start day stays") << "enddate=2024-03-15;endtime=09:01"
                                                          << QDateTime(d, QTime(9, 0)) << QDateTime(d, QTime(9, 1));
        // The length of the span is not preserved: the start goes back 14 days and the end stays
        // at 16 March 18:00.
        QTest::newRow("start earlier leaves the end") << "startdate=2024-03-01" << QDateTime(QDate(2024, 3, 1), QTime(9, 0))
                                                      << QDateTime(d.addDays(1), QTime(18, 0));
    }
    void timeDialogKeepsTheEndAfterTheStart()
    {
        QFETCH(QString, change);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        FixedClock clock(kNow);
        QDateTime s(QDate(2024, 3, 15), QTime(9, 0)), e(QDate(2024, 3, 16), QTime(18, 0));
        bool allDay = false;
        // Filled inside the dialog, because its pickers can no longer be read once the Pick call
        // has returned.
        QDateTime shownStart, shownEnd;
        whenShown<ItemTimeDialog>([&](ItemTimeDialog* dlg) {
            QCOMPARE(dlg->windowTitle(), QString("请设置时间"));
            QCOMPARE(dlg->starttime->displayFormat(), QString("HH:mm"));
            // The steps go through the widgets' setters one at a time, so the dialog can correct
            // the end between two of them, as it would for a user changing one field after
            // another.
            for (const QString& step : change.split(';')) {
                const QStringList kv = step.split('=');
                if (kv[0] == "startdate") dlg->startdate->setDate(QDate::fromString(kv[1], Qt::ISODate));
                if (kv[0] == "enddate") dlg->enddate->setDate(QDate::fromString(kv[1], Qt::ISODate));
                if (kv[0] == "starttime") dlg->starttime->setTime(QTime::fromString(kv[1], "HH:mm"));
                if (kv[0] == "endtime") dlg->endtime->setTime(QTime::fromString(kv[1], "HH:mm"));
            }
            // The pickers themselves show the corrected end.
            shownStart = QDateTime(dlg->startdate->date(), dlg->starttime->time());
            shownEnd = QDateTime(dlg->enddate->date(), dlg->endtime->time());
            // A click toggles the box, so the preset false must come back as true.
            dlg->allDayCheck->click();
            QVERIFY(TestWidgets::clickButton(dlg, "确定"));
        });
        QVERIFY(PickTimeSpan(nullptr, s, e, allDay));
        // The pickers and the returned values are compared separately, so a correction made only
        // on accepting, and never shown to the user, would fail here.
        QCOMPARE(shownStart, start);
        QCOMPARE(shownEnd, end);
        QCOMPARE(s, start);
        QCOMPARE(e, end);
        QVERIFY(allDay);
    }

    // The null start becomes 15 March 10:20. The end, 1 January 08:00, lies before that and so
    // becomes 10:20 too. The all-day flag starts as true here, the opposite of the other tests, to
    // show that it reaches the check box.
    void timeDialogPresets()
    {
        FixedClock clock(kNow);
        // Missing ends are now (to the minute); an end before the start is put on it.
        QDateTime s, e(QDate(2024, 1, 1), QTime(8, 0));
        bool allDay = true;
        whenShown<ItemTimeDialog>([](ItemTimeDialog* dlg) {
            QVERIFY(dlg->allDayCheck->isChecked());
            QVERIFY(TestWidgets::clickButton(dlg, "确定"));
        });
        QVERIFY(PickTimeSpan(nullptr, s, e, allDay));
        QCOMPARE(s, QDateTime(kNow.date(), QTime(10, 20)));
        QCOMPARE(e, s);
        QVERIFY(allDay);
    }

    void completionTime()
    {
        FixedClock clock(kNow);
        // The 40 seconds are not shown by the HH:mm field, hence the comparison with 08:05 as
        // text.
        QDateTime m(QDate(2024, 2, 1), QTime(8, 5, 40));
        whenShown<CompletionTimeDialog>([](CompletionTimeDialog* dlg) {
            QCOMPARE(dlg->windowTitle(), QString("设置任务完成时间"));
            QCOMPARE(dlg->dateEdit->date(), QDate(2024, 2, 1));
            QCOMPARE(dlg->timeEdit->time().toString("HH:mm"), QString("08:05"));
            QCOMPARE(dlg->timeEdit->displayFormat(), QString("HH:mm"));
            dlg->dateEdit->setDate(QDate(2024, 2, 3));
            dlg->timeEdit->setTime(QTime(17, 45));
            QVERIFY(TestWidgets::clickButton(dlg, "确定"));
        });
        QVERIFY(PickCompletionTime(nullptr, m));
        // Exact to the second: 17:45:00, with nothing left of the preset's 40 seconds.
        QCOMPARE(m, QDateTime(QDate(2024, 2, 3), QTime(17, 45)));

        // No completion time yet: the dialog starts at now.
        QDateTime none;
        // Confirmed without touching the pickers, so the result is the preset itself: 10:20:35 cut
        // to 10:20.
        whenShown<CompletionTimeDialog>([](CompletionTimeDialog* dlg) {
            QCOMPARE(dlg->dateEdit->date(), kNow.date());
            QVERIFY(TestWidgets::clickButton(dlg, "确定"));
        });
        QVERIFY(PickCompletionTime(nullptr, none));
        QCOMPARE(none, QDateTime(kNow.date(), QTime(10, 20)));
    }

    void dialogsAreModalAboveTheirParent()
    {
        FixedClock clock(kNow);
        QWidget owner;
        owner.show();
        QDate d;
        whenShown<DatePickerDialog>([&owner](DatePickerDialog* dlg) {
            QCOMPARE(dlg->parentWidget(), &owner);
            // Window modality blocks the owner and its parent windows, while unrelated windows of
            // the program stay usable.
            QCOMPARE(dlg->windowModality(), Qt::WindowModal);
            QVERIFY(TestWidgets::clickButton(dlg, "确定"));
        });
        QVERIFY(PickDate(&owner, d));
        // The date passed in was null and the calendar was left alone, so accepting returns today.
        QCOMPARE(d, kNow.date());
    }
};

QM_TEST_MAIN(TestDateDialogs)
#include "tst_datedialogs.moc"
