// The schedule view's reload after changes made elsewhere: the window's
// occurrences read in slices between turns of the event loop, then the
// holidays and the contacts' dates in a turn of their own, then the items
// put in place in one turn, keeping the planners' items whole meanwhile.
#include "schedule/SchedulePage.h"
#include "schedule/ScheduleItemSource.h"
#include "schedule/SchedulePageParts.h"

#include "core/AccountState.h"
#include "core/DataModule.h"
#include "core/ViewBusySign.h"
#include "platform/Database.h"
#include "schedule/ScheduleLoader.h"
#include "schedule/MiniMonthCalendar.h"
#include "schedule/PlannerImageList.h"
#include "platform/StatementWatch.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// A turn of the event loop reads rows for this long; it looks at the clock
// between steps of this many rows.
constexpr qint64 kScheduleReloadMsPerTurn = 80;
constexpr int kScheduleReloadRowsPerStep = 200;

} // namespace

struct SchedulePage::WindowReload {
    QDate month;
    QDate first;
    // What the planners will hold once the read is shown.
    LoadedWindowMark mark;
    std::unique_ptr<ScheduleLoader::OccurrenceRead> occurrences;
    // The occurrences (they mark their days on the calendar), then the
    // holidays and the contacts' dates.
    QVector<PlannerEntry> entries;
    qsizetype occurrenceCount = 0;
    std::unique_ptr<LoadedDay> loadedDay;
    bool occurrencesRead = false;
    bool othersRead = false;
    // A change was announced while the window was read.
    bool stale = false;
};

void SchedulePage::WindowReloadEnd::operator()(WindowReload* reload) const { delete reload; }

void SchedulePage::startReload()
{
    if (reload_) {
        reload_->stale = true;
        return;
    }
    DataModule* data = DataModule::instance();
    if (!data || !data->isConnected()) {
        refreshSchedule(true);
        refreshDayTree();
        return;
    }
    reload_.reset(new WindowReload);
    WindowReload& job = *reload_;
    job.month = monthCalendar_->firstDayOfMonth();
    job.first = ScheduleLoader::windowStart(job.month, monthCalendar_->startWeek());
    job.mark = currentWindowMark();
    // The selected day's tree is picked on the way, as a load does.
    const QDateTime day = selectedDayMoment();
    QVector<int> types;
    for (const CalendarType& t : Account().calendarStyles) types.append(t.id);
    if (day.date().isValid())
        job.loadedDay = std::make_unique<LoadedDay>(LoadedDay{DayTreePick(day), job.mark.rows, types});
    job.occurrences = std::make_unique<ScheduleLoader::OccurrenceRead>(
        Db(), job.first, job.first.addDays(41), Account().calendarStyles, images_->count(),
        [&job](PlannerEntry& e) { job.entries.append(std::move(e)); }, job.loadedDay ? &job.loadedDay->pick : nullptr);
    setCursor(Qt::BusyCursor);
    QTimer::singleShot(0, this, &SchedulePage::continueReload);
}

void SchedulePage::cancelReload()
{
    if (!reload_) return;
    reload_.reset();
    unsetCursor();
    readSign_->hide();
}

void SchedulePage::continueReload()
{
    if (!reload_) return;
    WindowReload& job = *reload_;
    if (job.othersRead) {
        finishReload();
        return;
    }
    if (!job.occurrencesRead) {
        QElapsedTimer clock;
        clock.start();
        const ReadBound bound("a turn of the schedule page's reload over turns");
        while (!job.occurrencesRead && clock.elapsed() < kScheduleReloadMsPerTurn)
            job.occurrencesRead = job.occurrences->step(kScheduleReloadRowsPerStep);
        if (job.occurrencesRead) {
            job.occurrences.reset();
            job.occurrenceCount = job.entries.size();
        }
    } else {
        if (job.mark.holidays) job.entries += ScheduleLoader::holidays(job.month, job.first);
        if (job.mark.contactDates) job.entries += ScheduleLoader(Db()).contactDates(job.first, job.first.addDays(41));
        job.othersRead = true;
    }
    QTimer::singleShot(0, this, &SchedulePage::continueReload);
}

void SchedulePage::finishReload()
{
    const std::unique_ptr<WindowReload, WindowReloadEnd> job = std::move(reload_);
    unsetCursor();
    // Rows written or settings changed while the window was read: what was
    // read may be behind them, so it is read again before it is shown.
    if (job->stale || !(currentWindowMark() == job->mark) || monthCalendar_->firstDayOfMonth() != job->month) {
        startReload();
        return;
    }
    readSign_->hide();
    endInplaceEdits();
    {
        SaveDetach detach(saveDetached_);
        beginWindow(job->month);
        for (qsizetype i = 0; i < job->entries.size(); ++i) {
            const PlannerEntry& e = job->entries[i];
            addEntry(e);
            if (i < job->occurrenceCount) monthCalendar_->markDay(false, e.planStart.date());
        }
        plannerSource_->endBulkAdd();
    }
    if (job->loadedDay && job->loadedDay->pick.complete()) loadedDay_ = std::move(job->loadedDay);
    loadedMark_ = std::make_unique<LoadedWindowMark>(job->mark);
    Q_EMIT scheduleLoaded();
    refreshDayTree();
}
