#pragma once
// The task editor "任务": one task with its delegates, labels, attachments
// and reminders on three pages (任务, 任务分析 with its tab hidden, 重复提醒),
// written back in one save.
//
// Calling protocol: openTask(id), then the presets, then show() — or, for a
// caller that needs the result, setModalMode(true), exec(), read the result
// accessors and free the window. The one shared editor (sharedEditor()) frees
// itself when it closes; a modal one is freed by its caller.
#include "core/Attachments.h"
#include "core/EditorKinds.h"
#include "core/RecordEditorWindow.h"
#include "tasks/TaskEditorStore.h"

#include <QDateTime>

class QSlider;
class QSpinBox;
class RepeatRulePage;

class TaskEditor : public RecordEditorWindow {
    Q_OBJECT
public:
    explicit TaskEditor(QWidget* parent = nullptr);

    // The shared editor; created (owned by nobody, freed on close) when
    // create is true and there is none.
    static TaskEditor* sharedEditor(bool create);

    // Resets the editor and loads task id; "", "-1", "0" and anything that
    // is no number give a new task (the first save inserts it).
    void openTask(const QString& id);

    // Writes the task; false (and the error shown) when the save failed.
    bool saveTask();

    // ---- Presets (after openTask, before showing) --------------------------
    void setParentTask(int parentTaskId);
    void setGoal(qint64 goalId, const QString& path, bool fixed);
    void addAttachments(const QList<Attachment>& docs);

    // ---- Results -----------------------------------------------------------
    int progressPosition() const;
    bool hasDueDate() const;
    QDate dueDate() const;
    QDateTime completionTime() const { return achieveTime_; }
    int parentTask() const { return parentTask_; }

    // What a caller filled in is no change of the user's: closing asks nothing.
    void clearModified() { modified_ = false; }
    QString editorKind() const override { return EditorKinds::task(); }

    // ---- Commands ----------------------------------------------------------
    void markComplete() override;        // 标记完成
    void findInTree();                   // 查找任务树
    void deleteTask();                   // 删除
    void changeCompletionTime();         // 修改
    void pickLabels() override;          // the link 标签
    void editCalendarTypes() override;   // the link 类型
    void pickReminderAction(bool repeatPage);  // 设置, 提醒设置
    void addContacts() override;         // 添加 of the delegate list (the contact picker)
    void pickGoal();                     // a click on 归属目标: the goal picker (not while the goal is fixed)
    void removeContacts() override;      // 删除 of the delegate list
    void openContact() override;         // 打开, double click

    // ---- The window's own controls -------------------------------------------
    QAction* actFindInTree;      // 查找任务树
    QTabWidget* pages;
    // 任务 (besides the controls of every record editor)
    QLineEdit* goalPathEdit;     // 归属目标 (read-only)
    QCheckBox* startCheck;       // 开始日期
    QDateEdit* startdate;
    QCheckBox* dueCheck;         // 截止日期
    QDateEdit* enddate;
    QComboBox* statusBox;        // 状态
    QLineEdit* progressEdit;     // 完成率
    QSpinBox* progressArrows;    // its up-down, positions 0..4
    QStandardItemModel* delegateModel;  // 委派人 in contactView
    QPushButton* addDelegateButton;
    QPushButton* deleteDelegateButton;
    QComboBox* environmentBox;   // 环境
    QComboBox* energyBox;        // 精力需要
    QComboBox* timeNeededBox;    // 预计耗时
    QLabel* typesCaption;        // 类型 as a caption (while the types dialog is missing)
    // 任务分析
    QLineEdit* aimEdit;          // 明确目标
    LinkTextEdit* benefitEdit;
    LinkTextEdit* measureEdit;
    LinkTextEdit* resourcesEdit;
    LinkTextEdit* actionsEdit;
    QSlider* willingnessSlider;  // willingness
    // 重复提醒
    RepeatRulePage* repeatPage;
    // The bottom panel.
    QLabel* createdLabel;
    QLabel* updatedLabel;
    QLabel* completedLabel;
    QPushButton* modifyButton;   // 修改

    QString repeatActionPath() const { return repeatAction_; }
    QString heldStatus() const { return heldStatus_; }

protected:
    // 添加 is offered while a contact picker exists, 打开 while contacts can
    // be opened; the delegate chosen is the current one.
    bool contactAddOffered() const override;
    bool contactOpenOffered() const override;
    bool contactChosen() const override;
    bool saveItem() override { return saveTask(); }
    void startNewItem() override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    QWidget* buildTaskPage();
    QWidget* buildAnalysisPage();
    void connectChanges();
    void resetControls();
    void fillLists();
    void fillStyleTypes();
    void loadRecord(const TaskEditorRecord& r);
    TaskEditorRecord collectRecord() const;
    TaskPlace newTaskPlace();
    void refreshTimeLabels(const QDateTime& inserted, const QDateTime& updated);
    void refreshCompletedLabel();
    void enablePickers();
    void statusChanged();
    void progressStepped();
    void progressTyped();
    void applyProgressRule(int position, int typed);
    void setStatusText(const QString& status);
    void setProgressControls(int percent, int position);
    void startDateChanged();
    QList<TaskDelegate> delegateList() const;

    int parentTask_ = 0;
    QString loadedStatus_;
    QString heldStatus_;
    bool completionTimeSet_ = false;
    QDateTime achieveTime_;
    QString repeatAction_;
};
