#pragma once
// The schedule item editor "日程": one schedule item on two pages (日程 and
// 重复周期): subject, goal, start and end, all day, labels, context,
// importance, calendar type, reminder, notes, attachments, contacts and
// summary, and its recurrence. A save writes the series row, the contact
// links, one occurrence row per date and the label links in one
// transaction.
//
// Calling protocol: OpenScheduleItem(series, occurrence), then the presets,
// then show() — or, for a caller that needs the result, exec(), read the
// result accessors and free the window. The shared editor (sharedEditor())
// frees itself when it closes; a modal one is freed by its caller.
#include "core/Attachments.h"
#include "core/EditorKinds.h"
#include "core/RecordEditorWindow.h"
#include "schedule/ScheduleItemStore.h"

#include <QDateTime>

class CalendarTypeModel;
class QRadioButton;
class QSpinBox;
class RepeatRulePage;

class ScheduleItemEditor : public RecordEditorWindow {
    Q_OBJECT
public:
    QString editorKind() const override { return EditorKinds::scheduleItem(); }
    // The shared editor; created (owned by nobody, freed on close) when
    // create is true and there is none.
    static ScheduleItemEditor* sharedEditor(bool create);
    explicit ScheduleItemEditor(QWidget* parent = nullptr);

    // Resets the editor and loads an item. Either argument may be "-1" (not
    // given): a series id loads the whole item when its row exists, "-1"
    // with an occurrence id loads that occurrence as an item of its own (a
    // save makes it a new series); an empty second argument only resets.
    void openScheduleItem(const QString& seriesId, const QString& occurrenceId);

    // The recurrence's day boxes and range end after a caller preset the
    // start of a new item.
    void resetRecurrenceDefaults();
    // Writes the item; false (and the failure said) when nothing was written.
    bool saveScheduleItem();

    // ---- Presets (after OpenScheduleItem, before showing) -------------------
    void setTimes(const QDateTime& start, const QDateTime& end);
    void setGoal(qint64 goalId, const QString& path, bool fixed);
    void addAttachments(const QList<Attachment>& docs);
    // One occurrence edited alone: 重复 off and the recurrence page hidden.
    void hideRecurrencePage();

    // ---- Results and state ----------------------------------------------
    qint64 seriesId() const { return seriesId_; }
    qint64 occurrenceId() const { return occurrenceId_; }
    bool singleOccurrence() const { return singleOccurrence_; }
    QDateTime endMoment() const;
    int progress() const;

    // ---- Commands ----------------------------------------------------------
    void markComplete() override;       // 标记完成
    void deleteItem();                  // 删除
    void pickLabels() override;         // the link 标签
    void editCalendarTypes() override;  // the link 类型
    void pickGoal();                    // the link 归属目标
    void pickReminderAction();          // the link 设置
    void addContacts() override;        // 添加 of the contacts
    void removeContacts() override;     // 删除 of the contacts
    void openContact() override;        // 打开, double click

    // ---- The window's own controls -------------------------------------------
    QTabWidget* pageTabs;
    QWidget* itemTab;           // 日程
    RepeatRulePage* repeatPage; // 重复周期
    QCheckBox* isxhalarm;       // 重复 (on the recurrence page)
    // 日程 (besides the controls of every record editor)
    QLabel* goalLink;          // 归属目标 (a link while a goal picker exists)
    QLineEdit* goalPathEdit;   // the goal path (read-only)
    QDateEdit* startdate;
    QTimeEdit* starttime;
    QPushButton* startNowButton;  // 当前时间
    QDateEdit* enddate;
    QTimeEdit* endtime;
    QPushButton* endNowButton;    // 当前时间
    QCheckBox* allDayCheck;    // 全天事件
    QComboBox* environmentBox; // 环境
    CalendarTypeModel* typeModel;  // the types in styletype
    QRadioButton* remindBeforeRadio; // 开始前
    QSpinBox* leadAmountEdit;  // the amount (with its arrows)
    QComboBox* leadUnitBox;    // 分钟 / 小时 / 天
    QRadioButton* remindAtRadio; // 时间点
    QStandardItemModel* contactModel;  // 关联人 in contactView
    QPushButton* addContactButton;
    QPushButton* deleteContactButton;
    QPushButton* openContactButton;
    QSpinBox* progressEdit;    // progress (hidden)

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool saveItem() override { return saveScheduleItem(); }
    void startNewItem() override;
    bool contactAddOffered() const override;
    bool contactOpenOffered() const override;
    bool contactChosen() const override;

private:
    void buildUi();
    QWidget* buildItemPage();
    void connectChanges();
    void resetControls();
    void fillChoices();
    void fillTypes();
    void loadRecord(const ScheduleItemRecord& r, bool wholeItem);
    ScheduleItemRecord collectRecord() const;
    void enableReminder();
    void startChanged();
    void setStart(const QDateTime& t);
    void setEnd(const QDateTime& t);
    QList<ScheduleContact> contactList() const;
    void updateHookedCommands();
    void storeAttachments(qint64 id);

    qint64 seriesId_ = -1;
    qint64 openedSlotSecs_ = 0; // the length of the slot the opener gave (setTimes)
    qint64 occurrenceId_ = -1;
    bool singleOccurrence_ = false;
    bool saving_ = false;
};
