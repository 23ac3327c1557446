#pragma once
// What the schedule view's files (its building, its loading and its item
// commands) share: the menu entries, the marks of a load, and small helpers
// around the planners' items.
#include "schedule/SchedulePage.h"

#include "platform/Database.h"
#include "schedule/ScheduleLoader.h"
#include "schedule/BasePlanner.h"
#include "schedule/PlannerItem.h"

#include <QAction>
#include <QPair>
#include <QRgb>
#include <QVector>

struct SchedulePage::MenuEntries {
    QAction* edit = nullptr;
    QAction* newItem = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* del = nullptr;
    QAction* saveAsTask = nullptr;
    QAction* convert = nullptr;
    QAction* mail = nullptr;
    QAction* link = nullptr;
    QAction* done = nullptr;
    QAction* notDone = nullptr;
    QAction* importanceSep = nullptr;
    QAction* importance = nullptr;
    QAction* progress = nullptr;
    QAction* timeScale = nullptr;
    QAction* toToday = nullptr;
    QAction* goTo = nullptr;
    QAction* afterGoToSep = nullptr;
    QAction* viewsMenu = nullptr;
    QAction* exportSep = nullptr;
    QAction* exportAll = nullptr;      // N31 导出当前窗口数据
    QAction* exportSelected = nullptr; // N37 导出当前选择日程
    // The day tree's menu.
    QAction* tDelete = nullptr;
    QAction* tSaveAsTask = nullptr;
    QAction* tConvert = nullptr;
    QAction* tMail = nullptr;
    QAction* tLink = nullptr;
    QAction* tSep = nullptr;
    QAction* tDone = nullptr;
    QAction* tNotDone = nullptr;
};

// The inputs of one load of the planners: the connection's change mark,
// the window, the settings that add or hide items and the calendar types
// (their order gives the images, their colours the fills).
struct SchedulePage::LoadedWindowMark {
    Database::ChangeMark rows;
    QDate first;
    bool holidays = false;
    bool contactDates = false;
    bool hideDone = false;
    int imageCount = 0;
    QVector<QPair<int, QRgb>> types;
    bool operator==(const LoadedWindowMark&) const = default;
};

// The occurrences of the selected day's tree as the window's load picked
// them, good while the rows (the connection's change mark) and the
// calendar types (their order gives the images) stay as they were.
struct SchedulePage::LoadedDay {
    DayTreePick pick;
    Database::ChangeMark rows;
    QVector<int> types;
};

// Keeps the source's onItemSave from writing while the view changes items.
class SchedulePage::SaveDetach {
public:
    explicit SaveDetach(int& counter) : c_(counter) { ++c_; }
    ~SaveDetach() { --c_; }
    SaveDetach(const SaveDetach&) = delete;
    SaveDetach& operator=(const SaveDetach&) = delete;

private:
    int& c_;
};

inline ScheduleEntry SchedulePage::infoOf(const PlannerItem* item)
{
    const ScheduleEntry* info = item ? item->record() : nullptr;
    return info ? *info : ScheduleEntry();
}

// Both planners lay their lists out once, when the view has finished
// switching (mode, day count and date are set in turn).
class SchedulePage::PlannerLayoutHold {
public:
    PlannerLayoutHold(BasePlanner* a, BasePlanner* b) : a_(a), b_(b)
    {
        a_->holdDisplay();
        b_->holdDisplay();
    }
    ~PlannerLayoutHold()
    {
        a_->releaseDisplay();
        b_->releaseDisplay();
    }
    PlannerLayoutHold(const PlannerLayoutHold&) = delete;
    PlannerLayoutHold& operator=(const PlannerLayoutHold&) = delete;

private:
    BasePlanner* a_;
    BasePlanner* b_;
};

inline bool SchedulePage::hasRecord(const PlannerItem* item) { return item && item->record(); }
