#pragma once
// The memo editor: a window of its own per memo ("新备忘录", "备忘录 (主题)")
// with subject, labels, goal, rich text with links, a reminder edited through
// the reminder dialog, attachments, and conversions of the memo into a done
// schedule item, a task, a schedule item or a reference document.
//
// The same class in embedded mode is the memo page's editor below its list
// (object name "frmviewinfo"): no tool bar, no goal row, no caption;
// changes are saved implicitly.
//
// One window per memo: a window that shows a stored memo is registered with
// SharedServices as "frmnote" + key (from its first save on, too), and every opener
// raises that window instead of making a second one.
#include "core/Attachments.h"
#include "core/EditorKinds.h"
#include "core/EditorRegistry.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class AttachmentList;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class LinkTextEdit;

class MemoEditor : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    // A top-level editor; embedded: the memo view's editor inside parent.
    explicit MemoEditor(QWidget* parent = nullptr, bool embedded = false);
    ~MemoEditor() override;

    // The open editor window of memo key, or nullptr.
    static MemoEditor* openEditorOf(qint64 key);
    static QString windowNameOf(qint64 key);

    bool isEmbedded() const { return embedded_; }

    // Loads memo key (empty or not stored: a new memo). Unsaved changes are
    // saved first. noRecreate: a save that finds the row gone stores nothing.
    void loadNote(const QString& key, bool noRecreate = false);
    // The save; false when nothing was stored (also a blank memo).
    bool saveNote();
    // After another editor saved the record made of this memo: the memo goes
    // and the window closes.
    void deleteAndClose();

    // Presets (after loadNote, before showing).
    void setPresets(const QString& subject, const QString& text, const QString& labels);
    void setGoal(qint64 goalId, const QString& goalText, QWidget* goalEditor);
    void setInBasketItem(qint64 key) { inBasketItemKey_ = key; }
    void addAttachmentItems(const QList<Attachment>& docs);
    void setAfterSave(std::function<void(qint64)> handler) { afterSave_ = std::move(handler); }
    using SavedHandler = std::function<void(const QString&, qint64, const QDateTime&, const QDateTime&)>;
    void setOnSaved(SavedHandler handler) { onSaved_ = std::move(handler); }
    void setModified(bool on) { modified = on; }

    // Commands.
    void saveCommand();      // 保存 Alt+S
    void saveAndClose();     // 保存并关闭 Alt+Q
    void saveAndNew();       // 保存并新增 Alt+N
    void deleteCommand();    // 删除
    void pickLabels();       // 标签
    void pickGoal();         // 归属目标
    void editReminder();     // 提醒
    void recordAsDone();     // 搞定！记录到日程
    void convertToTask();    // 待办事项
    void convertToSchedule();// 日程安排
    void convertToReference();// 参考资料

    // RecordEditor
    QWidget* editorWindow() override { return this; }
    bool isModified() const override { return modified; }
    bool saveRecord() override { return saveNote(); }
    QString editorCaption() const override { return windowTitle(); }
    QString editorKind() const override { return EditorKinds::memo(); }
    void takeDraft(const QVariantMap& fields) override;
    // "是否保存备忘录：<subject>?" at the program's end.
    QString saveQuestion() const override;
    void leaveAccount() override;
    void abandonWork() override { modified = false; }

    QString keyId = QStringLiteral("-1");
    bool modified = false;
    bool noRecreate = false;
    QString soundPath;
    qint64 goalId = 0;

    // The hidden reminder state.
    bool reminderOnce = false;
    QDateTime reminderAt;
    bool reminderInterval = false;
    QTime windowStart{8, 0};
    QTime windowEnd{18, 0};
    QString intervalText;

    QToolBar* toolbar = nullptr;
    QAction* actSave = nullptr;
    QAction* actSaveClose = nullptr;
    QAction* actSaveNew = nullptr;
    QAction* actDone = nullptr;
    QAction* actTask = nullptr;
    QAction* actSchedule = nullptr;
    QAction* actReference = nullptr;
    QAction* actDelete = nullptr;
    QAction* actClose = nullptr;
    QLineEdit* subjectEdit;     // 主题
    QPushButton* labelsButton;  // 标签
    QComboBox* placesnames;     // the labels box
    QLabel* goalLink = nullptr; // 归属目标
    QLineEdit* goalEdit = nullptr;
    LinkTextEdit* notetext;     // 内容
    QPushButton* reminderButton;// 提醒
    AttachmentList* fileListView;
    QPushButton* addFileButton;
    QPushButton* deleteFileButton;

Q_SIGNALS:
    // A save stored memo key (the memo view follows it).
    void saved(qint64 key, bool inserted);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Before a save command: a blank subject takes the first characters of
    // the text; false (said) when there is no text either.
    bool subjectReady();

    void buildUi();
    void markModified();
    void showReminderLook();
    void registerName(qint64 key);
    QString titleForConversion(bool trimFirst) const;
    bool saveBeforeConverting();
    void handOver(int outcome);

    bool embedded_ = false;
    bool loading_ = false;
    bool reminderChanged_ = false;
    bool saveFailed_ = false;  // the last save could not write the memo
    QPointer<QWidget> goalEditor_;
    qint64 inBasketItemKey_ = 0;
    std::function<void(qint64)> afterSave_;
    SavedHandler onSaved_;
    QString registeredName_;
};
