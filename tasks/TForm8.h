#pragma once
// The task editor "任务": one task with its delegates, labels, attachments
// and reminders on three pages (任务, 任务分析 with its tab hidden, 重复提醒),
// written back in one save.
//
// Calling protocol: OpenTask(id), then the presets, then show() — or, for a
// caller that needs the result, SetModalMode(true), exec(), read the result
// accessors and free the window. The one shared editor (sharedEditor()) frees
// itself when it closes; a modal one is freed by its caller.
#include "core/Attachments.h"
#include "core/EditorRegistry.h"
#include "core/ModalEditorLoop.h"
#include "tasks/TaskEditorStore.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class AttachmentList;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSlider;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;
class QTimeEdit;
class QToolBar;
class RepeatRulePage;
class TRichEditUrl;

class TForm8 : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    enum Result { Cancel = 0, OK = 1 };

    explicit TForm8(QWidget* parent = nullptr);
    ~TForm8() override;

    // The shared editor; created (owned by nobody, freed on close) when
    // create is true and there is none.
    static TForm8* sharedEditor(bool create);

    // Resets the editor and loads task id; "", "-1", "0" and anything that
    // is no number give a new task (the first save inserts it).
    void OpenTask(const QString& id);
    // Modal mode: 保存 and 保存并新增 are off, the closing commands end the
    // run with OK or Cancel, and the window is not freed when it closes.
    void SetModalMode(bool modal);
    bool modalMode() const { return modalMode_; }
    // Shows the editor modally above caller until it closes; OK or Cancel.
    int exec(QWidget* caller = nullptr);
    int result() const { return result_; }

    // Writes the task; false (and the error shown) when the save failed.
    bool SaveTask();

    // ---- Presets (after OpenTask, before showing) --------------------------
    void setParentTask(int parentTaskId);
    void setGoal(qint64 goalId, const QString& path, bool fixed);
    void setInboxItem(qint64 key);
    void setAfterSave(std::function<void(qint64 id)> handler);
    void setSubject(const QString& subject);
    void setNotes(const QString& notes);
    void setLabels(const QString& labels);
    void addAttachments(const QList<TDoc>& docs);

    // ---- Results -----------------------------------------------------------
    QString curid() const { return curid_; }
    QString subject() const;
    QString labels() const;
    int progressPosition() const;
    bool hasDueDate() const;
    QDate dueDate() const;
    QDateTime completionTime() const { return achieveTime_; }
    int parentTask() const { return parentTask_; }
    qint64 goalId() const { return goalId_; }

    // Asks about unsaved changes before the editor takes another task:
    // false when the user cancelled (or a save failed).
    bool confirmSwitch();

    // ---- RecordEditor ------------------------------------------------------
    QWidget* editorWindow() override { return this; }
    bool isModified() const override { return modified_; }
    // What a caller filled in is no change of the user's: closing asks nothing.
    void clearModified() { modified_ = false; }
    bool saveRecord() override;
    // Saves a task with a subject, then closes without a question.
    void leaveAccount() override;
    QString editorCaption() const override;

    // ---- Commands ----------------------------------------------------------
    void saveCommand();          // 保存
    void saveAndClose();         // 保存并关闭
    void saveAndNew();           // 保存并新增
    void markComplete();         // 标记完成
    void findInTree();           // 查找任务树
    void deleteTask();           // 删除
    void closeCommand();         // 关闭, Esc
    void changeCompletionTime(); // 修改
    void pickLabels();           // the link 标签
    void editCalendarTypes();    // the link 类型
    void pickReminderAction(bool repeatPage);  // 设置, 提醒设置
    void addDelegates();         // 添加 of the delegate list (the contact picker)
    void pickGoal();             // a click on 归属目标: the goal picker (not while the goal is fixed)
    void removeDelegate();       // 删除 of the delegate list
    void openDelegate();         // 打开, double click

    // ---- The window's controls -----------------------------------------------
    QToolBar* toolbar;
    QAction* actSave;            // 保存 (Alt+S)
    QAction* actSaveClose;       // 保存并关闭 (Alt+Q)
    QAction* actSaveNew;         // 保存并新增 (Alt+N)
    QAction* actComplete;        // 标记完成
    QAction* actFindInTree;      // 查找任务树
    QAction* actDelete;          // 删除
    QAction* actClose;           // 关闭 (Esc)
    QTabWidget* pages;
    // 任务
    QLineEdit* Edit1;            // 主题
    QLineEdit* Edit3;            // 归属目标 (read-only)
    QCheckBox* CheckBox3;        // 开始日期
    QDateEdit* startdate;
    QCheckBox* CheckBox2;        // 截止日期
    QDateEdit* enddate;
    QComboBox* ComboBox1;        // 状态
    QLineEdit* Edit5;            // 完成率
    QSpinBox* ProgressBar2;      // its up-down, positions 0..4
    TRichEditUrl* taskremark;    // 行动备注
    AttachmentList* fileListView;
    QPushButton* addFileButton;
    QPushButton* deleteFileButton;
    QListView* ListView1;        // 委派人
    QStandardItemModel* delegateModel;
    QPushButton* addDelegateButton;
    QPushButton* deleteDelegateButton;
    QLabel* labelsLink;          // 标签
    QComboBox* placesnames;      // labels text
    QComboBox* ComboBox4;        // 环境
    QComboBox* ComboBox6;        // 精力需要
    QComboBox* ComboBox5;        // 预计耗时
    QComboBox* ComboBox2;        // 重要性
    QComboBox* styletype;        // 类型
    QLabel* typesLink;           // 类型 as a link (while the types dialog exists)
    QLabel* typesCaption;        // 类型 as a caption (otherwise)
    QCheckBox* isalarm;          // 提醒
    QDateEdit* DateTimePicker3;
    QTimeEdit* DateTimePicker4;
    QLabel* reminderLink;        // 设置
    TRichEditUrl* Memo5;         // 总结
    // 任务分析
    QLineEdit* Edit4;            // 明确目标
    TRichEditUrl* Memo1;
    TRichEditUrl* Memo2;
    TRichEditUrl* Memo3;
    TRichEditUrl* Memo4;
    QSlider* ProgressBar1;       // willingness
    // 重复提醒
    RepeatRulePage* repeatPage;
    // The bottom panel.
    QLabel* createdLabel;
    QLabel* updatedLabel;
    QLabel* completedLabel;
    QPushButton* modifyButton;   // 修改

    QString reminderActionPath() const { return reminderAction_; }
    QString repeatActionPath() const { return repeatAction_; }
    QString heldStatus() const { return heldStatus_; }
    static QString defaultSound();

protected:
    void closeEvent(QCloseEvent* event) override;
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
    void setModifiedByUser();
    void statusChanged();
    void progressStepped();
    void progressTyped();
    void applyProgressRule(int position, int typed);
    void setStatusText(const QString& status);
    void setProgressControls(int percent, int position);
    void startDateChanged();
    void addDelegateItem(const TaskDelegate& d);
    QList<TaskDelegate> delegateList() const;
    // The subject check of the closing commands: true to go on with the
    // save; false when the command stops here (closed without saving, or
    // back to the subject).
    bool closingSubjectCheck();
    void focusSubject();
    void closeWithResult(int result, bool skipQuestion);
    void internalLink(const QString& url);

    QString curid_;
    int parentTask_ = 0;
    qint64 goalId_ = 0;
    bool goalFixed_ = false;
    qint64 inboxItemKey_ = 0;
    std::function<void(qint64)> afterSave_;
    bool modalMode_ = false;
    bool modified_ = false;
    bool ready_ = false;
    bool updating_ = false;
    QString loadedStatus_;
    QString heldStatus_;
    bool completionTimeSet_ = false;
    QDateTime achieveTime_;
    QString reminderAction_;
    QString repeatAction_;
    bool flagA_ = true;
    bool flagB_ = true;
    int result_ = Cancel;
    bool skipCloseQuestion_ = false;
    ModalEditorLoop modalLoop_;
};
