#include "tasks/ReviewPage.h"

#include "core/TCustomerData.h"
#include "platform/Clock.h"
#include "tasks/CheckedDateEdit.h"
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

namespace {

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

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

    // The search controls: three rows of two label-and-control pairs.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("reviewSearchPanel"));
    panel->setFixedHeight(96);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(4);

    Edit11_ = new QLineEdit(panel);
    Edit11_->setObjectName(QStringLiteral("Edit11"));
    Edit11_->setMaxLength(ReviewSearch::KeywordMaxLength);
    ComboBox2_ = new QComboBox(panel);
    ComboBox2_->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2_->addItems(ReviewSearch::fieldNames());
    ComboBox2_->setCurrentIndex(-1);
    ComboBox4_ = new QComboBox(panel);
    ComboBox4_->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4_->addItems(ReviewSearch::timeFieldNames());
    ComboBox4_->setCurrentIndex(2);
    ComboBox5_ = new QComboBox(panel);
    ComboBox5_->setObjectName(QStringLiteral("ComboBox5"));
    ComboBox5_->addItems(ReviewSearch::presetNames());
    ComboBox5_->setCurrentIndex(-1);
    DateTimePicker1_ = new CheckedDateEdit(panel);
    DateTimePicker1_->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2_ = new CheckedDateEdit(panel);
    DateTimePicker2_->setObjectName(QStringLiteral("DateTimePicker2"));
    for (CheckedDateEdit* p : {DateTimePicker1_, DateTimePicker2_}) {
        p->setDate(Clock::today());
        p->setChecked(false);
    }
    Button2_ = new QPushButton(QStringLiteral("搜索"), panel);
    Button2_->setObjectName(QStringLiteral("Button2"));

    grid->addWidget(label(QStringLiteral("查找关键词"), panel), 0, 0);
    grid->addWidget(Edit11_, 0, 1);
    grid->addWidget(label(QStringLiteral("指定字段"), panel), 0, 2);
    grid->addWidget(ComboBox2_, 0, 3);
    grid->addWidget(label(QStringLiteral("时间字段"), panel), 1, 0);
    grid->addWidget(ComboBox4_, 1, 1);
    grid->addWidget(label(QStringLiteral("预置时间段"), panel), 1, 2);
    grid->addWidget(ComboBox5_, 1, 3);
    grid->addWidget(label(QStringLiteral("时间≥"), panel), 2, 0);
    grid->addWidget(DateTimePicker1_, 2, 1);
    grid->addWidget(label(QStringLiteral("时间≤"), panel), 2, 2);
    grid->addWidget(DateTimePicker2_, 2, 3);
    grid->addWidget(Button2_, 2, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    v->addWidget(panel);

    // The bar: completed filter, grouping, view buttons.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("reviewToolbar"));
    bar->setFixedHeight(28);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 0, 4, 0);

    filterMenu_ = new QMenu(this);
    filterMenu_->setObjectName(QStringLiteral("reviewFilterMenu"));
    filterGroup_ = new QActionGroup(this);
    filterGroup_->setExclusive(true);
    const QStringList filters = {QStringLiteral("显示已完成的任务"), QStringLiteral("隐藏已完成的任务"),
                                 QStringLiteral("只显示已完成的任务")};
    for (int i = 0; i < filters.size(); ++i) {
        QAction* a = filterMenu_->addAction(filters[i]);
        a->setObjectName(QStringLiteral("SpTBXItem1%1").arg(i + 1));
        a->setCheckable(true);
        a->setChecked(i == 0);
        filterGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { setCompletedFilter(i); });
    }
    filterButton_ = new QToolButton(bar);
    filterButton_->setObjectName(QStringLiteral("SpTBXSubmenuItem1"));
    filterButton_->setText(filters.first());
    filterButton_->setMenu(filterMenu_);
    filterButton_->setPopupMode(QToolButton::InstantPopup);
    filterButton_->setAutoRaise(true);

    groupMenu_ = new QMenu(this);
    groupMenu_->setObjectName(QStringLiteral("reviewGroupMenu"));
    const QStringList kinds = ReviewGrouping::kindNames();
    for (int k = 0; k < kinds.size(); ++k) {
        QAction* a = groupMenu_->addAction(kinds[k]);
        a->setObjectName(QStringLiteral("SpTBXItem%1").arg(14 + k));
        connect(a, &QAction::triggered, this, [this, k] { groupBy(k); });
    }
    groupButton_ = new QToolButton(bar);
    groupButton_->setObjectName(QStringLiteral("SpTBXSubmenuItem2"));
    groupButton_->setText(QStringLiteral("分组查看"));
    groupButton_->setMenu(groupMenu_);
    groupButton_->setPopupMode(QToolButton::InstantPopup);
    groupButton_->setAutoRaise(true);

    RadioButton1_ = new QRadioButton(QStringLiteral("列表"), bar);
    RadioButton1_->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2_ = new QRadioButton(QStringLiteral("饼形图"), bar);
    RadioButton2_->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3_ = new QRadioButton(QStringLiteral("条形图"), bar);
    RadioButton3_->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton1_->setChecked(true);
    auto* modes = new QButtonGroup(this);
    modes->addButton(RadioButton1_, ListView);
    modes->addButton(RadioButton2_, PieView);
    modes->addButton(RadioButton3_, BarView);

    h->addWidget(filterButton_);
    h->addWidget(groupButton_);
    h->addStretch(1);
    h->addWidget(RadioButton1_);
    h->addWidget(RadioButton2_);
    h->addWidget(RadioButton3_);
    v->addWidget(bar);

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

    connect(Button2_, &QPushButton::clicked, this, &ReviewPage::search);
    connect(Edit11_, &QLineEdit::returnPressed, this, &ReviewPage::search);
    connect(ComboBox5_, &QComboBox::activated, this, &ReviewPage::choosePreset);
    for (CheckedDateEdit* p : {DateTimePicker1_, DateTimePicker2_})
        connect(p, &CheckedDateEdit::changed, this, [this] { ComboBox5_->setCurrentIndex(-1); });
    connect(modes, &QButtonGroup::idClicked, this, &ReviewPage::setViewMode);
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
    TCustomerData* data = TCustomerData::instance();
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
    const std::optional<QPair<QDate, QDate>> period = ReviewSearch::presetPeriod(choice, Clock::today());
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
