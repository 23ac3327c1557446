#include "tasks/ReviewPage.h"

#include "core/DataModule.h"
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

ReviewPage::ReviewPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet4"));
    columnWidths_.resize(ReviewListModel::ColumnCount);
    for (int c = 0; c < ReviewListModel::ColumnCount; ++c) columnWidths_[c] = ReviewListModel::designWidth(c);
    buildUi();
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
    Edit11_ = controls.keyword;
    Edit11_->setMaxLength(ReviewSearch::KeywordMaxLength);
    ComboBox2_ = controls.field;
    ComboBox4_ = controls.timeField;
    ComboBox5_ = controls.preset;
    DateTimePicker1_ = controls.from;
    DateTimePicker2_ = controls.to;
    Button2_ = controls.searchButton;
    filterMenu_ = controls.filterMenu;
    filterMenu_->setObjectName(QStringLiteral("reviewFilterMenu"));
    filterGroup_ = controls.filterGroup;
    for (int i = 0; i < filterGroup_->actions().size(); ++i)
        filterGroup_->actions().at(i)->setObjectName(QStringLiteral("SpTBXItem1%1").arg(i + 1));
    filterButton_ = controls.filterButton;
    groupMenu_ = controls.groupMenu;
    groupMenu_->setObjectName(QStringLiteral("reviewGroupMenu"));
    for (int k = 0; k < groupMenu_->actions().size(); ++k)
        groupMenu_->actions().at(k)->setObjectName(QStringLiteral("SpTBXItem%1").arg(14 + k));
    groupButton_ = controls.groupButton;
    RadioButton1_ = controls.listButton;
    RadioButton2_ = controls.pieButton;
    RadioButton3_ = controls.barButton;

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
    VirtualStringTree2_ = new QTreeView(views_);
    VirtualStringTree2_->setObjectName(QStringLiteral("VirtualStringTree2"));
    model_ = new ReviewListModel(this);
    VirtualStringTree2_->setModel(model_);
    VirtualStringTree2_->setItemDelegate(new TaskRowDelegate(&ReviewListModel::isIconColumn, VirtualStringTree2_));
    VirtualStringTree2_->setUniformRowHeights(true);
    VirtualStringTree2_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VirtualStringTree2_->setSelectionBehavior(QAbstractItemView::SelectRows);
    VirtualStringTree2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VirtualStringTree2_->setAllColumnsShowFocus(true);
    VirtualStringTree2_->setAlternatingRowColors(true);
    VirtualStringTree2_->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = VirtualStringTree2_->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    for (int c = 0; c < ReviewListModel::ColumnCount; ++c) header->resizeSection(c, ReviewListModel::designWidth(c));
    subjectFit_ = new SubjectColumnFit(VirtualStringTree2_);
    InstallTaskColumnChooser(VirtualStringTree2_, ReviewListModel::ColumnCount);
    charts_ = new TaskCharts(views_);
    views_->addWidget(VirtualStringTree2_);
    views_->addWidget(charts_->pieView());
    views_->addWidget(charts_->barView());
    v->addWidget(views_, 1);

    // The list's menu is the task module's list menu (PopupMenu1).

    connect(header, &QHeaderView::sectionClicked, this, &ReviewPage::sortByColumn);
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && logical >= 0 && logical < columnWidths_.size()) columnWidths_[logical] = size;
    });
    connect(VirtualStringTree2_, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        const TTask* t = model_->record(i);
        if (t && t->Id > 0) Tasks::OpenTaskEditor(t->Id, 0);
    });
    connect(charts_, &TaskCharts::copyRequested, this, &ReviewPage::copyChart);
    connect(charts_, &TaskCharts::saveRequested, this, &ReviewPage::saveChartAsPicture);
}

QRadioButton* ReviewPage::viewButton(int mode) const
{
    switch (mode) {
    case PieView: return RadioButton2_;
    case BarView: return RadioButton3_;
    default: return RadioButton1_;
    }
}

// ---------------------------------------------------------------- search

void ReviewPage::search()
{
    model_->clear();
    kept_.clear();
    DataModule* data = DataModule::instance();
    if (!data || !data->isConnected()) return;

    ReviewCriteria c;
    c.keyword = Edit11_->text();
    c.field = std::max(0, ComboBox2_->currentIndex());
    c.timeField = std::max(0, ComboBox4_->currentIndex());
    if (DateTimePicker1_->isChecked()) c.from = DateTimePicker1_->date();
    if (DateTimePicker2_->isChecked()) c.to = DateTimePicker2_->date();

    QVector<ReviewHit> hits;
    if (!ReviewSearch(Db()).run(c, hits)) return;
    QVector<TTask> rows;
    rows.reserve(hits.size());
    kept_.reserve(hits.size());
    for (ReviewHit& hit : hits) {
        rows.append(std::move(hit.row));
        kept_.append(std::move(hit.kept));
    }
    // A new search shows every row, whatever the filter item says, and
    // leaves the charts as they are.
    model_->setRows(rows);
    if (sortColumn_ >= 0) model_->sortRows(sortColumn_, sortOrder_);
    syncHidden();
}

void ReviewPage::choosePreset(int choice)
{
    const std::optional<QPair<QDate, QDate>> period = ReviewPeriod::presetPeriod(choice, Clock::today());
    if (!period) return;
    // The setters do not report changes, so the preset stays shown.
    DateTimePicker1_->setChecked(true);
    DateTimePicker2_->setChecked(true);
    DateTimePicker1_->setDate(period->first);
    DateTimePicker2_->setDate(period->second);
    if (ComboBox5_->currentIndex() != choice) ComboBox5_->setCurrentIndex(choice);
}

void ReviewPage::uncheckPickers()
{
    DateTimePicker1_->setChecked(false);
    DateTimePicker2_->setChecked(false);
}

// ---------------------------------------------------------------- groups, filter, views

void ReviewPage::groupBy(int kind)
{
    if (kind < 0 || kind >= ReviewGrouping::KindCount) return;
    groupButton_->setText(ReviewGrouping::kindNames().at(kind));
    model_->setGroups(ReviewGrouping::build(kept_, ReviewGrouping::Kind(kind)));
    if (sortColumn_ >= 0) model_->sortRows(sortColumn_, sortOrder_);
    VirtualStringTree2_->expandAll();
    refreshView();
}

void ReviewPage::setCompletedFilter(int filter)
{
    const QList<QAction*> items = filterGroup_->actions();
    if (filter < 0 || filter >= items.size()) return;
    items[filter]->setChecked(true);
    filterButton_->setText(items[filter]->text());
    filter_ = filter;
    refreshView();
}

void ReviewPage::setViewMode(int mode)
{
    viewButton(mode)->setChecked(true);
    views_->setCurrentIndex(std::clamp(mode, 0, 2));
}

int ReviewPage::viewMode() const
{
    if (RadioButton2_->isChecked()) return PieView;
    if (RadioButton3_->isChecked()) return BarView;
    return ListView;
}

void ReviewPage::refreshView()
{
    model_->applyFilter(ReviewListModel::Filter(filter_));
    syncHidden();
    setViewMode(viewMode());
    charts_->rebuild(model_->visibleGroupCounts());
}

void ReviewPage::syncHidden()
{
    const int roots = model_->rowCount();
    for (int r = 0; r < roots; ++r) {
        const QModelIndex root = model_->index(r, 0);
        VirtualStringTree2_->setRowHidden(r, QModelIndex(), model_->isHidden(root));
        const int kids = model_->rowCount(root);
        for (int c = 0; c < kids; ++c) VirtualStringTree2_->setRowHidden(c, root, model_->isHidden(model_->index(c, 0, root)));
    }
}

void ReviewPage::sortByColumn(int column)
{
    if (column == sortColumn_)
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        sortColumn_ = column;
    QHeaderView* header = VirtualStringTree2_->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(sortColumn_, sortOrder_);
    model_->sortRows(sortColumn_, sortOrder_);
    syncHidden();
}

// ---------------------------------------------------------------- changes from the module

void ReviewPage::taskRefreshed(const TTask& task)
{
    if (!model_->containsTask(task.Id)) return;
    // A task completed meanwhile leaves the list.
    if (task.Progress < 100) model_->updateTask(task);
    else model_->removeTask(task.Id);
}

void ReviewPage::taskRemoved(int id) { model_->removeTask(id); }

// ---------------------------------------------------------------- printing and exports

QVector<TTask> ReviewPage::printRows() const
{
    return TaskPrint::collectRows(VirtualStringTree2_, [this](const QModelIndex& i) -> std::optional<TTask> {
        const TTask* t = model_->record(i);
        if (!t) return std::nullopt;
        return *t;
    });
}

int ReviewPage::focusedTaskId() const
{
    const TTask* t = model_->record(VirtualStringTree2_->currentIndex());
    return t && t->Id > 0 ? t->Id : 0;
}

QVector<int> ReviewPage::rootIds() const
{
    QVector<int> ids;
    for (int r = 0; r < model_->rowCount(); ++r) ids.append(model_->record(model_->index(r, 0))->Id);
    return ids;
}

void ReviewPage::saveListAs() { TaskListExport::saveAs(this, VirtualStringTree2_, focusedTaskId()); }

void ReviewPage::exportCurrentData() { TaskCsvExport::run(this, rootIds()); }

TaskCharts::Which ReviewPage::visibleChart() const
{
    switch (viewMode()) {
    case PieView: return TaskCharts::Pie;
    case BarView: return TaskCharts::Bar;
    default: return TaskCharts::None;
    }
}

void ReviewPage::copyChart() { charts_->copy(visibleChart()); }

void ReviewPage::saveChartAsPicture() { charts_->saveAsPicture(visibleChart(), this); }

// ---------------------------------------------------------------- look and layout

void ReviewPage::applyLook(const TaskListLook& look)
{
    model_->setLook(look);
    ApplyTaskListLook(VirtualStringTree2_, static_cast<TaskRowDelegate*>(VirtualStringTree2_->itemDelegate()), look);
}

void ReviewPage::readLayout()
{
    ReadTaskColumnLayout(VirtualStringTree2_, ReviewListModel::ColumnCount, QStringLiteral("3"), columnWidths_);
    subjectFit_->setUserSized(TaskColumnWidthStored(QStringLiteral("3"), 0));
}

void ReviewPage::saveLayout()
{
    WriteTaskColumnLayout(VirtualStringTree2_, ReviewListModel::ColumnCount, QStringLiteral("3"), columnWidths_,
                          subjectFit_->userSized() ? -1 : 0);
}
