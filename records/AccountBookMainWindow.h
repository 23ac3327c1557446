#pragma once
// The account book window "墨舟记帐本": the records with their filter and
// totals, the two item trees, and the analyses with lists and charts. At
// most one exists; closing frees it.
#include "records/MoneyAnalysis.h"
#include "records/MoneyRows.h"

#include <QDate>
#include <QWidget>

class MoneyCompositionModel;
class MoneyRecordModel;
class QAbstractButton;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class QTreeView;

// A preset list and its two date pickers.
struct MoneyPeriodControls {
    QComboBox* preset = nullptr;
    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
};

class AccountBookMainWindow : public QWidget {
    Q_OBJECT
public:
    // The one window, or null while it is closed.
    static AccountBookMainWindow* instance();
    // The one window, made when missing.
    static AccountBookMainWindow* create();
    ~AccountBookMainWindow() override;

    void loadItemTrees();
    void loadMemberFilter();
    void loadRecords();
    void refreshRecords(qint64 id);
    // The records list's rows as shown.
    QVector<MoneyRow> shownRows() const;
    // The comparison and the two compositions for their sheets' periods. A
    // sheet runs its analysis when it is first shown (or 查看 is clicked).
    void runComparison();
    void runComposition(int type);

    // Commands of the buttons and menus.
    void newRecord();
    void editRecord();
    void deleteRecords();
    void newItem();
    void editItem();
    void deleteItem();
    void moveItem(bool up);
    void editMembers();
    void setPassword();
    void exportRows(int which); // 0 the window's rows, 1 the selected rows, 2 every record
    void printRecords();
    void printSheet(int sheet);
    void importFile();

    QTabWidget* pages = nullptr;
    QTreeView* recordsView = nullptr;
    QTreeView* incomeTree = nullptr;
    QTreeView* expenseTree = nullptr;
    QComboBox* typeBox = nullptr;
    QComboBox* itemBox = nullptr;
    QComboBox* memberBox = nullptr;
    QLineEdit* remarkEdit = nullptr;
    MoneyPeriodControls recordsPeriod;
    MoneyPeriodControls sheetPeriods[3];
    QLabel* topTotals[4] = {};
    QLabel* bottomTotals[4] = {};
    QTreeView* incomeSums = nullptr;
    QTreeView* expenseSums = nullptr;
    QTreeView* compositionViews[2] = {};
    QLabel* comparisonLabels[4] = {};
    QLabel* compositionLabels[2][2] = {};
    QStackedWidget* sheetStacks[3] = {};
    QChartView* barChart = nullptr;
    QChartView* pieCharts[2] = {};
    QMenu* contextMenu = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The amount columns of the records list widen to their widest text.
    void fitAmountColumns();
    explicit AccountBookMainWindow(QWidget* parent = nullptr);
    QWidget* buildRecordsPage();
    QWidget* buildItemsPage();
    QWidget* buildAnalysisPage();
    QWidget* buildSheet(int sheet);
    void wirePeriod(MoneyPeriodControls& p);
    void fillItemFilter();
    QTreeView* focusedItemTree() const;
    // Runs the analysis of the sheet on screen when it has not run yet.
    void analyseShownSheet();
    QWidget* analysisPage_ = nullptr;
    QTabWidget* analysisSheets_ = nullptr;
    bool analysed_[3] = {};
    QVector<qint64> selectedRecordIds() const;
    void showContextMenu(QWidget* on, const QPoint& pos);
    QWidget* menuTarget_ = nullptr;

    MoneyRecordModel* records_ = nullptr;
    QStandardItemModel* itemModels_[2] = {};
    QStandardItemModel* sumModels_[2] = {};
    MoneyCompositionModel* compositionModels_[2] = {};
    MoneyComparison comparison_;
    MoneyComposition compositions_[2];
    int sortColumn_ = 1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
