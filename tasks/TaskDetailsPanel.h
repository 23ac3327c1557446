#pragma once
// The details panel at the right of the task module: the task of the row
// last selected in any of its lists, with its main fields edited in place
// (摘要), its action notes, attachments, delegates and summary, in five
// sections that open and collapse, under a small toolbar (详细信息>>,
// 全部展开, 全部合并).
//
// Edits are stored by saveDetails: when another task is shown, on 保存 and
// when the module closes; a save writes only the fields the user changed.
// Attachments and delegates are stored at once. A change of the task shown
// made elsewhere (the hub's notice) is shown at once in every field the
// user has not touched.
#include "core/EditorRegistry.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

class AttachmentList;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QAction;
class QScrollArea;
class QSpinBox;
class QStandardItemModel;
class QToolButton;
class LinkTextEdit;

class TaskDetailsPanel : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    enum SectionIndex { Summary = 0, Notes, Attachments, Delegates, Conclusion, SectionCount };

    explicit TaskDetailsPanel(QWidget* parent = nullptr);
    ~TaskDetailsPanel() override;

    // Shows a task (saving pending edits of the one shown first); ids below
    // 0 (group rows) are ignored. A task that does not exist shows nothing.
    void showTaskDetails(int id);
    // Stores pending edits of the task shown.
    // False (and a message; the edit kept) when the account refused it.
    bool saveDetails();
    // Shows nothing (pending edits are dropped).
    void clearDetails();
    // The task shown; 0 for none.
    int shownTaskId() const { return shownId_; }
    bool isModified() const override { return dirty_ != 0; }

    // RecordEditor: the program's end and the account's close store the
    // panel's edits; edits that cannot be written stop them.
    QWidget* editorWindow() override { return this; }
    bool saveRecord() override { return saveDetails(); }
    QString editorCaption() const override { return QStringLiteral("任务详细信息"); }
    bool savesUnasked() const override { return true; }
    void abandonWork() override { dirty_ = 0; }
    // The panel leaves the account on its own (its closing notice).
    void leaveAccount() override {}

    // Sections: open to their height, or collapsed to their header (24).
    static int openHeight(int section);
    bool isSectionOpen(int section) const;
    void setSectionOpen(int section, bool open);
    void toggleSection(int section);
    void expandAll();   // 全部展开
    void collapseAll(); // 全部合并
    QWidget* section(int section) const;
    QWidget* sectionHeader(int section) const;
    // The height of the column of sections (the sum of theirs).
    int sectionsHeight() const;

    // A click on the progress arrows at position 0..4 (25% a step).
    void progressClicked(int position);
    QString heldStatus() const { return heldStatus_; }

    // Delegates.
    void addDelegates();             // 添加 (through the contact picker)
    void removeSelectedDelegate();   // 删除
    void openSelectedDelegate();     // 打开
    void exportDelegates();          // 导出委派人
    // 导出委派人 of any task: asks for the file (".csv" added when missing,
    // "文件已经存在，确认覆盖吗？" before replacing one) and writes it.
    static bool exportDelegatesOf(QWidget* parent, int taskId);

    // The fields, for the module and its tests.
    QLineEdit* subjectEdit() const { return subjectEdit_; }
    QLineEdit* goalEdit() const { return goalEdit_; }
    QCheckBox* startCheck() const { return startCheck_; }
    QDateEdit* startEdit() const { return startEdit_; }
    QCheckBox* dueCheck() const { return dueCheck_; }
    QDateEdit* dueEdit() const { return dueEdit_; }
    QComboBox* statusBox() const { return statusBox_; }
    QLineEdit* progressEdit() const { return progressEdit_; }
    QSpinBox* progressArrows() const { return progressArrows_; }
    LinkTextEdit* notesMemo() const { return notesEdit_; }
    LinkTextEdit* summaryMemo() const { return summaryEdit_; }
    AttachmentList* attachments() const { return fileListView_; }
    QListView* delegatesView() const { return delegateList_; }
    QStandardItemModel* delegatesModel() const { return delegates_; }
    QMenu* delegatesMenu() const { return delegateMenu_; }
    QScrollArea* scrollBox() const { return scrollArea_; }

    // The save dialog of 导出委派人; tests put their own in place.
    struct Dialogs {
        std::function<QString(QWidget*)> saveCsvFile; // empty on Cancel
    };
    static Dialogs& dialogs();
    static void resetDialogs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Section {
        QWidget* frame = nullptr;
        QWidget* header = nullptr;
        QWidget* content = nullptr;
        QToolButton* toggle = nullptr;
        int openHeight = 24;
    };
    QWidget* buildSummary();
    // The fields a save may write, as bits of dirty_.
    enum Field { SubjectField = 1, StartField = 2, DueField = 4, StatusField = 8, ProgressField = 16,
                 NotesField = 32, SummaryField = 64 };
    void addSection(int index, const QString& name, const QString& caption, QWidget* content);
    void updateSectionsHeight();
    void markModified(int fields);
    // The task shown was written elsewhere: the untouched fields show it.
    void onTaskChanged(int id, bool deleted);
    void reloadUntouched();
    void setStatusText(const QString& status);
    void loadDelegates(int taskId);
    void updateCommands();
    QDateTime pickedMoment(QCheckBox* check, QDateEdit* edit, const QDateTime& loaded) const;
    void showMoment(QCheckBox* check, QDateEdit* edit, const QDateTime& moment);
    QVector<qint64> listedDelegateKeys() const;

    QToolButton* detailsButton_ = nullptr;     // 详细信息>>
    QToolButton* expandAllButton_ = nullptr;   // 全部展开
    QToolButton* collapseAllButton_ = nullptr; // 全部合并
    QScrollArea* scrollArea_ = nullptr;
    QWidget* column_ = nullptr;
    Section sections_[SectionCount];

    QLineEdit* subjectEdit_ = nullptr;
    QLineEdit* goalEdit_ = nullptr;
    QCheckBox* startCheck_ = nullptr;
    QDateEdit* startEdit_ = nullptr;
    QCheckBox* dueCheck_ = nullptr;
    QDateEdit* dueEdit_ = nullptr;
    QComboBox* statusBox_ = nullptr;
    QLineEdit* progressEdit_ = nullptr;
    QSpinBox* progressArrows_ = nullptr;
    LinkTextEdit* notesEdit_ = nullptr;
    LinkTextEdit* summaryEdit_ = nullptr;
    AttachmentList* fileListView_ = nullptr;
    QListView* delegateList_ = nullptr;
    QStandardItemModel* delegates_ = nullptr;
    QMenu* delegateMenu_ = nullptr;
    QAction* actAddDelegate_ = nullptr;
    QAction* actRemoveDelegate_ = nullptr;
    QAction* actOpenDelegate_ = nullptr;
    QAction* actExportDelegates_ = nullptr;

    int shownId_ = 0;
    int dirty_ = 0;            // Field bits the user changed since the last load or save
    bool loading_ = false;
    bool storing_ = false;     // attachments or delegates being stored here
    QString loadedStatus_;
    QDateTime loadedStart_;
    QDateTime loadedDue_;
    QString heldStatus_;
};
