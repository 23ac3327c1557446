#pragma once
// The mind-sweep trigger list "GTD 大脑清理“启动器”": the triggers in a
// professional and a personal tree; under the selected trigger the entries
// the user wrote down, edited in the labels and content boxes and saved 15
// seconds after the last edit (and before every change of selection).
// 保存所有记录到工作篮 copies every entry into the in-basket; the trigger
// tree is edited, reordered, exported to a list file and replaced from one.
//
// One window at a time, a top-level window with its own taskbar button,
// closed (its pending entry saved) with the in-basket page.
#include "core/EditorKinds.h"
#include "core/EditorRegistry.h"
#include "gtd/MindSweepNode.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QListView;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class LinkTextEdit;

class MindSweepWindow : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    explicit MindSweepWindow(QWidget* parent = nullptr);
    ~MindSweepWindow() override;

    static MindSweepWindow* instance();

    // Loading: both trees from the triggers, the first trigger selected.
    void loadTriggers();
    // Saving the pending entry (Alt+S, 保存, the timer, every change of
    // selection, 添加); false when nothing was stored. An entry that cannot
    // be written stays in the boxes and the user is told (by the timer once
    // until a save succeeds); 添加, another trigger or entry and closing then
    // keep it there.
    bool savePending();
    // Whether the last save could not write the pending entry.
    bool saveFailed() const { return saveFailed_; }
    void newEntry();        // 添加 (Alt+N)
    void deleteEntry();     // 删除 (Del in the entry list)
    void clearEntries();    // 初始化启动器
    void copyToInBasket();  // 保存所有记录到工作篮
    void editTrigger();     // 编辑
    void newSibling();      // 新建同级项目
    void addChild();        // 添加子项
    void deleteTrigger();   // 删除
    void exportList();      // 导出清单
    void importList();      // 导入清单
    void moveIn();
    void moveOut();
    void moveUp();
    void moveDown();
    void selectPrevious();  // 上一个 (Ctrl+←)
    void selectNext();      // 下一个 (Ctrl+→)
    // The timer's tick: the pending entry is saved once 15 seconds passed
    // since the last edit (on the program's clock).
    void autosaveIfDue();

    // The trees and their models: 0 职业方面, 1 个人方面.
    QTreeView* tree(int tab) const { return tab == 0 ? careerTree : personalTree; }
    QStandardItemModel* treeModel(int tab) const { return tab == 0 ? careerModel : personalModel; }
    QTreeView* activeTree() const;
    QStandardItem* selectedTrigger() const;
    // The item of a trigger id, or nullptr.
    QStandardItem* triggerItem(qint64 id) const;
    qint64 currentEntryId() const { return currentEntry_; }
    bool changed() const { return modified_; }

    // RecordEditor: the program's end and the account's close save the
    // pending entry; one that cannot be written stops them.
    QWidget* editorWindow() override { return this; }
    bool isModified() const override;
    bool savableAsItStands() const override;
    bool saveRecord() override;
    QString editorCaption() const override { return windowTitle(); }
    bool savesUnasked() const override { return true; }
    QString editorKind() const override { return EditorKinds::mindSweep(); }
    void takeDraft(const QVariantMap& fields) override
    {
        RecordEditor::takeDraft(fields);
        modified_ = true;
    }
    void abandonWork() override;

    // File dialogs, replaced by tests: an empty name means cancelled.
    static std::function<QString(QWidget* parent)> pickExportFile;
    static std::function<QString(QWidget* parent)> pickImportFile;

    QToolBar* toolbar = nullptr;
    QAction* clearEntriesAction = nullptr; // 初始化启动器
    QAction* saveAllAction = nullptr;      // 保存所有记录到工作篮(n)
    QTabWidget* tabs = nullptr;
    QTreeView* careerTree = nullptr;
    QTreeView* personalTree = nullptr;
    QStandardItemModel* careerModel = nullptr;
    QStandardItemModel* personalModel = nullptr;
    QToolButton* btnTaskLeft = nullptr;
    QToolButton* btnTaskRight = nullptr;
    QLineEdit* pathEdit = nullptr;       // path
    QLineEdit* labelsEdit = nullptr;     // labels
    LinkTextEdit* contentEdit = nullptr; // content
    QToolButton* saveButton = nullptr;   // 保存
    QToolButton* addButton = nullptr;    // 添加
    QToolButton* deleteButton = nullptr; // 删除
    QToolButton* helpButton = nullptr;   // 帮助
    QListView* entryList = nullptr;
    QStandardItemModel* entryModel = nullptr;
    QMenu* triggerMenu = nullptr;
    QTimer* autosaveTimer = nullptr;

    static constexpr int NoteIdRole = Qt::UserRole + 1;
    static constexpr int NotePidRole = Qt::UserRole + 2;
    static constexpr int NoteLabelsRole = Qt::UserRole + 3;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    QWidget* buildLeft();
    QWidget* buildRight();
    void buildPopup();
    void addShortcut(const QString& key, const std::function<void()>& run);
    void onTriggerSelected();
    void onEntrySelected(const QModelIndex& index);
    void onTriggerEdited(QStandardItem* item);
    void refreshCount();
    void clearBoxes();
    void markEdited();
    bool savePendingEntry(bool background);
    QString pathOf(QStandardItem* item) const;
    QStandardItem* parentOf(QStandardItem* item) const;
    void storePlaces(QStandardItem* parent);
    void selectTrigger(QStandardItem* item);
    QVector<QStandardItem*> depthFirst(int tab) const;
    void startEditing(QStandardItem* item);

    bool modified_ = false;
    bool loading_ = false;
    qint64 currentEntry_ = 0;   // 0: the boxes hold a new entry
    qint64 triggerId_ = 0;      // the selected trigger
    qint64 entryTrigger_ = 0;   // the trigger the boxes' entry belongs to
    QDateTime saveDue_;         // invalid: no save pending
    bool saveFailed_ = false;   // the last save could not write the entry
    bool failureSaid_ = false;  // the user was told since the last good save
};
