/*
 * Joins the search controls to a task list and two charts that share one stacked area. A search
 * fills the model with flat rows and stores a second record of each hit in kept_, from which a
 * grouping is built later without reading the database again. The completed filter sets flags in
 * the model, and syncHidden must carry them to the tree view, which does its own row hiding. The
 * charts count the visible children of the groups, so they are rebuilt after the flags are set.
 * Sort column and order outlast a result and are applied to the next.
 */
#include "tasks/ReviewPage.h"

#include "core/DataModule.h"
#include "core/LongWork.h"
#include "platform/WorkBeside.h"
#include "platform/Clock.h"
#include "core/CheckedDateEdit.h"
#include "core/ReviewPeriod.h"
#include "core/ReviewSearchControls.h"
#include "tasks/SubjectColumnFit.h"
#include "tasks/TaskCsvExport.h"
#include "tasks/TaskListExport.h"
#include "tasks/TaskListViewSetup.h"
#include "tasks/TaskPrint.h"
#include "tasks/TaskRowDelegate.h"
#include "tasks/Tasks.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <climits>
#include <utility>

ReviewPage::ReviewPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet4"));
    // The widths need their full size before the user can resize a section, since the resize
    // handler ignores columns beyond the end of this list.
    columnWidths_.resize(ReviewListModel::ColumnCount);
    for (int c = 0; c < ReviewListModel::ColumnCount; ++c) columnWidths_[c] = ReviewListModel::designWidth(c);
    buildUi();
    // Comes after buildUi because it needs the tree view and the subject fit created there.
    readLayout();
}

void ReviewPage::buildUi()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The search controls: three rows of two label-and-control pairs; the
    // bar: completed filter, grouping, view buttons.
    ReviewSearchControls::Setup setup;
    setup.fieldNames = ReviewSearch::fieldNames();
    setup.timeFieldNames = ReviewSearch::timeFieldNames();
    setup.timeField = 2;
    setup.groupNames = ReviewGrouping::kindNames();
    setup.pairsPerRow = 2;
    setup.labelAlignment = Qt::AlignRight | Qt::AlignVCenter;
    setup.keywordName = QStringLiteral("Edit11");
    setup.fieldName = QStringLiteral("ComboBox2");
    setup.searchName = QStringLiteral("Button2");
    setup.listName = QStringLiteral("RadioButton1");
    setup.pieName = QStringLiteral("RadioButton2");
    setup.barName = QStringLiteral("RadioButton3");
    ReviewSearchControls::Calls calls;
    calls.search = [this] { search(); };
    calls.choosePreset = [this](int i) { choosePreset(i); };
    calls.filter = [this](int i) { setCompletedFilter(i); };
    calls.groupBy = [this](int k) { groupBy(k); };
    calls.view = [this](int mode) { setViewMode(mode); };
    const ReviewSearchControls controls(this, setup, calls);
    keywordEdit_ = controls.keyword;
    keywordEdit_->setMaxLength(ReviewSearch::KeywordMaxLength);
    fieldBox_ = controls.field;
    timeFieldBox_ = controls.timeField;
    presetBox_ = controls.preset;
    fromEdit_ = controls.from;
    toEdit_ = controls.to;
    searchButton_ = controls.searchButton;
    filterMenu_ = controls.filterMenu;
    filterMenu_->setObjectName(QStringLiteral("reviewFilterMenu"));
    filterGroup_ = controls.filterGroup;
    // Numbering starts at SpTBXItem11 here and at SpTBXItem14 for the groupings below, so a fourth
    // filter action would take the name of the first grouping.
    for (int i = 0; i < filterGroup_->actions().size(); ++i)
        filterGroup_->actions().at(i)->setObjectName(QStringLiteral("SpTBXItem1%1").arg(i + 1));
    filterButton_ = controls.filterButton;
    groupMenu_ = controls.groupMenu;
    groupMenu_->setObjectName(QStringLiteral("reviewGroupMenu"));
    for (int k = 0; k < groupMenu_->actions().size(); ++k)
        groupMenu_->actions().at(k)->setObjectName(QStringLiteral("SpTBXItem%1").arg(14 + k));
    groupButton_ = controls.groupButton;
    listRadio_ = controls.listButton;
    pieRadio_ = controls.pieButton;
    barRadio_ = controls.barButton;

    controls.searchBar->setObjectName(QStringLiteral("reviewSearchPanel"));
    controls.searchBar->setFixedHeight(96);
    controls.searchGrid->setVerticalSpacing(4);
    controls.searchGrid->setColumnStretch(3, 1);
    v->addWidget(controls.searchBar);
    controls.viewBar->setObjectName(QStringLiteral("reviewToolbar"));
    controls.viewBar->setFixedHeight(28);
    v->addWidget(controls.viewBar);

    // The list and the two charts, one shown at a time.
    views_ = new QStackedWidget(this);
    taskList_ = new QTreeView(views_);
    taskList_->setObjectName(QStringLiteral("VirtualStringTree2"));
    model_ = new ReviewListModel(this);
    taskList_->setModel(model_);
    // applyLook casts the view's delegate to TaskRowDelegate without a check, so a delegate of
    // another type must not be installed here.
    taskList_->setItemDelegate(new TaskRowDelegate(&ReviewListModel::isIconColumn, taskList_));
    // Lets the view take one row's height for all instead of measuring each, which matters for
    // long results.
    taskList_->setUniformRowHeights(true);
    taskList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    taskList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    taskList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    taskList_->setAllColumnsShowFocus(true);
    taskList_->setAlternatingRowColors(true);
    taskList_->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = taskList_->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    // Done before sectionResized is connected, so these default widths do not pass through the
    // handler that records changes.
    for (int c = 0; c < ReviewListModel::ColumnCount; ++c) header->resizeSection(c, ReviewListModel::designWidth(c));
    subjectFit_ = new SubjectColumnFit(taskList_);
    InstallTaskColumnChooser(taskList_, ReviewListModel::ColumnCount);
    charts_ = new ReviewCharts(views_);
    // setViewMode uses the mode number as the stack index, so the order of these three calls has
    // to match the view modes.
    views_->addWidget(taskList_);
    views_->addWidget(charts_->pieView());
    views_->addWidget(charts_->barView());
    v->addWidget(views_, 1);

    // The list's menu is the task module's list menu (PopupMenu1).

    connect(header, &QHeaderView::sectionClicked, this, &ReviewPage::sortByColumn);
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a column resizes it to 0; skipping that keeps its last visible width for
        // saveLayout.
        if (size > 0 && logical >= 0 && logical < columnWidths_.size()) columnWidths_[logical] = size;
    });
    connect(taskList_, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        const TaskRow* t = model_->record(i);
        // Group headers have id -1 and open no editor.
        if (t && t->id > 0) Tasks::OpenTaskEditor(t->id, 0);
    });
    connect(charts_, &ReviewCharts::copyRequested, this, &ReviewPage::copyChart);
    connect(charts_, &ReviewCharts::saveRequested, this, &ReviewPage::saveChartAsPicture);
}

QRadioButton* ReviewPage::viewButton(int mode) const
{
    switch (mode) {
    case PieView: return pieRadio_;
    case BarView: return barRadio_;
    default: return listRadio_;
    }
}

// ---------------------------------------------------------------- search

void ReviewPage::search()
{
    DataModule* data = DataModule::instance();
    if (!data || !data->isConnected()) {
        // Both the list and the kept records go, so a grouping chosen while disconnected has
        // nothing to show from an older search.
        model_->clear();
        kept_.clear();
        return;
    }

    ReviewCriteria c;
    c.keyword = keywordEdit_->text();
    // A combo box with no selection reports -1, which is raised to the first field.
    c.field = std::max(0, fieldBox_->currentIndex());
    c.timeField = std::max(0, timeFieldBox_->currentIndex());
    // An unchecked picker leaves its date unset in the criteria, so either end of the period can
    // be given alone.
    if (fromEdit_->isChecked()) c.from = fromEdit_->date();
    if (toEdit_->isChecked()) c.to = toEdit_->date();

    // The tasks are read a slice at a time while the window paints, under
    // progress with 取消 (from the start when the account holds many
    // tasks); 取消 leaves the rows of the search before.
    LongWork work(window(), QStringLiteral("正在搜索..."), 0, true);
    // The span is capped as a 64-bit number before the cast; 3,000,000,000 would not fit an int
    // and becomes INT_MAX.
    work.showNowIfLong(int(qMin<qint64>(Db().rowidSpan(QLatin1StringView("mytask")), INT_MAX)));
    QVector<ReviewHit> hits;
    ReviewSearch search(Db());
    const bool found = search.run(c, hits, [&work](int done, int total) {
        // The total is known only once the search runs, so it is set ahead of each step. The value
        // of step goes back to the search and tells it whether to continue.
        work.setTotal(total);
        return work.step(done);
    });
    work.finish();
    // Has to come before anything is cleared: a stopped search keeps both the old rows and the old
    // kept records, which belong together.
    if (search.stopped()) return;
    model_->clear();
    // The records kept for the groupings of a long result of before go
    // beside the window.
    if (kept_.size() >= 2000) DropBeside([before = std::exchange(kept_, {})]() mutable { before = {}; });
    kept_.clear();
    // A search that failed without being stopped ends here with an empty list.
    if (!found) return;
    QVector<TaskRow> rows;
    rows.reserve(hits.size());
    kept_.reserve(hits.size());
    for (ReviewHit& hit : hits) {
        // Each hit is split in two: row goes to the flat list, kept to the groupings. kept_ stays
        // in the order found, even when the list is sorted next.
        rows.append(std::move(hit.row));
        kept_.append(std::move(hit.kept));
    }
    // A new search shows every row, whatever the filter item says, and
    // leaves the charts as they are.
    model_->setRows(rows);
    if (sortColumn_ >= 0) model_->sortRows(sortColumn_, sortOrder_);
    // The model was just reset and its rows start visible, so the view needs no call for rows that
    // are shown.
    syncHidden(true);
}

void ReviewPage::choosePreset(int choice)
{
    const std::optional<QPair<QDate, QDate>> period = ReviewPeriod::presetPeriod(choice, Clock::today());
    // A choice without a period leaves both pickers as they were.
    if (!period) return;
    // The setters do not report changes, so the preset stays shown.
    fromEdit_->setChecked(true);
    toEdit_->setChecked(true);
    fromEdit_->setDate(period->first);
    toEdit_->setDate(period->second);
    if (presetBox_->currentIndex() != choice) presetBox_->setCurrentIndex(choice);
}

void ReviewPage::uncheckPickers()
{
    // With both unchecked the next search passes no dates; the dates in the pickers are not
    // touched.
    fromEdit_->setChecked(false);
    toEdit_->setChecked(false);
}

// ---------------------------------------------------------------- groups, filter, views

void ReviewPage::groupBy(int kind)
{
    if (kind < 0 || kind >= ReviewGrouping::KindCount) return;
    groupButton_->setText(ReviewGrouping::kindNames().at(kind));
    // Replaces the flat rows with groups made from the last search, so no database access happens
    // here.
    model_->setGroups(ReviewGrouping::build(kept_, ReviewGrouping::Kind(kind)));
    // Groups arrive in the order their records were met, so the chosen sort has to be applied
    // again, to the headers as well as their tasks.
    if (sortColumn_ >= 0) model_->sortRows(sortColumn_, sortOrder_);
    // A model reset leaves the groups collapsed, so they are opened each time.
    taskList_->expandAll();
    refreshView();
}

void ReviewPage::setCompletedFilter(int filter)
{
    // The number is both the position of the menu action and the ReviewListModel::Filter value, so
    // the actions must keep the order of that enum.
    const QList<QAction*> items = filterGroup_->actions();
    if (filter < 0 || filter >= items.size()) return;
    items[filter]->setChecked(true);
    filterButton_->setText(items[filter]->text());
    filter_ = filter;
    refreshView();
}

void ReviewPage::setViewMode(int mode)
{
    // viewMode reads the radio buttons, so the button is checked together with the stack to keep
    // the two in step.
    viewButton(mode)->setChecked(true);
    views_->setCurrentIndex(std::clamp(mode, 0, 2));
}

int ReviewPage::viewMode() const
{
    if (pieRadio_->isChecked()) return PieView;
    if (barRadio_->isChecked()) return BarView;
    return ListView;
}

void ReviewPage::refreshView()
{
    // The order matters: the flags are set first, then copied to the view, and the charts then
    // count the children left visible.
    model_->applyFilter(ReviewListModel::Filter(filter_));
    syncHidden();
    setViewMode(viewMode());
    charts_->rebuild(model_->visibleGroupCounts());
}

void ReviewPage::syncHidden(bool afterReset)
{
    const int roots = model_->rowCount();
    auto hide = [this, afterReset](int row, const QModelIndex& parent, bool hidden) {
        // After a reset the view hides nothing, so only hidden rows need a call: 10 hidden among
        // 5,000 take 10 calls. Otherwise every row is set, since one hidden before may have to
        // reappear.
        if (hidden || !afterReset) taskList_->setRowHidden(row, parent, hidden);
    };
    for (int r = 0; r < roots; ++r) {
        const QModelIndex root = model_->index(r, 0);
        hide(r, QModelIndex(), model_->isHidden(root));
        const int kids = model_->rowCount(root);
        for (int c = 0; c < kids; ++c) hide(c, root, model_->isHidden(model_->index(c, 0, root)));
    }
}

void ReviewPage::sortByColumn(int column)
{
    // A second click on the same column turns the order round. Another column keeps the current
    // order, so going from a descending column to a new one sorts that descending too.
    if (column == sortColumn_)
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        sortColumn_ = column;
    QHeaderView* header = taskList_->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(sortColumn_, sortOrder_);
    model_->sortRows(sortColumn_, sortOrder_);
    // Rows have changed places, so the flags are handed to the view again by their new positions.
    syncHidden();
}

// ---------------------------------------------------------------- changes from the module

void ReviewPage::taskRefreshed(const TaskRow& task)
{
    // A refreshed task that is not listed is ignored; it is not added, even if it would now match
    // the search.
    if (!model_->containsTask(task.id)) return;
    // A task completed meanwhile leaves the list.
    if (task.progress < 100) model_->updateTask(task);
    else model_->removeTask(task.id);
}

void ReviewPage::taskRemoved(int id) { model_->removeTask(id); }

// ---------------------------------------------------------------- printing and exports

QVector<TaskRow> ReviewPage::printRows() const
{
    return TaskPrint::collectRows(taskList_, [this](const QModelIndex& i) -> std::optional<TaskRow> {
        const TaskRow* t = model_->record(i);
        // An index without a record yields no row; otherwise a copy is handed out, which does not
        // depend on the model's storage.
        if (!t) return std::nullopt;
        return *t;
    });
}

int ReviewPage::focusedTaskId() const
{
    const TaskRow* t = model_->record(taskList_->currentIndex());
    // With no current row, or with a group header current, the result is 0.
    return t && t->id > 0 ? t->id : 0;
}

QVector<int> ReviewPage::rootIds() const
{
    QVector<int> ids;
    // Every r is below rowCount, so record finds an item and its pointer can be used directly.
    for (int r = 0; r < model_->rowCount(); ++r) ids.append(model_->record(model_->index(r, 0))->id);
    return ids;
}

void ReviewPage::saveListAs() { TaskListExport::saveAs(this, taskList_, focusedTaskId()); }

void ReviewPage::exportCurrentData() { TaskCsvExport::run(this, rootIds()); }

ReviewCharts::Which ReviewPage::visibleChart() const
{
    switch (viewMode()) {
    case PieView: return ReviewCharts::Pie;
    case BarView: return ReviewCharts::Bar;
    // The list view maps to None, so the chart commands are told that no chart is showing.
    default: return ReviewCharts::None;
    }
}

void ReviewPage::copyChart() { charts_->copy(visibleChart()); }

void ReviewPage::saveChartAsPicture() { charts_->saveAsPicture(visibleChart(), this); }

// ---------------------------------------------------------------- look and layout

void ReviewPage::applyLook(const TaskListLook& look)
{
    // The model needs the look for the text colour of its cells, the view and delegate for their
    // own drawing, so both are given the same one.
    model_->setLook(look);
    ApplyTaskListLook(taskList_, static_cast<TaskRowDelegate*>(taskList_->itemDelegate()), look);
}

void ReviewPage::readLayout()
{
    // The key "3" names this list's stored layout and must be the same in saveLayout, or saved
    // widths would not be found again.
    ReadTaskColumnLayout(taskList_, ReviewListModel::ColumnCount, QStringLiteral("3"), columnWidths_);
    // A stored width for column 0, the subject, counts as one set by the user.
    subjectFit_->setUserSized(TaskColumnWidthStored(QStringLiteral("3"), 0));
}

void ReviewPage::saveLayout()
{
    // The last argument is the subject's column 0 while its width is not the user's, and -1, which
    // is no column, once it is. This pairs with the stored-width test in readLayout.
    WriteTaskColumnLayout(taskList_, ReviewListModel::ColumnCount, QStringLiteral("3"), columnWidths_,
                          subjectFit_->userSized() ? -1 : 0);
}
