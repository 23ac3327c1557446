#pragma once
// The window of a record editor (the task editor, the schedule item editor):
// what such an editor does alike around its own pages.
//
// - The tool bar: 保存, 保存并关闭, 保存并新增, 标记完成, the editor's own
//   commands, 删除, 关闭 (Esc).
// - The controls of its first page that every record carries: 主题, 标签,
//   重要性, 类型, 提醒 with its date, time and 设置, 行动备注, 附件, a list of
//   contacts (添加, 删除, 打开, its shortcut menu) and 总结. The editor builds
//   its page in its own order and calls the builders below row by row.
// - The closing commands and their subject checks, the question about unsaved
//   changes (closing, another record, the program's end), the modal run, and
//   what follows every save (the collected inbox item goes, the caller's
//   handler runs).
//
// An editor that returns to the subject (returnsToSubject_) asks again about
// a blank subject when the user chose to save on closing or on leaving the
// record: 是 takes the user to it and keeps the window; otherwise such a
// record closes (or is left) unsaved. Its 保存并新增 also shows the first
// page when it takes the user back to a blank subject.
#include "core/EditorRegistry.h"
#include "core/ModalEditorLoop.h"

#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

class AttachmentList;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTime;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTimeEdit;
class QToolBar;
class QVBoxLayout;
class LinkTextEdit;
class ValueListRead;

class RecordEditorWindow : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    enum Result { Cancel = 0, OK = 1 };

    ~RecordEditorWindow() override;

    // The sound a new record's reminder plays.
    static QString defaultSound();

    // Modal mode: 保存 and 保存并新增 are off, the closing commands end the
    // run with OK or Cancel, and the window is not freed when it closes.
    void setModalMode(bool modal);
    bool modalMode() const { return modalMode_; }
    // Shows the editor modally above caller until it closes; OK or Cancel.
    int exec(QWidget* caller = nullptr);
    int result() const { return result_; }

    // ---- Presets (after opening a record, before showing) --------------------
    void setSubject(const QString& subject);
    void setNotes(const QString& notes);
    void setLabels(const QString& labels);
    void setInBasketItem(qint64 key);
    void setAfterSave(std::function<void(qint64 id)> handler);

    // ---- Results ----------------------------------------------------------------
    QString curid() const { return curid_; }
    qint64 goalId() const { return goalId_; }
    QString subject() const;
    QString labels() const;
    QString reminderActionPath() const { return reminderAction_; }

    // Asks about unsaved changes before the editor takes another record:
    // false when the user cancelled (or a save failed).
    bool confirmSwitch();

    // ---- RecordEditor ------------------------------------------------------
    QWidget* editorWindow() override { return this; }
    bool isModified() const override { return modified_; }
    bool saveRecord() override;
    QString editorCaption() const override;
    // A record is stored with a subject only: without one it is kept.
    bool savableAsItStands() const override;
    void takeDraft(const QVariantMap& fields) override;
    // Saved, or kept as a draft where it cannot be; then the window closes.
    void leaveAccount() override;
    void abandonWork() override { modified_ = false; }

    // ---- Commands ----------------------------------------------------------
    void saveCommand();           // 保存
    void saveAndClose();          // 保存并关闭
    void saveAndNew();            // 保存并新增
    virtual void markComplete() = 0;   // 标记完成
    void closeCommand();          // 关闭, Esc
    virtual void pickLabels() = 0;         // the link 标签
    virtual void editCalendarTypes() = 0;  // the link 类型
    virtual void addContacts() = 0;        // 添加 of the contacts (the contact picker)
    virtual void removeContacts() = 0;     // 删除 of the contacts
    virtual void openContact() = 0;        // 打开, double click

    // ---- The controls every record editor has --------------------------------
    QToolBar* toolbar;
    QAction* actSave;            // 保存 (Alt+S)
    QAction* actSaveClose;       // 保存并关闭 (Alt+Q)
    QAction* actSaveNew;         // 保存并新增 (Alt+N)
    QAction* actComplete;        // 标记完成
    QAction* actDelete;          // 删除
    QAction* actClose;           // 关闭 (Esc)
    QLineEdit* subjectEdit;      // 主题
    QLabel* labelsLink;          // 标签
    QComboBox* placesnames;      // labels text
    QComboBox* importanceBox;    // 重要性
    QLabel* typesLink;           // 类型
    QComboBox* styletype;
    QCheckBox* isalarm;          // 提 醒
    QDateEdit* remindDateEdit;
    QTimeEdit* remindTimeEdit;
    QLabel* reminderLink;        // 设置
    LinkTextEdit* taskremark;    // 行动备注
    AttachmentList* fileListView;
    QPushButton* addFileButton;
    QPushButton* deleteFileButton;
    QListView* contactView;      // the contacts
    LinkTextEdit* summaryEdit;   // 总结

protected:
    // A top-level window named name with the caption title and the icon
    // res/image/<title>.ico.
    RecordEditorWindow(const QString& name, const QString& title, QWidget* parent);

    // The one shared editor of a kind; created (owned by nobody, freed on
    // close) when create is true and there is none.
    template <class Editor>
    static Editor* sharedInstance(bool create)
    {
        static QPointer<Editor> editor;
        if (!editor && create) {
            editor = new Editor();
            editor->setAttribute(Qt::WA_DeleteOnClose, true);
        }
        return editor;
    }

    // ---- What each editor does its own way ----------------------------------
    // Writes the record; false (and the failure said) when nothing was written.
    virtual bool saveItem() = 0;
    // After 保存并新增 saved: the editor takes a new record.
    virtual void startNewItem() = 0;
    // The contact list's shortcut menu offers 添加 and 打开 when these say so;
    // 删除 and 打开 act on a chosen contact.
    virtual bool contactAddOffered() const = 0;
    virtual bool contactOpenOffered() const = 0;
    virtual bool contactChosen() const = 0;

    // ---- Building the window ------------------------------------------------------
    // The window's size (at least what its pages want without scrolling),
    // made smaller where the screen's free area cannot hold it, centred on
    // the main window's screen.
    void placeWindow(int width, int height);
    // The editor's pages in a frame that scrolls them once the window is
    // smaller than the pages want (a small screen), so the window can always
    // be made small enough to fit; at the pages' own size nothing scrolls.
    QWidget* scrollingPages(QTabWidget* pages);
    // The tool bar on top; ownCommands adds the editor's own commands between
    // 标记完成 and 删除. 删除 is the editor's to connect.
    void addToolbar(QVBoxLayout* top, const std::function<void()>& ownCommands = {});
    // The rows of the first page, each on the next row of grid g (whose
    // widget is the page).
    void addSubjectRow(QGridLayout* g, int& row);
    void addLabelsRow(QGridLayout* g, int& row);
    void addNotesRow(QGridLayout* g, int& row);
    void addAttachmentRow(QGridLayout* g, int& row);
    // The contact list under caption with its model and the buttons 添加 and
    // 删除 (add<kind>Button, delete<kind>Button) and, when open is given, 打开
    // (open<kind>Button).
    QStandardItemModel* addContactRow(QGridLayout* g, int& row, const QString& caption, const QString& kind,
                                      QPushButton*& add, QPushButton*& remove, QPushButton** open = nullptr);
    // 总结 with its caption, on the last row.
    void addSummaryRow(QGridLayout* g, int row, const QString& caption);
    // The page's columns, and the links of its notes.
    void finishPage(QGridLayout* g);
    // 重要性 with its four levels and their marks.
    void newImportanceBox(QWidget* page, const std::function<QIcon(int level)>& mark);
    // The link 类型 (opening editCalendarTypes()).
    void newTypesLink(QWidget* page);
    // 提 醒.
    void newReminderBox(QWidget* page);
    // The reminder's date, its time (typedTime: one that takes typed digits)
    // and the link 设置 (the editor's to connect).
    void newReminderMoment(QWidget* page, bool typedTime);
    // The reminder row: 提 醒, then what alarm holds, the date and time,
    // spacing (when above 0) and 设置.
    void addReminderRow(QGridLayout* g, int& row, QHBoxLayout* alarm, int spacing);

    // Widgets of the page.
    static QLabel* newLink(const QString& text, const QString& name, QWidget* parent);
    // A caption that acts as a link while linked is true.
    static void setLinkText(QLabel* label, const QString& text, bool linked);
    static QComboBox* newCombo(const QString& name, bool editable, QWidget* parent);
    static LinkTextEdit* newMemo(const QString& name, QWidget* parent);
    // Refills an editable list with values, keeping its text.
    static void refillChoices(QComboBox* box, const QStringList& values);
    // Shows text in an editable list without choosing an entry.
    static void setChoiceText(QComboBox* box, const QString& text);

    // ---- The shared controls' values --------------------------------------------
    // Connects what the shared controls change to setModifiedByUser().
    void connectSharedChanges();
    // Empties the shared controls for a new record; its reminder at now.
    void resetSharedControls(const QDateTime& now);
    // Loads the first page's shared values.
    void showImportance(int importance, int none);
    void showReminderMoment(const QDateTime& at);
    QDateTime alarmMoment() const;
    // Forgets the record and what the last caller preset.
    void forgetRecord();
    // Shows the stored attachments of owner id of kind.
    void loadAttachments(qint64 id, int kind);
    // The page shown first, after a record was opened: the editor is ready.
    void showReady();

    // ---- The contacts ------------------------------------------------------------
    struct ContactItem {
        qint64 key = 0;
        QString name;
        int image = 2;  // 0 male, 1 female, 2 not given
    };
    void addContactItem(qint64 key, const QString& name, int image);
    QList<ContactItem> contactItems() const;
    void clearContactItems();
    // 添加: pick (the contact picker, taking a list of Picked seeded with the
    // listed contacts) replaces the listed contacts on OK.
    template <class Picked, class Pick>
    void pickContactItems(const Pick& pick)
    {
        QVector<Picked> chosen;
        for (const ContactItem& c : contactItems()) chosen.append({c.key, c.name, c.image});
        if (!pick(this, chosen)) return;
        clearContactItems();
        for (const Picked& c : std::as_const(chosen)) addContactItem(c.key, c.name, c.icon);
        setModifiedByUser();
    }

    // ---- Behaviour -----------------------------------------------------------------
    void setModifiedByUser();
    void focusSubject();
    // Ends the window: OK or Cancel for a modal run; skipQuestion: closing
    // asks nothing about unsaved changes.
    void closeWithResult(int result, bool skipQuestion);
    // The three-way subject check of the closing commands: true to go on
    // with the save; false when the command stops here (closed without
    // saving, or back to the subject).
    bool closingSubjectCheck();
    // The goal picker: a new goal and its path in box.
    void pickGoalWith(QLineEdit* box, const std::function<bool(QWidget*, qint64&, QString&)>& picker);
    // A sound or program file picked for target (a path to nothing keeps
    // target); filesOnly: the path must be a file.
    void pickActionFile(QString& target, const std::function<bool(QWidget*, QString&)>& picker, bool filesOnly);
    // A save that failed: said, false.
    bool saveFailed(const QString& error);
    // After a save of record id: the collected inbox item goes and the
    // caller's handler runs.
    void handOverSaved(qint64 id);
    // Opens a link of the program.
    static void openInternalLink(const QString& url);

    void closeEvent(QCloseEvent* event) override;

    QTabWidget* pageTabs_ = nullptr;
    bool returnsToSubject_ = false;
    QString curid_;
    qint64 goalId_ = 0;
    bool goalFixed_ = false;
    qint64 inBasketItemKey_ = 0;
    std::function<void(qint64)> afterSave_;
    bool modalMode_ = false;
    bool modified_ = false;
    bool ready_ = false;
    bool updating_ = false;
    // The read of the values other records hold (a list's items, filled a
    // moment after the editor shows on a large account).
    QPointer<ValueListRead> valueListRead_;
    QString reminderAction_;
    bool flagA_ = true;
    bool flagB_ = true;
    int result_ = Cancel;
    bool skipCloseQuestion_ = false;
    ModalEditorLoop modalLoop_;

private:
    // A blank subject when the user chose to save: true when the window stays for it.
    bool blankSubjectKept();

    QStandardItemModel* contactModel_ = nullptr;
    QPushButton* contactOpenButton_ = nullptr;
};
