#pragma once
// The goal editor "目标编辑": one goal (subject, dates, state and progress,
// kind, level, 量化分析, dream-board picture) and, in seven tabs, what is
// linked to it: tasks and schedule items, contacts, documents and diary
// entries, attachments, memos, account-book rows and the summary.
//
// Several may be open, one per goal; each is a top-level window of its own,
// registered as "Target" + id once the goal is stored, so opening the goal
// again raises it.
#include "core/EditorKinds.h"
#include "core/EditorRegistry.h"
#include "gtd/GoalLinkRead.h"
#include "gtd/GoalStore.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class AttachmentList;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class LinkTextEdit;
class ReadInTurns;

class GoalEditor : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    explicit GoalEditor(QWidget* parent = nullptr);
    ~GoalEditor() override;

    // The open editor of a goal, or nullptr.
    static GoalEditor* findEditor(qint64 goalId);
    // Every open goal editor.
    static QList<GoalEditor*> openEditors();

    // Shows the goal; its lists of linked records read over turns when
    // they are long (readingLinks() meanwhile).
    void loadGoal(qint64 id);
    bool readingLinks() const;
    // Writes the window (goal, links, contacts, attachments); false when
    // nothing could be stored.
    bool saveGoal();
    // An editor this window opened saved a record for the goal: its row of
    // the list is brought up to date, or added (and the window counts as
    // changed). Dates that are not valid leave their column alone.
    void addLinkedItem(const QString& title, qint64 id, const QDateTime& date1, const QDateTime& date2, int kind);
    void showPicture(const QImage& image);

    // RecordEditor: the program's end asks about a changed goal; the
    // account closing saves it (with a subject) and closes the window.
    QWidget* editorWindow() override { return this; }
    bool isModified() const override { return modified; }
    bool saveRecord() override;
    QString editorKind() const override { return EditorKinds::goal(); }
    // A goal is stored with a subject only: without one it is kept.
    bool savableAsItStands() const override;
    void takeDraft(const QVariantMap& fields) override;
    QString editorCaption() const override;
    void leaveAccount() override;
    void abandonWork() override { modified = false; }

    // ---- Commands
    void save();             // 保存
    void saveAndClose();     // 保存并关闭
    void saveAndNew();       // 保存并新增
    void markDone();         // 标记完成
    void deleteGoal();       // 删除
    void newTask();          // 新任务
    void newScheduleItem();  // 新日程
    void newMemo();          // 新备忘录 of the 备忘录 page
    void openLinkedRow();    // 打开 in 日程&&任务
    void newDocument(int docMode); // 新资料 (0) and 新日记 (1) in 日记&&资料
    void openDocumentRow();  // 打开 in 日记&&资料
    void unlinkSelected(QTreeView* list); // 删除 in a list
    void addContacts();
    void removeContacts();
    void openContact();
    void addPicture(const QString& path);
    void removePicture();
    void changeCompletionTime();
    // Leaving the percent box: false when the text was out of range (said
    // once; again only with sayAgain, a save the user asked for).
    bool applyPercentText(bool sayAgain = false);
    void setState(const QString& state);

    qint64 currentGoalId = 0;
    qint64 parentGoalId = 0;
    bool modified = false;
    QString previousState;
    QString newPicturePath;

    // Controls
    QToolBar* toolbar = nullptr;
    QLineEdit* subject = nullptr;
    QCheckBox* startCheck = nullptr;
    QDateTimeEdit* startPicker = nullptr;
    QCheckBox* dueCheck = nullptr;
    QDateTimeEdit* duePicker = nullptr;
    QComboBox* stateBox = nullptr;
    QLineEdit* percentBox = nullptr;
    QToolButton* percentUp = nullptr;
    QToolButton* percentDown = nullptr;
    int upDownPosition = 0;
    QComboBox* kindBox = nullptr;
    QComboBox* levelBox = nullptr;
    LinkTextEdit* analysis = nullptr;
    QLabel* picture = nullptr;
    QCheckBox* dreamBoard = nullptr;
    QLineEdit* createdBox = nullptr;
    QLineEdit* updatedBox = nullptr;
    QLineEdit* doneBox = nullptr;
    QTabWidget* tabs = nullptr;
    QTreeView* taskList = nullptr;       // 日程&&任务
    QStandardItemModel* taskModel = nullptr;
    QTreeView* contactList = nullptr;    // 人脉资源
    QStandardItemModel* contactModel = nullptr;
    QTreeView* documentList = nullptr;   // 日记&&资料
    QStandardItemModel* documentModel = nullptr;
    AttachmentList* attachments = nullptr;
    QTreeView* memoList = nullptr;       // 备忘录
    QStandardItemModel* memoModel = nullptr;
    QTreeView* moneyList = nullptr;      // 记账
    QStandardItemModel* moneyModel = nullptr;
    QLabel* incomeLabel = nullptr;
    QLabel* expenseLabel = nullptr;
    QLabel* balanceLabel = nullptr;
    LinkTextEdit* summary = nullptr;

    static constexpr int GoalIdRole = Qt::UserRole + 1;
    static constexpr int RecordIdRole = Qt::UserRole + 2;
    static constexpr int KindRole = Qt::UserRole + 3;
    static constexpr int ProgressRole = Qt::UserRole + 4;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    QWidget* buildFields();
    void buildTabs();
    // The tabs' pages, one function each, in the order buildTabs adds them.
    QWidget* buildLinksTab();
    QWidget* buildContactsTab();
    QWidget* buildDocumentsTab();
    QWidget* buildAttachmentsTab();
    QWidget* buildMemosTab();
    QWidget* buildMoneyTab();
    void clearWindow();
    // The 记账 tab's records of the goal and their sums.
    void loadMoneyRows();
    // Reads those parts of the goal's linked records into the lists: a
    // short read at once, a long one over turns.
    void readLinks(const QVector<GoalLinkRead::Part>& parts);
    // Completes a read of the lists still under way.
    void finishLinks();
    void addMoneyRow(const GoalMoneyRow& m);
    void showMoneyTotals();
    void fillTimes(const GoalRecord& r);
    void setModified(unsigned field);
    void markChanged(unsigned field);
    QString goalText() const;
    bool askBlankSubject(bool withCancel, bool* closeWindow);
    void addListRow(QStandardItemModel* model, const GoalLinkRow& row);
    void addLinkedFromStore(int kind, qint64 id);
    QVector<GoalLink> linksOf(QStandardItemModel* model) const;
    QVector<GoalLink> contactsShown() const;
    void setPercent(int n);
    void finishClose();
    void updateName();

    unsigned changed_ = 0;
    bool contactsChanged_ = false;
    bool loading_ = false;
    bool closing_ = false;
    bool checkingPercent_ = false;
    QString refusedPercent_; // the percentage text last refused (null: none)
    QPixmap defaultPicture_;
    ReadInTurns* linkRead_ = nullptr;
    std::unique_ptr<GoalLinkRead> linkReading_;
    double income_ = 0, expense_ = 0;
};
