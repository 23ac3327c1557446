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
#include "core/EditorRegistry.h"
#include "core/ModalEditorLoop.h"
#include "schedule/ScheduleItemStore.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class AttachmentList;
class CalendarTypeModel;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;
class QTimeEdit;
class QToolBar;
class RepeatRulePage;
class TRichEditUrl;

class TrcForm8 : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    enum Result { Cancel = 0, OK = 1 };

    explicit TrcForm8(QWidget* parent = nullptr);
    ~TrcForm8() override;

    // The shared editor; created (owned by nobody, freed on close) when
    // create is true and there is none.
    static TrcForm8* sharedEditor(bool create);

    // Resets the editor and loads an item. Either argument may be "-1" (not
    // given): a series id loads the whole item when its row exists, "-1"
    // with an occurrence id loads that occurrence as an item of its own (a
    // save makes it a new series); an empty second argument only resets.
    void OpenScheduleItem(const QString& seriesId, const QString& occurrenceId);
    // Modal mode: 保存 and 保存并新增 are off, the closing commands end the
    // run with OK or Cancel, and the window is not freed when it closes.
    void SetModalMode(bool modal);
    bool modalMode() const { return modalMode_; }
    // Shows the editor modally above caller until it closes; OK or Cancel.
    int exec(QWidget* caller = nullptr);
    int result() const { return result_; }

    // The recurrence's day boxes and range end after a caller preset the
    // start of a new item.
    void ResetRecurrenceDefaults();
    // Writes the item; false (and the failure said) when nothing was written.
    bool SaveScheduleItem();

    // ---- Presets (after OpenScheduleItem, before showing) -------------------
    void setSubject(const QString& subject);
    void setNotes(const QString& notes);
    void setLabels(const QString& labels);
    void setTimes(const QDateTime& start, const QDateTime& end);
    void setGoal(qint64 goalId, const QString& path, bool fixed);
    void setInboxItem(qint64 key);
    void setAfterSave(std::function<void(qint64 seriesId)> handler);
    void addAttachments(const QList<TDoc>& docs);
    // One occurrence edited alone: 重复 off and the recurrence page hidden.
    void hideRecurrencePage();

    // ---- Results and state ----------------------------------------------
    QString curid() const { return curid_; }
    qint64 seriesId() const { return seriesId_; }
    qint64 occurrenceId() const { return occurrenceId_; }
    bool singleOccurrence() const { return singleOccurrence_; }
    qint64 goalId() const { return goalId_; }
    QString subject() const;
    QString labels() const;
    QDateTime endMoment() const;
    int progress() const;
    QString reminderActionPath() const { return reminderAction_; }
    static QString defaultSound();

    // Asks about unsaved changes before the editor takes another item:
    // false when the user cancelled (or a save failed).
    bool confirmSwitch();

    // ---- RecordEditor ------------------------------------------------------
    QWidget* editorWindow() override { return this; }
    bool isModified() const override { return modified_; }
    bool saveRecord() override;
    QString editorCaption() const override;

    // ---- Commands ----------------------------------------------------------
    void saveCommand();        // 保存
    void saveAndClose();       // 保存并关闭
    void saveAndNew();         // 保存并新增
    void markComplete();       // 标记完成
    void deleteItem();         // 删除
    void closeCommand();       // 关闭, Esc
    void pickLabels();         // the link 标签
    void editCalendarTypes();  // the link 类型
    void pickGoal();           // the link 归属目标
    void pickReminderAction(); // the link 设置
    void addContacts();        // 添加 of the contacts
    void removeContacts();     // 删除 of the contacts
    void openContact();        // 打开, double click

    // ---- The window's controls -----------------------------------------------
    QToolBar* toolbar;
    QAction* actSave;          // 保存 (Alt+S)
    QAction* actSaveClose;     // 保存并关闭 (Alt+Q)
    QAction* actSaveNew;       // 保存并新增 (Alt+N)
    QAction* actComplete;      // 标记完成
    QAction* actDelete;        // 删除
    QAction* actClose;         // 关闭 (Esc)
    QTabWidget* PageControl3;
    QWidget* TabSheet1;        // 日程
    RepeatRulePage* TabSheet2; // 重复周期
    QCheckBox* isxhalarm;      // 重复 (on the recurrence page)
    // 日程
    QLineEdit* Edit1;          // 主题
    QLabel* goalLink;          // 归属目标 (a link while a goal picker exists)
    QLineEdit* Edit4;          // the goal path (read-only)
    QDateEdit* startdate;
    QTimeEdit* starttime;
    QPushButton* startNowButton;  // 当前时间
    QDateEdit* enddate;
    QTimeEdit* endtime;
    QPushButton* endNowButton;    // 当前时间
    QCheckBox* CheckBox1;      // 全天事件
    QLabel* labelsLink;        // 标签
    QComboBox* placesnames;
    QComboBox* ComboBox1;      // 环境
    QComboBox* ComboBox2;      // 重要性
    QLabel* typesLink;         // 类型
    QComboBox* styletype;
    CalendarTypeModel* typeModel;
    QCheckBox* isalarm;        // 提 醒
    QRadioButton* RadioButton1; // 开始前
    QSpinBox* Edit3;           // the amount (with its arrows)
    QComboBox* ComboBox4;      // 分钟 / 小时 / 天
    QRadioButton* RadioButton2; // 时间点
    QDateEdit* DateTimePicker3;
    QTimeEdit* DateTimePicker4;
    QLabel* reminderLink;      // 设置
    TRichEditUrl* taskremark;  // 行动备注
    AttachmentList* fileListView;
    QPushButton* addFileButton;
    QPushButton* deleteFileButton;
    QListView* ListView1;      // 关联人
    QStandardItemModel* contactModel;
    QPushButton* addContactButton;
    QPushButton* deleteContactButton;
    QPushButton* openContactButton;
    TRichEditUrl* Memo5;       // 总结
    QSpinBox* SpinEdit1;       // progress (hidden)

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QWidget* buildItemPage();
    void connectChanges();
    void resetControls();
    void fillChoices();
    void fillTypes();
    void loadRecord(const ScheduleItemRecord& r, bool wholeItem);
    ScheduleItemRecord collectRecord() const;
    void setModifiedByUser();
    void enableReminder();
    void startChanged();
    void setStart(const QDateTime& t);
    void setEnd(const QDateTime& t);
    void addContactItem(const ScheduleContact& c);
    QList<ScheduleContact> contactList() const;
    void updateHookedCommands();
    void focusSubject();
    // Ends the window: OK or Cancel for a modal run; skipQuestion: closing
    // asks nothing about unsaved changes.
    void closeWithResult(int result, bool skipQuestion);
    // The three-way subject check of 保存并关闭: true to go on with the save.
    bool closingSubjectCheck();
    void storeAttachments(qint64 id);

    QString curid_;
    qint64 seriesId_ = -1;
    qint64 occurrenceId_ = -1;
    bool singleOccurrence_ = false;
    qint64 goalId_ = 0;
    bool goalFixed_ = false;
    qint64 inboxItemKey_ = 0;
    std::function<void(qint64)> afterSave_;
    bool modalMode_ = false;
    bool modified_ = false;
    bool ready_ = false;
    bool updating_ = false;
    bool saving_ = false;
    QString reminderAction_;
    bool flagA_ = true;
    bool flagB_ = true;
    int result_ = Cancel;
    bool skipCloseQuestion_ = false;
    ModalEditorLoop modalLoop_;
};
