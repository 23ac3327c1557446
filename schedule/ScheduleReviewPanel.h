#pragma once
// The review and search panel of the schedule view (回顾&&搜索): the search
// bar, the completion filter, the grouping menu and the choice of list, pie
// or bar chart, the result table, and below it the details of the focused
// row in four tabs (行动备注, 总结, 附件, 关联人).
#include "schedule/ScheduleReviewModel.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class AttachmentList;
class CheckedDateEdit;
class QActionGroup;
class QComboBox;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class QToolButton;
class QTreeView;
class ReviewCharts;
class PlannerImageList;
class LinkTextEdit;

class ScheduleReviewPanel : public QWidget {
    Q_OBJECT
public:
    enum Filter { ShowDone = 0, HideDone, OnlyDone };
    enum Display { ListDisplay = 0, PieDisplay, BarDisplay };

    ScheduleReviewPanel(PlannerImageList* images, QWidget* parent = nullptr);

    // Opening the table view: keyword and field cleared, the current month
    // searched by the chosen date column whatever the tick boxes show.
    void openView(const QDate& today);
    // 搜索.
    void search();
    // A choice of 预置时间段 (0 the blank item, 1..12 the periods).
    void choosePreset(int choice);
    // An item of 分组查看 (ScheduleReviewStore::GroupKind).
    void groupBy(int kind);
    // An item of the completion filter.
    void setFilter(int filter);
    void setDisplay(int display);
    // The rows in tree order (headings and rows; hidden ones too).
    QVector<ScheduleEntry> allRows() const;
    // The visible rows in tree order with their level (0 top, 1 under a
    // heading) in Level: the list report's rows.
    QVector<ScheduleEntry> printRows() const;
    // The selected rows that are not headings, in selection order.
    QVector<ScheduleEntry> selectedRows() const;
    // The focused row (Id 0 when none).
    ScheduleEntry focusedRow() const;
    int foundCount() const { return int(found_.size()); }
    void selectAll();
    // After a command changed rows: change returns true for each row it
    // changed; the table is rebuilt in its grouping.
    void changeRows(const std::function<bool(ScheduleEntry&)>& change);
    // Rows whose occurrence is gone leave the table.
    void removeRows(const QSet<qint64>& occurrenceIds);

    // 导出当前窗口数据, 导出当前选择日程.
    void exportAll();
    void exportSelected();
    // Opens the focused row in the schedule item editor (the series
    // question for an occurrence of a series).
    void openFocused();

    // Details: what is shown, saving remark and summary, the contacts.
    void showDetails(const QModelIndex& index);
    void saveNotes();
    void addContacts();
    void removeSelectedContacts();
    QString currentDetailId() const { return currentDetailId_; }

    // [TASK] ListGridValue: column positions and widths.
    void applyGridValue(const QString& value);
    QString gridValue() const;

    QLineEdit* keywordEdit() const { return keywordEdit_; }
    QComboBox* fieldBox() const { return fieldBox_; }
    QComboBox* timeFieldBox() const { return timeFieldBox_; }
    QComboBox* presetBox() const { return presetBox_; }
    CheckedDateEdit* fromPicker() const { return fromEdit_; }
    CheckedDateEdit* toPicker() const { return toEdit_; }
    QPushButton* searchButton() const { return searchButton_; }
    QMenu* filterMenu() const { return filterMenu_; }
    QMenu* groupMenu() const { return groupMenu_; }
    QToolButton* filterButton() const { return filterButton_; }
    QToolButton* groupButton() const { return groupButton_; }
    QRadioButton* displayButton(int display) const;
    QTreeView* table() const { return tableVirtualStringTree; }
    ScheduleReviewModel* model() const { return model_; }
    ReviewCharts* charts() const { return charts_; }
    QTabWidget* detailTabs() const { return detailTabs_; }
    LinkTextEdit* remarkEdit() const { return notesEdit_; }
    LinkTextEdit* summaryEdit() const { return summaryEdit_; }
    AttachmentList* attachments() const { return fileListView; }
    QListView* contactList() const { return contactList_; }
    QMenu* contactMenu() const { return contactMenu_; }

Q_SIGNALS:
    // The table's context menu is asked for at a global position.
    void tableMenuRequested(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void rebuild();
    // A search's rows shown flat, the details emptied.
    void showFound(const ScheduleReviewCriteria& c);
    // Reads the search's rows into found_ while the window paints, under
    // progress with 取消 (from the start when the account holds many
    // occurrences); false when stopped, found_ then as it was.
    bool readFound(const ScheduleReviewCriteria& c);
    // Records changed elsewhere: the last search runs again, the grouping
    // and the focused row kept.
    void refreshFound();
    void applyFilter();
    void rebuildCharts();
    void clearDetails();
    void showContacts();
    void updateTabCaptions(bool contactsAdded);
    bool writeCsv(const QVector<ScheduleEntry>& rows);

    PlannerImageList* images_ = nullptr;
    QLineEdit* keywordEdit_ = nullptr;
    QComboBox* fieldBox_ = nullptr;
    QComboBox* timeFieldBox_ = nullptr;
    QComboBox* presetBox_ = nullptr;
    CheckedDateEdit* fromEdit_ = nullptr;
    CheckedDateEdit* toEdit_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QMenu* filterMenu_ = nullptr;
    QMenu* groupMenu_ = nullptr;
    QActionGroup* filterGroup_ = nullptr;
    QToolButton* filterButton_ = nullptr;
    QToolButton* groupButton_ = nullptr;
    QRadioButton* listRadio_ = nullptr; // 列表
    QRadioButton* pieRadio_ = nullptr;  // 饼形图
    QRadioButton* barRadio_ = nullptr;  // 条形图
    QStackedWidget* notebook_ = nullptr;
    QTreeView* tableVirtualStringTree = nullptr;
    ScheduleReviewModel* model_ = nullptr;
    ReviewCharts* charts_ = nullptr;
    QTabWidget* detailTabs_ = nullptr;
    LinkTextEdit* notesEdit_ = nullptr;
    LinkTextEdit* summaryEdit_ = nullptr;
    AttachmentList* fileListView = nullptr;
    QListView* contactList_ = nullptr;
    QStandardItemModel* contacts_ = nullptr;
    QMenu* contactMenu_ = nullptr;

    QVector<ScheduleEntry> found_; // the hidden list: the last search's rows
    int filter_ = ShowDone;
    int groupKind_ = -1;        // the grouping shown; -1 flat
    std::optional<ScheduleReviewCriteria> lastCriteria_;
    bool ownWrite_ = false;     // notices of the panel's own writes are not applied again
    bool refreshPending_ = false;
    QString currentDetailId_;    // the occurrence whose details are shown
    qint64 detailSeries_ = 0;
    QString detailTitle_;
    bool notesDirty_ = false;
    bool loadingDetails_ = false;
};
