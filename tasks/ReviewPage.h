#pragma once
// The review and search page of the task module ("回顾&&搜索"): finds tasks
// by a time column, a date range and a keyword, shows them in the review
// list and regroups them by one attribute as a list, a pie chart or a bar
// chart. The page keeps its last search until the next one.
#include "tasks/ReviewListModel.h"
#include "tasks/ReviewSearch.h"
#include "core/TaskCharts.h"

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
    void taskRefreshed(const TTask& task);
    void taskRemoved(int id);

    // The rows to print, each with its level.
    QVector<TTask> printRows() const;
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

    const QVector<TTask>& keptRecords() const { return kept_; }

    QLineEdit* keywordEdit() const { return Edit11_; }
    QComboBox* fieldBox() const { return ComboBox2_; }
    QComboBox* timeFieldBox() const { return ComboBox4_; }
    QComboBox* presetBox() const { return ComboBox5_; }
    CheckedDateEdit* fromPicker() const { return DateTimePicker1_; }
    CheckedDateEdit* toPicker() const { return DateTimePicker2_; }
    QPushButton* searchButton() const { return Button2_; }
    QToolButton* filterButton() const { return filterButton_; }
    QToolButton* groupButton() const { return groupButton_; }
    QMenu* filterMenu() const { return filterMenu_; }
    QMenu* groupMenu() const { return groupMenu_; }
    QRadioButton* viewButton(int mode) const;
    QTreeView* list() const { return VirtualStringTree2_; }
    ReviewListModel* model() const { return model_; }
    TaskCharts* charts() const { return charts_; }

private:
    void buildUi();
    void syncHidden();
    void sortByColumn(int column);
    TaskCharts::Which visibleChart() const;

    QLineEdit* Edit11_ = nullptr;
    QComboBox* ComboBox2_ = nullptr;
    QComboBox* ComboBox4_ = nullptr;
    QComboBox* ComboBox5_ = nullptr;
    CheckedDateEdit* DateTimePicker1_ = nullptr;
    CheckedDateEdit* DateTimePicker2_ = nullptr;
    QPushButton* Button2_ = nullptr;
    QToolButton* filterButton_ = nullptr;   // SpTBXSubmenuItem1
    QToolButton* groupButton_ = nullptr;    // SpTBXSubmenuItem2
    QMenu* filterMenu_ = nullptr;
    QMenu* groupMenu_ = nullptr;
    QActionGroup* filterGroup_ = nullptr;
    QRadioButton* RadioButton1_ = nullptr;  // 列表
    QRadioButton* RadioButton2_ = nullptr;  // 饼形图
    QRadioButton* RadioButton3_ = nullptr;  // 条形图
    QStackedWidget* views_ = nullptr;
    QTreeView* VirtualStringTree2_ = nullptr;
    ReviewListModel* model_ = nullptr;
    TaskCharts* charts_ = nullptr;

    QVector<TTask> kept_;                   // the kept result records, in search order
    int filter_ = ReviewListModel::ShowCompleted;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QVector<int> columnWidths_;
    SubjectColumnFit* subjectFit_ = nullptr;
};
