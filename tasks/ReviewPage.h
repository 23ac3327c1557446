#pragma once
// The review and search page of the task module ("回顾&&搜索"): finds tasks
// by a time column, a date range and a keyword, shows them in the review
// list and regroups them by one attribute as a list, a pie chart or a bar
// chart. The page keeps its last search until the next one.
#include "tasks/ReviewListModel.h"
#include "tasks/ReviewSearch.h"
#include "core/ReviewCharts.h"

#include <QWidget>

class CheckedDateEdit;
class QActionGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class SubjectColumnFit;

class ReviewPage : public QWidget {
    Q_OBJECT
public:
    enum ViewMode { ListView = 0, PieView, BarView };

    explicit ReviewPage(QWidget* parent = nullptr);

    // 搜索: runs the search and shows the found tasks flat, all of them.
    void search();
    // A choice of 预置时间段 (0 the blank one, 1..12 the periods).
    void choosePreset(int choice);
    // An item of 分组查看 (ReviewGrouping::Kind).
    void groupBy(int kind);
    // An item of the completed filter (ReviewListModel::Filter).
    void setCompletedFilter(int filter);
    // The view radio buttons.
    void setViewMode(int mode);
    int viewMode() const;
    // Applies the completed filter, shows the chosen view, rebuilds the charts.
    void refreshView();
    // Every change of the module's page unchecks both date pickers.
    void uncheckPickers();

    // Changes the module pushes into the list's rows.
    void taskRefreshed(const TaskRow& task);
    void taskRemoved(int id);

    // The rows to print, each with its level.
    QVector<TaskRow> printRows() const;
    // The task of the focused row; 0 for none or a group header.
    int focusedTaskId() const;
    // Ids of the top-level rows (group headers negative), for the CSV export.
    QVector<int> rootIds() const;

    // 另存为... and 导出当前窗口数据 of the list.
    void saveListAs();
    void exportCurrentData();
    // 复制 and 另存为图片 of the charts.
    void copyChart();
    void saveChartAsPicture();

    void applyLook(const TaskListLook& look);
    // Column layout of the list ([TASK] taskcolpos3, taskcolwidth3, taskcolvisible3).
    void readLayout();
    void saveLayout();

    const QVector<TaskRow>& keptRecords() const { return kept_; }

    QLineEdit* keywordEdit() const { return keywordEdit_; }
    QComboBox* fieldBox() const { return fieldBox_; }
    QComboBox* timeFieldBox() const { return timeFieldBox_; }
    QComboBox* presetBox() const { return presetBox_; }
    CheckedDateEdit* fromPicker() const { return fromEdit_; }
    CheckedDateEdit* toPicker() const { return toEdit_; }
    QPushButton* searchButton() const { return searchButton_; }
    QToolButton* filterButton() const { return filterButton_; }
    QToolButton* groupButton() const { return groupButton_; }
    QMenu* filterMenu() const { return filterMenu_; }
    QMenu* groupMenu() const { return groupMenu_; }
    QRadioButton* viewButton(int mode) const;
    QTreeView* list() const { return taskList_; }
    ReviewListModel* model() const { return model_; }
    ReviewCharts* charts() const { return charts_; }

private:
    void buildUi();
    // afterReset: the model was just reset, so the view hides no row yet
    // and only the rows to hide are told.
    void syncHidden(bool afterReset = false);
    void sortByColumn(int column);
    ReviewCharts::Which visibleChart() const;

    QLineEdit* keywordEdit_ = nullptr;
    QComboBox* fieldBox_ = nullptr;
    QComboBox* timeFieldBox_ = nullptr;
    QComboBox* presetBox_ = nullptr;
    CheckedDateEdit* fromEdit_ = nullptr;
    CheckedDateEdit* toEdit_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QToolButton* filterButton_ = nullptr;   // SpTBXSubmenuItem1
    QToolButton* groupButton_ = nullptr;    // SpTBXSubmenuItem2
    QMenu* filterMenu_ = nullptr;
    QMenu* groupMenu_ = nullptr;
    QActionGroup* filterGroup_ = nullptr;
    QRadioButton* listRadio_ = nullptr;     // 列表
    QRadioButton* pieRadio_ = nullptr;      // 饼形图
    QRadioButton* barRadio_ = nullptr;      // 条形图
    QStackedWidget* views_ = nullptr;
    QTreeView* taskList_ = nullptr;
    ReviewListModel* model_ = nullptr;
    ReviewCharts* charts_ = nullptr;

    QVector<TaskRow> kept_;                 // the kept result records, in search order
    int filter_ = ReviewListModel::ShowCompleted;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QVector<int> columnWidths_;
    SubjectColumnFit* subjectFit_ = nullptr;
};
