// The schedule view's data: loading the planners' 42-day window (items,
// holidays, contact dates), the tree of the selected day, and the report
// and print of the schedule.
#include "schedule/SchedulePage.h"
#include "schedule/ScheduleItemSource.h"
#include "schedule/SchedulePageParts.h"

#include "contacts/Contacts.h"
#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/InternalLink.h"
#include "core/LongWork.h"
#include "core/ReadInTurns.h"
#include "core/ViewBusySign.h"
#include "core/ReportPreview.h"
#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/VclColor.h"
#include "schedule/DayTreeDelegate.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleCommandStore.h"
#include "schedule/ScheduleImages.h"
#include "schedule/ScheduleLoader.h"
#include "schedule/SchedulePrint.h"
#include "schedule/ScheduleReviewPanel.h"
#include "platform/Report.h"
#include "schedule/MiniMonthCalendar.h"
#include "schedule/DayPlanner.h"
#include "schedule/PlannerImageList.h"
#include "schedule/MonthPlanner.h"
#include "core/ProgramSettings.h"
#include "core/SettingsEvents.h"
#include "core/MainWindowCommands.h"
#include "tasks/Tasks.h"

#include <QPrinter>
#include <QScrollBar>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

namespace {

// A record's node of the day tree. Its caption, record and icon are
// answered from the entry it was made from rather than stored as item data
// when the tree is filled; data set on it later (the record after an edit)
// is stored and answered instead. It is not editable.
class DayTreeRecordNode : public QStandardItem {
public:
    // A node without an icon when hasIcon is false.
    DayTreeRecordNode(DayTreeEntry entry, bool hasIcon, QPixmap icon)
        : entry_(std::move(entry)), icon_(std::move(icon)), set_(hasIcon ? 0 : NoIcon)
    {
    }

    QVariant data(int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (!(set_ & CaptionSet)) return entry_.caption;
            break;
        case Qt::DecorationRole:
            if (!(set_ & (IconSet | NoIcon))) return QVariant(icon_);
            break;
        case DayTreeDelegate::InfoRole:
            if (!(set_ & InfoSet)) return QVariant::fromValue(entry_.info);
            break;
        case FlagsRole:
            if (!(set_ & FlagsSet))
                return int(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
            break;
        default:
            break;
        }
        return QStandardItem::data(role);
    }
    void multiData(QModelRoleDataSpan roleDataSpan) const override
    {
        for (QModelRoleData& roleData : roleDataSpan) roleData.setData(data(roleData.role()));
    }
    void setData(const QVariant& value, int role) override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: set_ |= CaptionSet; break;
        case Qt::DecorationRole: set_ |= IconSet; break;
        case DayTreeDelegate::InfoRole: set_ |= InfoSet; break;
        case FlagsRole: set_ |= FlagsSet; break;
        default: break;
        }
        QStandardItem::setData(value, role);
    }

private:
    // Where an item keeps its flags.
    static constexpr int FlagsRole = Qt::UserRole - 1;
    enum : quint8 { CaptionSet = 1, IconSet = 2, InfoSet = 4, FlagsSet = 8, NoIcon = 16 };

    DayTreeEntry entry_;
    QPixmap icon_;
    quint8 set_;
};

QVector<int> calendarTypeIds(const QVector<CalendarType>& styles)
{
    QVector<int> ids;
    ids.reserve(styles.size());
    for (const CalendarType& t : styles) ids.append(t.id);
    return ids;
}

} // namespace

// ---------------------------------------------------------------- loading

void SchedulePage::endInplaceEdits()
{
    dayPlanner_->endInplaceEdit(true);
    monthPlanner_->endInplaceEdit(true);
}

void SchedulePage::scheduleReload()
{
    if (reload_) {
        startReload(); // read again once this read is done
        return;
    }
    if (reloadPending_) return;
    reloadPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!reloadPending_) return;
        reloadPending_ = false;
        startReload();
    });
}

PlannerItem* SchedulePage::addEntry(const PlannerEntry& e)
{
    const bool hide = e.progress == 100 && hideDoneAction_->isChecked();
    return plannerSource_->addItem(QString(), e.caption, e.planStart, e.planEnd,
                                  e.allDay, e.marked, e.color, e.status, [&e, hide](PlannerItem* item) {
                                      item->setKind(e.kindText());
                                      if (e.hasRecord) item->setRecord(e.record());
                                      for (int icon : e.icons) item->icons().add(icon);
                                      item->setProgress(e.progress);
                                      item->setReadOnly(e.readOnly);
                                      if (hide) item->setVisible(false);
                                  });
}

SchedulePage::LoadedWindowMark SchedulePage::currentWindowMark() const
{
    LoadedWindowMark m;
    m.rows = Db().changeMark();
    m.first = ScheduleLoader::windowStart(monthCalendar_->firstDayOfMonth(), monthCalendar_->startWeek());
    m.holidays = Settings().showHolidays;
    m.contactDates = Settings().showContactDates;
    m.hideDone = hideDoneAction_->isChecked();
    m.imageCount = images_->count();
    for (const CalendarType& t : Account().calendarStyles)
        m.types.append({t.id, t.color.isValid() ? t.color.rgba() : QRgb(0)});
    return m;
}

void SchedulePage::refreshScheduleIfChanged()
{
    // The shown month is being read over turns: its items come when it is.
    if (reload_ && loadedMonth_ == monthCalendar_->firstDayOfMonth()) {
        endInplaceEdits();
        return;
    }
    DataModule* data = DataModule::instance();
    // Items whose write failed hold edits the account does not: those go
    // back to the stored rows, as a full load does.
    if (loadedMark_ && unsavedItems_.isEmpty() && data && data->isConnected() &&
        loadedMonth_ == monthCalendar_->firstDayOfMonth() && *loadedMark_ == currentWindowMark()) {
        endInplaceEdits();
        return;
    }
    refreshSchedule(true);
}

void SchedulePage::beginWindow(const QDate& month)
{
    loadedMonth_ = month;
    loadedMark_.reset();
    loadedDay_.reset();
    monthCalendar_->markDay(true, QDate());
    plannerSource_->clear();
    unsavedItems_.clear();
    plannerSource_->beginBulkAdd();
}

void SchedulePage::refreshSchedule(bool force)
{
    endInplaceEdits();
    const QDate M = monthCalendar_->firstDayOfMonth();
    if (!force && loadedMonth_.isValid() && loadedMonth_.toString(QStringLiteral("yyyyMM")) == M.toString(QStringLiteral("yyyyMM")))
        return;
    DataModule* data = DataModule::instance();
    const QDate first = ScheduleLoader::windowStart(M, monthCalendar_->startWeek());
    // A large window on the page's first open is read over turns of the
    // event loop, the page shown meanwhile (empty, under its sign).
    if (firstLoading_ && data && data->isConnected() && !reload_ &&
        ReadInTurns::takesTurns(ScheduleLoader(Db()).windowRowCount(first, first.addDays(41), Settings().showContactDates))) {
        {
            SaveDetach detach(saveDetached_);
            beginWindow(M);
            plannerSource_->endBulkAdd();
        }
        startReload();
        readSign_->showOver(0);
        return;
    }
    // What a reload under way would show is read now.
    cancelReload();
    SaveDetach detach(saveDetached_);
    beginWindow(M);
    if (data && data->isConnected()) {
        ScheduleLoader loader(Db());
        // The selected day's tree is picked on the way: the rows as they
        // were before the read (a write since leaves the pick unused).
        const QDateTime day = selectedDayMoment();
        auto loadedDay = day.date().isValid()
                             ? std::make_unique<LoadedDay>(LoadedDay{DayTreePick(day), Db().changeMark(),
                                                                     calendarTypeIds(Account().calendarStyles)})
                             : nullptr;
        // Each row becomes its item as it is read: no list of entries.
        loader.eachOccurrence(
            first, first.addDays(41), Account().calendarStyles, images_->count(),
            [this](PlannerEntry& e) {
                addEntry(e);
                monthCalendar_->markDay(false, e.planStart.date());
            },
            loadedDay ? &loadedDay->pick : nullptr);
        if (loadedDay && loadedDay->pick.complete()) loadedDay_ = std::move(loadedDay);
        if (Settings().showHolidays) addHolidays();
        if (Settings().showContactDates) addContactDates();
    }
    plannerSource_->endBulkAdd();
    if (data && data->isConnected()) loadedMark_ = std::make_unique<LoadedWindowMark>(currentWindowMark());
    Q_EMIT scheduleLoaded();
}

void SchedulePage::addHolidays()
{
    const QDate M = monthCalendar_->firstDayOfMonth();
    const QDate first = ScheduleLoader::windowStart(M, monthCalendar_->startWeek());
    for (const PlannerEntry& e : ScheduleLoader::holidays(M, first)) addEntry(e);
}

void SchedulePage::addContactDates()
{
    DataModule* data = DataModule::instance();
    if (!data || !data->isConnected()) return;
    const QDate M = monthCalendar_->firstDayOfMonth();
    const QDate first = ScheduleLoader::windowStart(M, monthCalendar_->startWeek());
    ScheduleLoader loader(Db());
    for (const PlannerEntry& e : loader.contactDates(first, first.addDays(41))) addEntry(e);
}

QDateTime SchedulePage::selectedDayMoment() const
{
    return QDateTime(monthCalendar_->getSelectedDate(), dayTime_.isValid() ? QTime(dayTime_.hour(), dayTime_.minute()) : QTime(0, 0));
}

void SchedulePage::refreshDayTree()
{
    dayModel_->clear();
    dayTreeFromLoad_ = false;
    DataModule* data = DataModule::instance();
    if (!data || !data->isConnected()) return;
    const QDateTime D = selectedDayMoment();
    if (!D.date().isValid()) return;
    dayTree_->setUpdatesEnabled(false);
    auto* root = new QStandardItem(ScheduleLoader::dayTreeRootCaption(D.date()));
    root->setData(ScheduleImage(0), Qt::DecorationRole);
    root->setEditable(false);
    dayModel_->appendRow(root);
    ScheduleLoader loader(Db());
    const QVector<CalendarType>& styles = Account().calendarStyles;
    // The nodes join the tree in one insertion.
    QVector<DayTreeEntry> entries = loader.dayTreeContacts(D.date());
    // The day of the window just loaded, its rows unchanged since: its
    // occurrences as the load picked them.
    dayTreeFromLoad_ = loadedDay_ && loadedDay_->pick.day().date() == D.date() &&
                       loadedDay_->pick.day().time() == D.time() && loadedDay_->rows == Db().changeMark() &&
                       loadedDay_->types == calendarTypeIds(styles);
    if (dayTreeFromLoad_) entries += loadedDay_->pick.nodes();
    else entries += loader.dayTreeOccurrences(D, styles);
    QList<QStandardItem*> nodes;
    nodes.reserve(entries.size());
    const int images = images_->count();
    for (DayTreeEntry& e : entries) {
        const bool hasIcon = e.image >= 0 && e.image < images;
        QPixmap icon = hasIcon ? images_->pixmap(e.image) : QPixmap();
        nodes.append(new DayTreeRecordNode(std::move(e), hasIcon, std::move(icon)));
    }
    if (!nodes.isEmpty()) root->appendRows(nodes);
    dayTree_->setUpdatesEnabled(true);
    dayTree_->expandAll();
    dayTree_->scrollToTop();
    dayTree_->horizontalScrollBar()->setValue(0);
}

// ---------------------------------------------------------------- printing

std::optional<Report> SchedulePage::scheduleReport(LongWork* work) const
{
    auto schedulePicture = [this](int image) {
        return image >= 0 && image < images_->count() ? images_->pixmap(image).toImage() : QImage();
    };
    // Gathering the items takes the first half of the progress, making the
    // report the second.
    int total = 0;
    auto sized = [&](int rows) {
        total = rows;
        if (!work) return;
        work->setTotal(rows);
        work->showNowIfLong(rows);
    };
    auto gathered = [&](int done) { return !work || work->step(done / 2); };
    const SchedulePrint::Step made = [&](int done) { return !work || work->step(qMin(total, (total + done) / 2)); };
    auto unlessCancelled = [work](Report report) -> std::optional<Report> {
        if (work && work->cancelled()) return std::nullopt;
        return report;
    };
    if (tableShown()) {
        static const int importanceImages[4] = {2, 3, 4, 7};
        const QVector<ScheduleEntry> rows = reviewPanel()->printRows();
        sized(int(rows.size()));
        return unlessCancelled(SchedulePrint::listReport(
            rows,
            [schedulePicture](int importance) {
                return importance >= 0 && importance <= 3 ? schedulePicture(importanceImages[importance]) : QImage();
            },
            schedulePicture, made));
    }
    sized(plannerSource_->count());
    QVector<SchedulePrintItem> items;
    for (int i = 0; i < plannerSource_->count(); ++i) {
        if (!gathered(i)) return std::nullopt;
        const PlannerItem* it = plannerSource_->getItem(i);
        if (!it->visible()) continue;
        SchedulePrintItem p;
        p.caption = it->caption();
        p.kind = it->kind();
        p.start = it->startTime().toDateTime();
        p.end = it->endTime().toDateTime();
        p.allDay = it->allDay();
        p.color = it->color();
        for (int k = 0; k < it->icons().count(); ++k) p.icons << it->icons().get(k);
        items << p;
    }
    // Every planner prints the days it shows: the month calendar and the
    // month timetable a month, the time grid its days (one, the work week,
    // the week).
    if (currentPlanner_ == dayPlanner_ && dayPlanner_->viewMode() != vmMonth)
        return unlessCancelled(
            SchedulePrint::dayReport(dayPlanner_->date(), dayPlanner_->dayCount(), items, schedulePicture, made));
    if (currentPlanner_) return unlessCancelled(SchedulePrint::monthReport(monthPlanner_->startDate(), items, made));
    return std::nullopt;
}

void SchedulePage::printButtonClick()
{
    endInplaceEdits();
    // Made and laid out under the previews' progress, then drawn under its
    // second stage.
    const std::shared_ptr<LongWork> work = StartPreviewWork(this, 0);
    const std::optional<Report> report = scheduleReport(work.get());
    if (!report) return;
    lastReport_ = std::make_shared<Report>(*report);
    PreviewReportUnder(work, this, *report);
}

void SchedulePage::printSchedule()
{
    endInplaceEdits();
    std::optional<Report> report;
    bool tookLong = false;
    {
        LongWork work(this, QStringLiteral("正在准备打印..."), 0, true);
        report = scheduleReport(&work);
        tookLong = work.dialogShown();
    }
    if (!report) return;
    lastReport_ = std::make_shared<Report>(*report);
    QPrinter printer(QPrinter::HighResolution);
    if (!SchedulePrint::choosePrinter(this, printer)) return;
    // Laid out, then printed page by page, under a progress of its own. A
    // file being written can be stopped and is then removed; a job going to
    // a printer cannot be taken back once its pages are drawn, so 取消 goes
    // when they begin.
    LongWork work(this, QStringLiteral("正在打印..."), 0, true);
    // What took long to make takes long to print: its progress shows at once.
    if (tookLong) work.showNow();
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    bool pagesBegun = false;
    const bool printed = report->print(
        &printer,
        [&work](int done, int total) {
            work.setTotal(total);
            return work.step(done);
        },
        [&](int done, int total) {
            if (!pagesBegun) {
                pagesBegun = true;
                if (!toFile) work.setCancellable(false);
            }
            work.setTotal(total);
            return work.step(done);
        });
    work.finish();
    if (!printed && !work.cancelled()) MsgBox::warn(this, QStringLiteral("打印失败！"));
}
