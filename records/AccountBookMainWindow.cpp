/*
 * Builds and drives the account book's window: a filtered record list, the trees of income and
 * expense items, and three analysis sheets. The constructor makes the models, then the pages whose
 * views use them, then fills the trees and periods; records are read when the window is shown.
 * loadRecords turns the filter controls into rows, and totals, printing and the export of shown or
 * selected rows work from those rows. An analysis runs when its sheet first comes to the front,
 * and its result is kept for printing. Type 0 is income and 1 expense throughout, and a
 * composition's sheet number is its type plus 1.
 */
#include "records/AccountBookMainWindow.h"
#include "core/TypedFields.h"

#include "core/SelectionWork.h"
#include "core/CellTextDelegate.h"
#include "core/ChangeNotices.h"
#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "core/ProgramSettings.h"
#include "core/DataModule.h"
#include "core/PasswordPromptDialog.h"
#include "core/AccountState.h"
#include "core/WebAddresses.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "records/MoneyAnalysis.h"
#include "records/MoneyBook.h"
#include "records/MoneyCharts.h"
#include "records/MoneyCompositionModel.h"
#include "records/MoneyCsv.h"
#include "records/MoneyItems.h"
#include "records/MoneyPassword.h"
#include "records/MoneyRecordModel.h"
#include "records/MoneyReports.h"
#include "records/BookCsvImportWizard.h"
#include "records/BookRecordDialog.h"
#include "records/FamilyMembersDialog.h"
#include "records/BookItemDialog.h"
#include "records/BookPasswordDialog.h"

#include <QApplication>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Turns null by itself when the window is destroyed, so instance() hands out no dangling pointer.
QPointer<AccountBookMainWindow> g_moneyWindow;

// The role under which both item trees keep the item's database id; editItem, deleteItem and
// moveItem read it back, so a node added without it would give id 0.
constexpr int kItemIdRole = Qt::UserRole + 1;

// The caption doubles as the object name. Callers whose caption occurs more than once, such as 编辑
// or 查看, set a name of their own afterwards.
QPushButton* MoneyButton(const QString& text, QWidget* parent, QLayout* layout)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(text);
    layout->addWidget(b);
    return b;
}

// Gives a flat, read-only list that selects whole rows; callers showing a hierarchy turn the root
// decoration back on. The model is set in here because callers size header sections right after,
// and a header without a model has no sections to size.
QTreeView* MoneyListView(QWidget* parent, QAbstractItemModel* model, const QString& name)
{
    auto* v = new QTreeView(parent);
    v->setObjectName(name);
    // Plain cells are drawn from kept lines: a list of thousands of rows
    // paints its first screen without laying each text out several times.
    v->setItemDelegate(new CellTextDelegate(v));
    v->setModel(model);
    v->setRootIsDecorated(false);
    // The view measures one row and takes that height for the rest, so rows of differing height
    // must not be put into these lists.
    v->setUniformRowHeights(true);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    return v;
}

// A cell of an analysis list: its text as tooltip, shaded on odd rows.
QStandardItem* SheetCell(const QString& text, int row, const QColor& colour = QColor())
{
    auto* i = new QStandardItem(text);
    i->setToolTip(text);
    // The default colour is invalid, which leaves the text in the view's own colour.
    if (colour.isValid()) i->setForeground(colour);
    if (row % 2 == 1) i->setBackground(Settings().listBgColor);
    return i;
}

} // namespace

AccountBookMainWindow* AccountBookMainWindow::instance() { return g_moneyWindow; }

AccountBookMainWindow* AccountBookMainWindow::create()
{
    if (!g_moneyWindow) g_moneyWindow = new AccountBookMainWindow;
    return g_moneyWindow;
}

AccountBookMainWindow::AccountBookMainWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMoney"));
    // Closing frees the window and with it the filters and analysis results; the next create()
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("墨舟记帐本"));
    resize(870, 640);
    const QString icon = AppDir() + QStringLiteral("res/image/记帐本.ico");
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    // Made before the pages below, which hand these models to their views as they are built.
    records_ = new MoneyRecordModel(this);
    for (int t : {0, 1}) {
        itemModels_[t] = new QStandardItemModel(0, 1, this);
        sumModels_[t] = new QStandardItemModel(0, 3, this);
        compositionModels_[t] = new MoneyCompositionModel(t, this);
    }
    sumModels_[0]->setHorizontalHeaderLabels({QStringLiteral("收入项目"), QStringLiteral("笔数"), QStringLiteral("金额")});
    sumModels_[1]->setHorizontalHeaderLabels({QStringLiteral("支出项目"), QStringLiteral("笔数"), QStringLiteral("金额")});

    // One menu serves the record list and both item trees: menuTarget_, set by showContextMenu
    // before the menu opens, decides whether the first three entries act on records or items.
    // Import, export and print do not look at it and concern records even when the menu was opened
    // on a tree.
    contextMenu = new QMenu(this);
    contextMenu->addAction(QStringLiteral("新建"), this, [this] {
        if (menuTarget_ == recordsView) newRecord();
        else newItem();
    });
    contextMenu->addAction(QStringLiteral("编辑"), this, [this] {
        if (menuTarget_ == recordsView) editRecord();
        else editItem();
    });
    contextMenu->addAction(QStringLiteral("删除"), this, [this] {
        if (menuTarget_ == recordsView) deleteRecords();
        else deleteItem();
    });
    contextMenu->addSeparator();
    contextMenu->addAction(QStringLiteral("导入"), this, &AccountBookMainWindow::importFile);
    contextMenu->addAction(QStringLiteral("导出当前窗口数据"), this, [this] { exportRows(0); });
    contextMenu->addAction(QStringLiteral("导出选中数据"), this, [this] { exportRows(1); });
    contextMenu->addAction(QStringLiteral("导出全部数据"), this, [this] { exportRows(2); });
    contextMenu->addSeparator();
    contextMenu->addAction(QStringLiteral("打印预览"), this, &AccountBookMainWindow::printRecords);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addTab(buildRecordsPage(), QStringLiteral("我的账本"));
    pages->addTab(buildItemsPage(), QStringLiteral("收支项目管理"));
    analysisPage_ = buildAnalysisPage();
    pages->addTab(analysisPage_, QStringLiteral("分析报表"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pages);

    // Needs the finished pages: besides the trees it refills the item filter on the records page.
    loadItemTrees();
    pages->setCurrentIndex(0);
    for (MoneyPeriodControls* p : {&recordsPeriod, &sheetPeriods[0], &sheetPeriods[1], &sheetPeriods[2]}) {
        const QDate today = Clock::today();
        // Without the blockers, setting a date would put the preset back to its first entry, and
        // setting the preset would work the dates out again.
        const QSignalBlocker b1(p->from), b2(p->to), b3(p->preset);
        // Both ends count, as the labels ≥ and ≤ say: today and the 29 days before it make the 30
        // days of 近30天.
        p->from->setDate(today.addDays(-29));
        p->to->setDate(today);
        p->preset->setCurrentText(QStringLiteral("近30天"));
    }
    // The analyses read every record of their periods: each runs when its
    // sheet is first shown, not with the window.
    connect(pages, &QTabWidget::currentChanged, this, &AccountBookMainWindow::analyseShownSheet);
    connect(analysisSheets_, &QTabWidget::currentChanged, this, &AccountBookMainWindow::analyseShownSheet);

    // Rows of one account never act on another.
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, &QWidget::close);
}

AccountBookMainWindow::~AccountBookMainWindow()
{
    // The QPointer would clear itself only in the base class's destructor; clearing it here makes
    // instance() null before the members and child widgets go. The test leaves the pointer alone
    // if it stands for another window.
    if (g_moneyWindow == this) g_moneyWindow = nullptr;
}

// Ties preset and dates together in both directions: choosing a preset sets the dates, and
// changing a date by hand puts the preset back to its first entry. Each direction blocks the
// signals of the other side, or the two would undo one another. PeriodRow must have filled p
// first.
void AccountBookMainWindow::wirePeriod(MoneyPeriodControls& p)
{
    // Filled before the connect below, because adding the first name selects it and emits
    // currentTextChanged, which would otherwise reach the handler at once.
    p.preset->addItems(MoneyBook::presetNames());
    // The handlers hold a copy of the three widget pointers, taken now; replacing the widgets in p
    // later would not reach them.
    MoneyPeriodControls controls = p;
    connect(p.preset, &QComboBox::currentTextChanged, this, [controls](const QString& text) {
        const auto period = MoneyBook::presetPeriod(text, Clock::today());
        // A text that stands for no period leaves the dates as they are.
        if (!period) return;
        const QSignalBlocker b1(controls.from), b2(controls.to);
        controls.from->setDate(period->first);
        controls.to->setDate(period->second);
    });
    for (QDateEdit* e : {p.from, p.to})
        connect(e, &QDateEdit::dateChanged, this, [controls] {
            const QSignalBlocker b(controls.preset);
            controls.preset->setCurrentIndex(0);
        });
}

// Creates the three period controls, stores them in p and names them after prefix, for example
// sheet1Preset, sheet1From and sheet1To. It fills nothing and connects nothing; that is left to
// wirePeriod, which must come after it.
static QWidget* PeriodRow(QWidget* parent, MoneyPeriodControls& p, QBoxLayout* row, const QString& prefix)
{
    row->addWidget(new QLabel(QStringLiteral("时间期限："), parent));
    p.preset = new QComboBox(parent);
    p.preset->setObjectName(prefix + QStringLiteral("Preset"));
    row->addWidget(p.preset);
    row->addWidget(new QLabel(QStringLiteral("时间≥"), parent));
    p.from = new QDateEdit(parent);
    p.from->setObjectName(prefix + QStringLiteral("From"));
    p.from->setCalendarPopup(true);
    p.from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    row->addWidget(p.from);
    row->addWidget(new QLabel(QStringLiteral("时间≤"), parent));
    p.to = new QDateEdit(parent);
    p.to->setObjectName(prefix + QStringLiteral("To"));
    p.to->setCalendarPopup(true);
    p.to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    row->addWidget(p.to);
    return parent;
}

// Builds the controls without reading records. 查看 runs loadRecords, which takes the filters as
// they stand at that moment; a change of typeBox refills the choices of itemBox.
QWidget* AccountBookMainWindow::buildRecordsPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    connect(MoneyButton(QStringLiteral("新增记录"), page, bar), &QPushButton::clicked, this, &AccountBookMainWindow::newRecord);
    QPushButton* edit = MoneyButton(QStringLiteral("编辑"), page, bar);
    edit->setObjectName(QStringLiteral("recordEdit"));
    connect(edit, &QPushButton::clicked, this, &AccountBookMainWindow::editRecord);
    QPushButton* remove = MoneyButton(QStringLiteral("删除"), page, bar);
    remove->setObjectName(QStringLiteral("recordDelete"));
    connect(remove, &QPushButton::clicked, this, &AccountBookMainWindow::deleteRecords);
    connect(MoneyButton(QStringLiteral("设置家庭成员"), page, bar), &QPushButton::clicked, this, &AccountBookMainWindow::editMembers);
    connect(MoneyButton(QStringLiteral("设置账本密码"), page, bar), &QPushButton::clicked, this, &AccountBookMainWindow::setPassword);
    // The help page lives on our web site: offered only while its address is set.
    QPushButton* help = MoneyButton(QStringLiteral("帮助"), page, bar);
    help->setVisible(!WebAddresses::home().isEmpty());
    connect(help, &QPushButton::clicked, this, [] {
        // Trailing slashes are cut so that the joined address has exactly one between the two
        // parts.
        QString home = WebAddresses::home();
        while (home.endsWith(QLatin1Char('/'))) home.chop(1);
        OpenUrl(home + QStringLiteral("/Info/126.html"));
    });
    bar->addStretch(1);
    v->addLayout(bar);

    auto* filter1 = new QHBoxLayout;
    filter1->addWidget(new QLabel(QStringLiteral("收支："), page));
    typeBox = new QComboBox(page);
    typeBox->setObjectName(QStringLiteral("typeBox"));
    // The order matters: the index minus 1 is the type, so blank gives -1 (both), 收入 gives 0 and
    // 支出 gives 1. loadRecords and fillItemFilter both count on it.
    typeBox->addItems({QString(), QStringLiteral("收入"), QStringLiteral("支出")});
    filter1->addWidget(typeBox);
    filter1->addWidget(new QLabel(QStringLiteral("收支项目："), page));
    itemBox = new QComboBox(page);
    itemBox->setObjectName(QStringLiteral("itemBox"));
    itemBox->setMinimumWidth(120);
    filter1->addWidget(itemBox);
    filter1->addWidget(new QLabel(QStringLiteral("家庭成员："), page));
    memberBox = new QComboBox(page);
    memberBox->setObjectName(QStringLiteral("memberBox"));
    memberBox->setMinimumWidth(80);
    filter1->addWidget(memberBox);
    filter1->addWidget(new QLabel(QStringLiteral("备注："), page));
    remarkEdit = new QLineEdit(page);
    remarkEdit->setObjectName(QStringLiteral("remarkEdit"));
    // A filter of the list, used at once.
    TypedFields::markUsedAtOnce(remarkEdit);
    filter1->addWidget(remarkEdit, 1);
    v->addLayout(filter1);
    auto* filter2 = new QHBoxLayout;
    PeriodRow(page, recordsPeriod, filter2, QStringLiteral("records"));
    wirePeriod(recordsPeriod);
    QPushButton* show = MoneyButton(QStringLiteral("查看"), page, filter2);
    show->setObjectName(QStringLiteral("recordsShow"));
    connect(show, &QPushButton::clicked, this, &AccountBookMainWindow::loadRecords);
    filter2->addStretch(1);
    v->addLayout(filter2);
    connect(typeBox, &QComboBox::currentIndexChanged, this, [this] { fillItemFilter(); });

    // Takes the member array by reference and fills it, so one lambda makes the row above the list
    // and the one below it; loadRecords writes the same four texts into both.
    auto totalsRow = [page](QLabel* (&labels)[4], const QString& prefix) {
        auto* row = new QHBoxLayout;
        for (int i = 0; i < 4; ++i) {
            labels[i] = new QLabel(page);
            labels[i]->setObjectName(prefix + QString::number(i));
            row->addWidget(labels[i]);
        }
        row->addStretch(1);
        return row;
    };
    v->addLayout(totalsRow(topTotals, QStringLiteral("topTotal")));
    recordsView = MoneyListView(page, records_, QStringLiteral("recordsView"));
    recordsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With the view's own sorting on, a header click would sort the model behind the handler
    // below, which keeps sortColumn_ and sortOrder_. Turning it off also makes the header
    // unclickable and hides the arrow, so both are switched back on by hand.
    recordsView->setSortingEnabled(false);
    recordsView->header()->setSectionsClickable(true);
    recordsView->header()->setSortIndicatorShown(true);
    // The records come in date order, newest first: the arrow shows that.
    recordsView->header()->setSortIndicator(sortColumn_, sortOrder_);
    const int widths[] = {150, 80, 200, 80, 80, 80};
    for (int i = 0; i < 6; ++i) recordsView->header()->resizeSection(i, widths[i]);
    recordsView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(recordsView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showContextMenu(recordsView, pos); });
    connect(recordsView, &QTreeView::doubleClicked, this, &AccountBookMainWindow::editRecord);
    connect(recordsView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A second click on the same column turns the order round, while a new column takes over
        // the current order. After a load the list is by date, descending: clicking the date
        // column gives ascending, clicking another column first sorts that one descending.
        if (column == sortColumn_) sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        sortColumn_ = column;
        recordsView->header()->setSortIndicator(column, sortOrder_);
        records_->sort(column, sortOrder_);
    });
    // Bound to the list itself: pressing Delete while typing in the remark filter must not delete
    // records.
    auto* del = new QShortcut(QKeySequence::Delete, recordsView, nullptr, nullptr, Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, &AccountBookMainWindow::deleteRecords);
    v->addWidget(recordsView, 1);
    v->addLayout(totalsRow(bottomTotals, QStringLiteral("bottomTotal")));
    return page;
}

QWidget* AccountBookMainWindow::buildItemsPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    connect(MoneyButton(QStringLiteral("新增收支项目"), page, bar), &QPushButton::clicked, this, &AccountBookMainWindow::newItem);
    QPushButton* edit = MoneyButton(QStringLiteral("编辑"), page, bar);
    edit->setObjectName(QStringLiteral("itemEdit"));
    connect(edit, &QPushButton::clicked, this, &AccountBookMainWindow::editItem);
    QPushButton* remove = MoneyButton(QStringLiteral("删除"), page, bar);
    remove->setObjectName(QStringLiteral("itemDelete"));
    connect(remove, &QPushButton::clicked, this, &AccountBookMainWindow::deleteItem);
    // The item buttons act on the tree that had the focus before the click.
    for (QPushButton* b : {edit, remove}) b->setFocusPolicy(Qt::NoFocus);
    for (const bool up : {true, false}) {
        QPushButton* move = MoneyButton(up ? QStringLiteral("上移") : QStringLiteral("下移"), page, bar);
        // moveItem finds its tree by focus alone, so a button that took the focus on a click would
        // leave it with nothing to move.
        move->setFocusPolicy(Qt::NoFocus);
        connect(move, &QPushButton::clicked, this, [this, up] { moveItem(up); });
    }
    bar->addStretch(1);
    v->addLayout(bar);
    auto* trees = new QHBoxLayout;
    for (int t : {0, 1}) {
        auto* col = new QVBoxLayout;
        col->addWidget(new QLabel(t == 0 ? QStringLiteral("收入项目") : QStringLiteral("支出项目"), page));
        QTreeView* tree = MoneyListView(page, itemModels_[t], t == 0 ? QStringLiteral("incomeTree") : QStringLiteral("expenseTree"));
        tree->setRootIsDecorated(true);
        tree->setHeaderHidden(true);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& pos) { showContextMenu(tree, pos); });
        // The double click has already given this tree the focus, which is how editItem knows
        // which of the two is meant.
        connect(tree, &QTreeView::doubleClicked, this, &AccountBookMainWindow::editItem);
        (t == 0 ? incomeTree : expenseTree) = tree;
        col->addWidget(tree, 1);
        trees->addLayout(col, 1);
    }
    v->addLayout(trees, 1);
    return page;
}

// Sheet 0 compares income with expense; sheets 1 and 2 show the composition of type sheet - 1, so
// sheet 2 uses index 1 of the composition arrays. Each sheet holds a stack with its lists at index
// 0 and its chart at index 1, an order that the radio buttons and printSheet rely on.
QWidget* AccountBookMainWindow::buildSheet(int sheet)
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    const QString prefix = QStringLiteral("sheet%1").arg(sheet);
    PeriodRow(page, sheetPeriods[sheet], row, prefix);
    wirePeriod(sheetPeriods[sheet]);
    auto* view = MoneyButton(QStringLiteral("查看"), page, row);
    view->setObjectName(prefix + QStringLiteral("View"));
    // Runs the analysis whether or not the sheet was analysed before; this is how changed dates
    // take effect.
    connect(view, &QPushButton::clicked, this, [this, sheet] {
        if (sheet == 0) runComparison();
        else runComposition(sheet - 1);
    });
    auto* listRadio = new QRadioButton(QStringLiteral("列表"), page);
    listRadio->setObjectName(prefix + QStringLiteral("List"));
    listRadio->setChecked(true);
    auto* chartRadio = new QRadioButton(QStringLiteral("图表"), page);
    chartRadio->setObjectName(prefix + QStringLiteral("Chart"));
    row->addWidget(listRadio);
    row->addWidget(chartRadio);
    auto* print = MoneyButton(QStringLiteral("打印"), page, row);
    print->setObjectName(prefix + QStringLiteral("Print"));
    connect(print, &QPushButton::clicked, this, [this, sheet] { printSheet(sheet); });
    row->addStretch(1);
    v->addLayout(row);
    auto* labels = new QHBoxLayout;
    if (sheet == 0) {
        for (int i = 0; i < 4; ++i) {
            comparisonLabels[i] = new QLabel(page);
            comparisonLabels[i]->setObjectName(QStringLiteral("comparisonLabel%1").arg(i));
            labels->addWidget(comparisonLabels[i]);
        }
    } else {
        for (int i = 0; i < 2; ++i) {
            compositionLabels[sheet - 1][i] = new QLabel(page);
            compositionLabels[sheet - 1][i]->setObjectName(QStringLiteral("compositionLabel%1_%2").arg(sheet - 1).arg(i));
            labels->addWidget(compositionLabels[sheet - 1][i]);
        }
    }
    labels->addStretch(1);
    v->addLayout(labels);
    sheetStacks[sheet] = new QStackedWidget(page);
    QWidget* lists = new QWidget(page);
    auto* h = new QHBoxLayout(lists);
    h->setContentsMargins(0, 0, 0, 0);
    if (sheet == 0) {
        incomeSums = MoneyListView(lists, sumModels_[0], QStringLiteral("incomeSums"));
        expenseSums = MoneyListView(lists, sumModels_[1], QStringLiteral("expenseSums"));
        for (QTreeView* t : {incomeSums, expenseSums}) {
            t->header()->resizeSection(0, 120);
            t->header()->resizeSection(1, 80);
            h->addWidget(t);
        }
        barChart = MoneyCharts::makeBarChart(page);
        sheetStacks[sheet]->addWidget(lists);
        sheetStacks[sheet]->addWidget(barChart);
    } else {
        QTreeView* t = MoneyListView(lists, compositionModels_[sheet - 1],
                                     sheet == 1 ? QStringLiteral("incomeComposition") : QStringLiteral("expenseComposition"));
        t->setRootIsDecorated(true);
        const int widths[] = {150, 80, 200, 80};
        for (int i = 0; i < 4; ++i) t->header()->resizeSection(i, widths[i]);
        compositionViews[sheet - 1] = t;
        h->addWidget(t);
        pieCharts[sheet - 1] = MoneyCharts::makePieChart(page, sheet == 1 ? QStringLiteral("收入组成分析图")
                                                                           : QStringLiteral("支出组成分析图"));
        sheetStacks[sheet]->addWidget(lists);
        sheetStacks[sheet]->addWidget(pieCharts[sheet - 1]);
    }
    v->addWidget(sheetStacks[sheet], 1);
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing 列表 unchecks 图表, and its toggled(false) brings the lists back.
    connect(chartRadio, &QRadioButton::toggled, this, [this, sheet](bool on) { sheetStacks[sheet]->setCurrentIndex(on ? 1 : 0); });
    return page;
}

QWidget* AccountBookMainWindow::buildAnalysisPage()
{
    auto* sheets = new QTabWidget(this);
    analysisSheets_ = sheets;
    sheets->setObjectName(QStringLiteral("analysisSheets"));
    // The tab order is the sheet number: analyseShownSheet passes the current index on as such, so
    // moving a tab would run another sheet's analysis.
    sheets->addTab(buildSheet(0), QStringLiteral("收支对比分析"));
    sheets->addTab(buildSheet(1), QStringLiteral("收入组成分析"));
    sheets->addTab(buildSheet(2), QStringLiteral("支出组成分析"));
    return sheets;
}

// ---------------------------------------------------------------- loaders

void AccountBookMainWindow::loadItemTrees()
{
    MoneyItems items(Db());
    for (int t : {0, 1}) {
        QStandardItemModel* m = itemModels_[t];
        // Rows are removed and rebuilt, so the selection, the current item and what was collapsed
        // are lost; the trees are expanded again below.
        m->removeRows(0, m->rowCount());
        // Two levels are built, top items and their direct children.
        for (const MoneyItemRow& top : items.tree(t)) {
            auto* node = new QStandardItem(top.itemName);
            node->setToolTip(top.itemName);
            node->setData(top.id, kItemIdRole);
            for (const MoneyItemRow& sub : top.children) {
                auto* child = new QStandardItem(sub.itemName);
                child->setToolTip(sub.itemName);
                child->setData(sub.id, kItemIdRole);
                node->appendRow(child);
            }
            m->appendRow(node);
        }
    }
    incomeTree->expandAll();
    expenseTree->expandAll();
    // Blocked so that the refill runs once, by the call below. That call is needed in any case:
    // when the index is 0 already no signal would come, though the item names may have changed.
    const QSignalBlocker b(typeBox);
    typeBox->setCurrentIndex(0);
    fillItemFilter();
}

// Offers the item names that fit the chosen type. Blank (type -1) lists an empty entry, then
// income and expense names, and selects the empty one; 收入 (type 0) lists income names alone, 支出
// (type 1) expense names alone, both with nothing selected.
void AccountBookMainWindow::fillItemFilter()
{
    itemBox->clear();
    MoneyItems items(Db());
    const int type = typeBox->currentIndex() - 1;
    if (type < 0) itemBox->addItem(QString());
    if (type != 1) itemBox->addItems(items.names(0));
    if (type != 0) itemBox->addItems(items.names(1));
    // Adding names to an empty box selects the first one; -1 undoes that. currentText() is then
    // empty, so loadRecords filters by no item until the user picks one.
    itemBox->setCurrentIndex(type < 0 ? 0 : -1);
}

void AccountBookMainWindow::loadMemberFilter()
{
    // Refilling drops the member chosen before: the blank entry, added first, becomes current.
    memberBox->clear();
    memberBox->addItem(QString());
    memberBox->addItems(MoneyBook(Db()).memberNames());
}

void AccountBookMainWindow::loadRecords()
{
    // Replaces the list by what the controls ask for now. The totals are summed from the rows
    // read, so they cover the filtered records and not the whole book.
    MoneyFilter f;
    f.from = recordsPeriod.from->date();
    f.to = recordsPeriod.to->date();
    f.type = typeBox->currentIndex() - 1;
    f.item = itemBox->currentText();
    f.member = memberBox->currentText();
    f.remark = remarkEdit->text();
    records_->setRows(MoneyBook(Db()).records(f));
    // Read in date order, newest first; the header's arrow and the next
    // header click start from that order.
    sortColumn_ = MoneyBook::DateCol;
    sortOrder_ = Qt::DescendingOrder;
    recordsView->header()->setSortIndicator(sortColumn_, sortOrder_);
    fitAmountColumns();
    const auto [in, out] = MoneyBook::sums(records_->rows());
    // asprintf reads its format as UTF-8, so these Chinese literals must be compiled as UTF-8. The
    // balance is income minus expense: 500 in and 120.5 out show 379.50.
    const QString texts[4] = {MoneyBook::periodText(f.from, f.to), QString::asprintf("收入：%.2f￥", in),
                              QString::asprintf("支出：%.2f￥", out), QString::asprintf("结余：%.2f￥", in - out)};
    for (int i = 0; i < 4; ++i) {
        topTotals[i]->setText(texts[i]);
        bottomTotals[i]->setText(texts[i]);
    }
}

// The argument is not used: the whole list is read again, since a changed record may now fall
// outside the filter or belong elsewhere in the date order. A sort chosen by header click is lost
// with it.
void AccountBookMainWindow::refreshRecords(qint64) { loadRecords(); }

// Widens the two amount columns until their largest amount fits and leaves them alone when it
// already does, so a width the user has enlarged stays. The largest value is taken as the widest
// text, which spares measuring thousands of cells.
void AccountBookMainWindow::fitAmountColumns()
{
    double widest[2] = {0, 0};
    for (const MoneyRow& r : records_->rows()) {
        widest[0] = qMax(widest[0], r.income);
        widest[1] = qMax(widest[1], r.expense);
    }
    const QFontMetrics fm(recordsView->font());
    // Room on both sides of the text plus 8 pixels: a style margin of 2 gives 2 * (2 + 1) + 8 =
    // 14. A text 90 wide then needs 104 and widens a column of 80, while one 60 wide needs 74 and
    // changes nothing.
    const int margins = 2 * (recordsView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, recordsView) + 1) + 8;
    QHeaderView* header = recordsView->header();
    const int columns[2] = {MoneyBook::IncomeCol, MoneyBook::ExpenseCol};
    for (int i = 0; i < 2; ++i) {
        const int need = fm.horizontalAdvance(MoneyBook::amountCell(widest[i])) + margins;
        if (need > header->sectionSize(columns[i])) header->resizeSection(columns[i], need);
    }
}

QVector<MoneyRow> AccountBookMainWindow::shownRows() const { return records_->rows(); }

void AccountBookMainWindow::analyseShownSheet()
{
    // Both tab widgets report here, so a change of sheet counts only while the analysis page is in
    // front.
    if (pages->currentWidget() != analysisPage_) return;
    const int sheet = analysisSheets_->currentIndex();
    // analysed_ is set by the runs themselves. A composition cancelled before its first result
    // leaves it false and is tried again the next time its sheet is shown.
    if (sheet < 0 || sheet > 2 || analysed_[sheet]) return;
    if (sheet == 0) runComparison();
    else runComposition(sheet - 1);
}

void AccountBookMainWindow::runComparison()
{
    analysed_[0] = true;
    const QDate from = sheetPeriods[0].from->date(), to = sheetPeriods[0].to->date();
    // Kept as a member because printSheet previews this result; dates changed afterwards do not
    // reach the preview until the analysis runs again.
    comparison_ = MoneyAnalysis(Db()).comparison(from, to);
    for (int t : {0, 1}) {
        QStandardItemModel* m = sumModels_[t];
        // Removing the rows keeps the header texts set in the constructor, which clear() would
        // drop.
        m->removeRows(0, m->rowCount());
        const QVector<MoneySumRow>& rows = t == 0 ? comparison_.income : comparison_.expense;
        for (int i = 0; i < rows.size(); ++i)
            m->appendRow({SheetCell(rows[i].itemName + QStringLiteral("合计"), i), SheetCell(QString::number(rows[i].count), i),
                          SheetCell(MoneyBook::money(rows[i].amount), i, t == 0 ? QColor(Qt::darkGreen) : QColor(Qt::red))});
    }
    comparisonLabels[0]->setText(MoneyBook::periodText(from, to));
    comparisonLabels[1]->setText(QString::asprintf("收入：%.2f￥", comparison_.incomeTotal));
    comparisonLabels[2]->setText(QString::asprintf("支出：%.2f￥", comparison_.expenseTotal));
    comparisonLabels[3]->setText(QString::asprintf("结余：%.2f￥", comparison_.incomeTotal - comparison_.expenseTotal));
    // Filled even while the lists are in front, so switching to 图表 needs no new analysis.
    MoneyCharts::setBars(barChart, comparison_.incomeTotal, comparison_.expenseTotal);
}

void AccountBookMainWindow::runComposition(int type)
{
    // Sheet 0 is the comparison, hence the shift by one: type 0 takes its period from sheet 1,
    // type 1 from sheet 2.
    const MoneyPeriodControls& p = sheetPeriods[type + 1];
    const QDate from = p.from->date(), to = p.to->date();
    const MoneyAnalysis analysis(Db());
    // Its records are counted first: a long analysis shows its progress,
    // with 取消, from its start. A cancelled one leaves the sheet as it was.
    const int records = analysis.compositionCount(type, from, to);
    std::optional<MoneyComposition> read;
    {
        LongWork work(this, QStringLiteral("正在分析..."), records, true);
        work.showNowIfLong(records);
        // Read into a local, with step's answer handed back at each report of progress. The kept
        // composition, the model and analysed_ are untouched until a full result is there, so
        // returning on an empty one needs no undoing.
        read = analysis.composition(type, from, to, [&work](int done) { return work.step(done); });
        if (!read) return;
        // Shown from here on: no more stopping.
        work.setCancellable(false);
        work.setLabel(QStringLiteral("正在显示..."));
        work.step(records);
        analysed_[type + 1] = true;
        MoneyComposition& c = compositions_[type];
        // Moved into the member before anything is shown: model, labels and chart are filled from
        // the copy that printSheet uses later.
        c = std::move(*read);
        compositionModels_[type]->setComposition(c);
        compositionViews[type]->expandAll();
        compositionLabels[type][0]->setText((type == 0 ? QStringLiteral("总收入：") : QStringLiteral("总支出：")) + MoneyBook::money(c.total));
        compositionLabels[type][1]->setText(MoneyBook::periodText(from, to));
        MoneyCharts::setSlices(pieCharts[type], c.items);
    }
}

// ---------------------------------------------------------------- events

void AccountBookMainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window;
    // they keep the filters and the list. Calling show() on a window already visible sends no
    // event, so that does not reload either.
    if (event->spontaneous()) return;
    // Comes before loadRecords, which reads memberBox: the refill leaves it blank, so the first
    // list is not narrowed to one member.
    loadMemberFilter();
    loadRecords();
}

void AccountBookMainWindow::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }

void AccountBookMainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the single column 25 pixels narrower than its tree but at least 50: a tree 300 wide
    // gets 275, one 60 wide gets 50 and not 35. The null test covers a resize that comes before
    // buildItemsPage has made the trees.
    for (QTreeView* t : {incomeTree, expenseTree})
        if (t) t->header()->resizeSection(0, qMax(50, t->width() - 25));
}

// ---------------------------------------------------------------- records

QVector<qint64> AccountBookMainWindow::selectedRecordIds() const
{
    QVector<qint64> ids;
    // One index per selected row, in no promised order. The rows are turned into record ids at
    // once, because row numbers stop being right as soon as the list is sorted or read again.
    const QModelIndexList rows = recordsView->selectionModel()->selectedRows();
    for (const QModelIndex& i : rows)
        if (const MoneyRow* r = records_->rowAt(i.row())) ids.append(r->id);
    return ids;
}

// The editors run on the heap: one open when the account closes goes with
// this window (its run then ends), never from under a stack frame.
void AccountBookMainWindow::newRecord()
{
    QPointer<BookRecordDialog> editor = new BookRecordDialog(this);
    editor->exec();
    // If the window went while exec ran, the editor went with it and this deletes null. For the
    // same reason nothing after exec may touch a member of this window.
    delete editor.data();
}

void AccountBookMainWindow::editRecord()
{
    // Without a current row this asks for row -1, and the test below counts on a null answer for
    // it.
    const MoneyRow* r = records_->rowAt(recordsView->currentIndex().row());
    if (!r) return;
    QPointer<BookRecordDialog> editor = new BookRecordDialog(this);
    // The id is taken before exec; r points at a row of the model and must not be used afterwards,
    // as the list may be read again while the editor is open.
    editor->loadRecord(r->id);
    editor->exec();
    delete editor.data();
}

void AccountBookMainWindow::deleteRecords()
{
    // Collected before the question, so what is deleted is what was selected when the user asked
    // for it.
    const QVector<qint64> ids = selectedRecordIds();
    if (ids.isEmpty()) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择项吗？"))) return;
    // One transaction and one batch of notices, under a progress with 取消
    // for many.
    MoneyBook book(Db());
    // Each step removes one id. book and ids are captured by reference, which holds because the
    // result is awaited here, before either goes out of scope.
    const SelectionWorkResult done = RunOverSelection(this, DeletingText(), int(ids.size()),
                                                      [&book, &ids](int i) { return book.remove({ids[i]}); });
    if (done == SelectionWorkResult::Cancelled) return;
    if (done != SelectionWorkResult::Done) {
        MsgBox::warn(this, QStringLiteral("删除失败，记录未被删除！"));
        // After a failure the list is read again, so it shows what the database really holds.
        loadRecords();
        return;
    }
    // Takes out just the deleted rows, without the return to date order that loadRecords would
    // bring.
    records_->removeIds(ids);
}

// ---------------------------------------------------------------- items

QTreeView* AccountBookMainWindow::focusedItemTree() const
{
    // Null when neither tree has the focus; editItem and deleteItem then fall back on the tree the
    // menu was last opened on, while moveItem does nothing.
    if (incomeTree->hasFocus()) return incomeTree;
    if (expenseTree->hasFocus()) return expenseTree;
    return nullptr;
}

void AccountBookMainWindow::newItem()
{
    QPointer<BookItemDialog> editor = new BookItemDialog(this);
    editor->exec();
    delete editor.data();
}

void AccountBookMainWindow::editItem()
{
    QTreeView* tree = focusedItemTree();
    // menuTarget_ keeps its value after the menu closes, so it serves only when no tree has the
    // focus. The cast holds because the comparison has just shown it to be one of the two trees.
    if (!tree && (menuTarget_ == incomeTree || menuTarget_ == expenseTree)) tree = static_cast<QTreeView*>(menuTarget_);
    if (!tree || !tree->currentIndex().isValid()) return;
    QPointer<BookItemDialog> editor = new BookItemDialog(this);
    editor->loadItem(tree->currentIndex().data(kItemIdRole).toLongLong());
    editor->exec();
    delete editor.data();
}

void AccountBookMainWindow::deleteItem()
{
    QTreeView* tree = focusedItemTree();
    if (!tree && (menuTarget_ == incomeTree || menuTarget_ == expenseTree)) tree = static_cast<QTreeView*>(menuTarget_);
    if (!tree || !tree->currentIndex().isValid()) return;
    // Acts on the current item, however many are selected. The id is read before the question, so
    // a change of the current item meanwhile cannot alter what is deleted.
    const qint64 id = tree->currentIndex().data(kItemIdRole).toLongLong();
    if (!MsgBox::ask(this, QStringLiteral("确定删除选择项以及子项吗？"))) return;
    if (!MoneyItems(Db()).remove(id)) MsgBox::warn(this, QStringLiteral("删除失败，项目未被删除！"));
    loadItemTrees();
}

// Swaps the current item with its neighbour under the same parent; an item cannot leave its parent
// this way. Moving row 2 up gives other = 1: the item is written at position 1 and its neighbour
// at 2. Row 0 up gives -1 and the last row down gives rowCount(), and both end without a change.
void AccountBookMainWindow::moveItem(bool up)
{
    QTreeView* tree = focusedItemTree();
    if (!tree) return;
    const QModelIndex cur = tree->currentIndex().siblingAtColumn(0);
    if (!cur.isValid()) return;
    const int row = cur.row();
    const int other = up ? row - 1 : row + 1;
    auto* model = static_cast<QStandardItemModel*>(tree->model());
    // A top item has no valid parent index; its siblings hang under the model's invisible root.
    QStandardItem* parent = cur.parent().isValid() ? model->itemFromIndex(cur.parent()) : model->invisibleRootItem();
    if (other < 0 || other >= parent->rowCount()) return;
    const qint64 id = parent->child(row)->data(kItemIdRole).toLongLong();
    const qint64 otherId = parent->child(other)->data(kItemIdRole).toLongLong();
    // The database comes first: if the write fails, the tree still shows the old order and nothing
    // has to be moved back.
    if (!MoneyItems(Db()).writePositions(id, other, otherId, row)) {
        MsgBox::warn(this, QStringLiteral("移动失败，项目顺序未改变！"));
        return;
    }
    // Asked before takeRow, which makes cur invalid and loses the expanded state.
    const bool expanded = tree->isExpanded(cur);
    // The taken items belong to this function until insertRow hands them back to the model, so no
    // return may come between the two. Inserting at other is right both ways: going down, taking
    // the row has already moved the neighbour up by one.
    QList<QStandardItem*> taken = parent->takeRow(row);
    parent->insertRow(other, taken);
    // A new index is needed because the item now sits in another row.
    const QModelIndex moved = model->indexFromItem(taken.first());
    tree->setExpanded(moved, expanded || taken.first()->hasChildren());
    tree->setCurrentIndex(moved);
}

// ---------------------------------------------------------------- dialogs

void AccountBookMainWindow::editMembers()
{
    FamilyMembersDialog::run(this);
    // Names may have been added or changed, so the filter is refilled; this also clears the member
    // chosen in it, while the list stays as it was.
    loadMemberFilter();
}

void AccountBookMainWindow::setPassword()
{
    Database& db = Db();
    // A book that has a password asks for it before the dialog that sets one opens; without one
    // the dialog opens straight away.
    if (BookPasswordIsSet(db)) {
        QString entry;
        if (!PasswordPromptDialog::ask(this, QStringLiteral("当前打开账户:") + FileNameOf(Account().currentDbFile), entry, QString(),
                               QStringLiteral("请输入墨舟记帐本密码:")))
            return;
        if (!VerifyBookPassword(db, entry)) {
            MsgBox::warn(this, QStringLiteral("密码错误,不能取消保护!"));
            return;
        }
    }
    BookPasswordDialog dialog(this);
    dialog.exec();
}

void AccountBookMainWindow::importFile()
{
    BookCsvImportWizard wizard(this);
    wizard.exec();
}

void AccountBookMainWindow::exportRows(int which)
{
    // which is 0 for the rows shown, 1 for the selected ones and 2 for the whole book, the last
    // without regard to the filters.
    if (which == 2) {
        // Every record, read in steps while the file is made.
        MoneyCsv::runAll(this, Db());
        return;
    }
    QVector<MoneyRow> rows;
    if (which == 0) rows = records_->rows();
    else {
        QModelIndexList sel = recordsView->selectionModel()->selectedRows();
        // The selection may come in the order of the clicks; sorting by row writes the records in
        // the order the list shows them.
        std::sort(sel.begin(), sel.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        for (const QModelIndex& i : sel)
            if (const MoneyRow* r = records_->rowAt(i.row())) rows.append(*r);
    }
    MoneyCsv::run(this, rows);
}

void AccountBookMainWindow::printRecords() { MoneyReports::previewRecords(this, records_->rows()); }

void AccountBookMainWindow::printSheet(int sheet)
{
    // Prints what is in front: index 1 of the stack is the chart, index 0 the lists. The lists are
    // previewed from the result of the last run, not from the dates now in the controls.
    if (sheetStacks[sheet]->currentIndex() == 1) {
        MoneyReports::printChart(sheet == 0 ? barChart : pieCharts[sheet - 1], this);
        return;
    }
    if (sheet == 0) MoneyReports::previewComparison(this, comparison_);
    else MoneyReports::previewComposition(this, compositions_[sheet - 1]);
}

void AccountBookMainWindow::showContextMenu(QWidget* on, const QPoint& pos)
{
    // Set before exec, since the menu's actions read it to tell records from items.
    menuTarget_ = on;
    auto* view = static_cast<QAbstractItemView*>(on);
    // In the trees the item under the mouse becomes current and the tree takes the focus, so 编辑
    // and 删除 act on what was clicked; a click on empty space keeps the current item. The record
    // list is left alone here.
    if (on != recordsView) {
        const QModelIndex at = view->indexAt(pos);
        if (at.isValid()) view->setCurrentIndex(at);
        view->setFocus();
    }
    // For a scrolling view the position comes in viewport coordinates, so it is the viewport that
    // must map it to the screen; the view itself would be off by its header.
    contextMenu->exec(view->viewport()->mapToGlobal(pos));
}
