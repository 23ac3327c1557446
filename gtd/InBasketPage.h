#pragma once
// The in-basket page "工作篮": every captured item under its date header,
// filtered by label or searched by keyword; the selected item is edited in
// the detail panel (labels, text, reminder, attachments), handed over to the
// editor of what it becomes, deleted, exported as CSV and printed.
//
// The main window creates the page once per open account and frees it when
// the account closes. The list follows the notice hub: items saved, added or
// deleted anywhere (collectors, editors, the mind-sweep list, imports) come
// and go here, and label changes rebuild the label filter menu.
#include "gtd/InBasketItemFields.h"
#include "gtd/InBasketLabelCounts.h"
#include "gtd/InBasketListReader.h"
#include "gtd/InBasketRow.h"
#include "core/ChangeNotices.h"
#include "core/EditorRegistry.h"
#include "core/ModuleView.h"

#include <QPointer>
#include <QString>
#include <QVector>

class AttachmentList;
class InBasketListModel;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTimeEdit;
class QToolBar;
class ReadInTurns;
class QToolButton;
class QTreeView;
class LinkTextEdit;

class InBasketPage : public ModuleView, public RecordEditor {
    Q_OBJECT
public:
    explicit InBasketPage(QWidget* parent = nullptr);
    ~InBasketPage() override;

    // The page of the open account, or nullptr.
    static InBasketPage* instance();

    void firstLoad() override;
    bool loading() const override;
    void perSwitch() override;
    void closeView() override;
    bool supports(ViewCommand command) const override;
    void runCommand(ViewCommand command) override;

    // ---- Entry points of the list
    // Full load: every item, the label filter back to "全部".
    void loadAll();
    // Re-reads one item: its row brought up to date or added under its
    // header (a new header stays collapsed); dropped when the item is gone.
    void refreshItem(qint64 keyId);
    // The label filter menu: "全部", then each label with live items.
    void rebuildLabelMenu();
    // The row of an item, invalid when it is not listed.
    QModelIndex findItemNode(qint64 keyId) const;
    // An item was deleted anywhere: the detail panel goes when it showed it,
    // and the row goes.
    void onInBasketItemDeleted(qint64 keyId);
    // Lists the items with that label (empty: all).
    void filterByLabel(const QString& label);
    // The search box's keyword (the placeholder or a blank box: all).
    void search();

    // ---- Detail panel
    void loadDetail(qint64 keyId);
    // Stores pending edits into the item shown (update only).
    // Writes the panel's edits; false (said to the user, the edits kept)
    // when they could not be written.
    bool saveDetail();
    bool detailModified() const { return modified_; }
    qint64 detailKey() const { return detailKey_; }

    // RecordEditor: the program's end and the account's close store the
    // panel's edits; edits that cannot be written stop them.
    QWidget* editorWindow() override { return this; }
    bool isModified() const override;
    bool saveRecord() override { return saveDetail(); }
    QString editorCaption() const override { return windowTitle(); }
    bool savesUnasked() const override { return true; }
    void abandonWork() override { modified_ = false; }
    // The page goes with the account on its own (closeView).
    void leaveAccount() override {}

    // ---- Commands
    void deleteSelected();     // 删除
    void trashFocused();       // 垃圾
    void exportCsv();          // 导出当前窗口内容
    void printAll();           // the toolbar's print button
    void printSelection();     // 打印当前选择多条信息
    void showCollectors();     // 新信息
    void openInCollector();    // 在收集器窗口打开
    void pickLabels();         // 标签
    void chooseReminder();     // 提醒设置
    // The processing bar's hand-over commands and 立即做.
    enum class Processing { Task, Schedule, Memo, Reference, DoItNow, Wizard };
    void process(Processing what);
    bool canProcess(Processing what) const;

    // The rows the last print collected.
    const QVector<InBasketRow>& printRows() const { return printRows_; }
    InBasketListModel* model() const { return model_; }
    // The focused row's record (nullptr when none).
    const InBasketRow* focusedRecord() const;

    // ---- Controls, by their names
    QToolBar* toolbar;
    QAction* newInfoAction;     // 新信息
    QAction* mindSweepAction;   // 大脑清理器
    QAction* saveAction;        // 保存
    QAction* deleteAction;      // 删除
    QAction* printAction;       // (print)
    QAction* searchAllAction;   // 超级搜索
    QLineEdit* keywordEdit;     // 输入关键字
    QAction* findAction;        // 搜索
    QToolBar* processBar;
    QAction* wizardAction;      // GTD - 加工处理导航
    QAction* taskAction;        // 待办事项
    QAction* scheduleAction;    // 日程安排
    QAction* doItNowAction;     // 立即做
    QAction* referenceAction;   // 参考资料
    QAction* memoAction;        // 备忘录
    QAction* trashAction;       // 垃圾
    QPushButton* labelHeader;   // 标签：全部 >>
    QMenu* labelMenu;
    QTreeView* vtNote;
    QMenu* popupMenu;
    QAction* popupNewInfo;
    QAction* popupOpenInCollector;
    QAction* popupDelete;
    QAction* popupPrintSelection;
    QAction* popupExport;
    QMenu* helpMenu;
    QSplitter* splitter;
    QWidget* detailPanel;
    QPushButton* labelButton;   // 标签
    QComboBox* placesnames;
    LinkTextEdit* notetext;
    QCheckBox* isalarm;
    QDateEdit* reminderDateEdit;
    QTimeEdit* reminderTimeEdit;
    QLabel* reminderLink;       // 提醒设置
    AttachmentList* fileListView;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildProcessBar();
    void buildList();
    void buildDetailPanel();
    void buildPopupMenu();
    void fillList(QVector<InBasketRow> rows, bool expand);
    void fillLabelMenu(const QVector<InBasketListReader::LabelCount>& labels);
    // Lists the items filter lets through (withLabels: the label menu's
    // counts too): a large in-basket over turns of the event loop under the
    // list's busy sign, a small one at once.
    void showList(const InBasketListFilter& filter, bool withLabels);
    // span: the rows the table may hold (Database::rowidSpan), room made
    // for them at once.
    void readInTurns(const InBasketListFilter& filter, bool withLabels, qint64 span);
    void onCurrentChanged(const QModelIndex& current);
    void onRecordChanged(int kind, qint64 id, int change);
    // One item changed elsewhere (not in a batch): its row and its labels.
    void onItemChanged(qint64 id, ChangeKind change);
    // The label counts moved by one item's change: its links before against
    // its links now (read by its key).
    void moveLabelCounts(qint64 id, ChangeKind change);
    // The items of a batch of notices, at its end: one refresh for all.
    void applyBatch(QVector<QPair<qint64, ChangeKind>> changes);
    void refillLabelBox();
    void applyRowLook();
    void applyTextFont(const QString& name, int size);
    void markModified();
    void updateProcessing();
    QVector<qint64> selectedItemKeys() const;
    QString searchText() const;
    bool handOff(Processing what, qint64 key);

    InBasketListModel* model_;
    ReadInTurns* listRead_;
    InBasketLabelCounts labelCounts_;
    QVector<QPair<qint64, ChangeKind>> batchNotices_;
    qint64 detailKey_ = -1;
    InBasketItemFields fields_;
    bool modified_ = false;
    bool loading_ = false;
    bool reloading_ = false;
    bool saving_ = false;
    QVector<InBasketRow> printRows_;
};
