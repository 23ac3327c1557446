#pragma once
// Printing the schedule view: the month calendar (month view and month
// timetable), the day list (day and week view) and the list of the review
// table, each as a report of platform/Report. No widgets here.
#include "platform/Report.h"
#include "schedule/ScheduleEntry.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QVector>
#include <functional>

class QPrinter;
class QWidget;

// One planner item as the reports see it.
struct SchedulePrintItem {
    QString caption;
    QString kind;          // "日程", "人脉", holidays ...
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QColor color;
    QVector<int> icons;    // image indexes, drawing order
};

class SchedulePrint {
public:
    // Told the items (or rows) looked at so far while a report is made; the
    // making stops, its report left unfinished, when it answers false.
    using Step = std::function<bool(int done)>;

    // Whether an item is listed on day d: entries that are no schedule
    // items on their start day; all-day items from their start day to the
    // day before their end day (or on their one day); other items on every
    // day from their start day whose midnight lies before their end.
    static bool fallsOn(const SchedulePrintItem& item, const QDate& day);
    // The items of a day, in the given order.
    static QVector<SchedulePrintItem> itemsOn(const QVector<SchedulePrintItem>& items, const QDate& day);

    // The month calendar from the grid's first shown day: 5 week rows when
    // the month of firstDay + 35 differs from that of firstDay + 7, else 6.
    static int monthRows(const QDate& firstDay);
    static QString monthTitle(const QDate& firstDay);
    static Report monthReport(const QDate& firstDay, const QVector<SchedulePrintItem>& items, const Step& step = {});

    // The day list: dayCount days from firstDay, each with its heading
    // "yyyy年MM月dd日  dddd" and one line per item (an empty line for a day
    // without items); at most five icons a line.
    using IconSource = std::function<QImage(int image)>;
    static Report dayReport(const QDate& firstDay, int dayCount, const QVector<SchedulePrintItem>& items,
                            const IconSource& icons, const Step& step = {});
    static QString dayTimeText(const SchedulePrintItem& item);

    // The review table's visible rows (Level 0 or 1; headings Id below 0).
    static Report listReport(const QVector<ScheduleEntry>& rows, const IconSource& importanceIcons,
                             const IconSource& typeIcons, const Step& step = {});
    static QString listTitleText(const ScheduleEntry& row);

    // Asks for the printer (the print dialog, window-modal to parent); false
    // when the user cancelled. Tests answer it in place of the dialog.
    static std::function<bool(QWidget* parent, QPrinter& printer)> choosePrinter;
};
