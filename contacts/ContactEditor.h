#pragma once
// The contact editor "新人脉": one contact with every field on four field
// pages, its labels, circle, portrait, places, birthday and anniversary,
// person reminder, records, links, photos and attachments, written back in
// one save.
//
// Modeless use: Contacts::ShowContactEditor finds or makes the window named
// "formuseredit" + keyid, loads the contact and shows it; it frees itself
// when it closes. Modal use (Contacts::RunContactEditor): a private window
// without 保存 and 保存并新增 whose run ends with OK, Deleted or Cancel.
#include "contacts/ContactDates.h"
#include "contacts/ContactEditorStore.h"
#include "contacts/PersonReminder.h"
#include "core/ChangeNotices.h"
#include "core/EditorKinds.h"
#include "core/EditorRegistry.h"
#include "core/ModalEditorLoop.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class AttachmentList;
struct ContactFieldEntry;
class ContactCaptionLabel;
class ContactCirclePage;
class ContactLinksPage;
class ContactPhotosPage;
class ContactRecordsPage;
class ContactStarsBox;
class PlaceNames;
class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class LinkTextEdit;
class ValueListRead;

class ContactEditor : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    enum Result { Cancel = 0, OK = 1, Deleted = 2 };

    explicit ContactEditor(QWidget* parent = nullptr);
    ~ContactEditor() override;

    // The component name of the editor of a contact.
    static QString nameFor(qint64 keyid);

    // Fills the editor with the stored contact of that key (one more
    // reading), or prepares a new contact when the key is empty or names no
    // contact.
    void loadContact(const QString& key);
    // Writes the editor's state; false (after its message) when nothing was
    // written.
    bool saveContact();

    // Modal use: 保存 and 保存并新增 hidden, closing ends the run.
    void setModalUse();
    bool isModeless() const { return modeless_; }
    int exec(QWidget* caller);
    int result() const { return result_; }

    // ---- Commands -----------------------------------------------------------
    void saveCommand();         // 保存
    void saveAndClose();        // 保存并关闭
    void saveAndNew();          // 保存并新增
    void deleteContact();       // 删除
    void closeCommand();        // 关闭, Esc
    void chooseBirthday();      // the button beside 生日
    void chooseAnniversary();   // the button beside 婚纪念日
    void editPersonReminder();  // 人脉提醒
    void addPortrait();         // the placeholder button, 添加图像
    void savePortraitAs();      // 另存为
    void removePortrait();      // 删除图像
    void renameCaption(int number); // a click on custom caption 1..12
    void mailTo(const QString& column);  // the pictures beside the addresses
    void openWebPage();         // the picture beside 网页地址
    void pickLabels();          // 标签: the contact label manager

    // ---- State --------------------------------------------------------------
    qint64 keyid() const { return curKey_; }
    bool isNewContact() const { return isNew_; }
    QString contactName() const;
    QString contactSex() const;
    const ContactDate& birthday() const { return birthday_; }
    const ContactDate& anniversary() const { return anniversary_; }
    const PersonReminder& personReminder() const { return reminder_; }
    QDateTime lastContactTime() const { return lastContact_; }
    bool hasPortrait() const;
    // The control of a column (the first page that has one wins).
    QWidget* columnControl(const QString& column) const { return controls_.value(column); }
    // A column-named control's text.
    QString columnText(const QString& column) const;
    void setColumnText(const QString& column, const QString& text);

    // ---- RecordEditor ---------------------------------------------------------
    QWidget* editorWindow() override { return this; }
    bool isModified() const override { return modified_; }
    bool saveRecord() override;
    QString editorCaption() const override;
    QString editorKind() const override { return EditorKinds::contact(); }
    // A contact is stored with a name only: without one it is kept.
    bool savableAsItStands() const override { return !contactName().isEmpty(); }
    void takeDraft(const QVariantMap& fields) override;
    void discardWork() override;
    void abandonWork() override { modified_ = false; }

    // ---- Controls -------------------------------------------------------------
    QToolBar* toolbar;
    QAction* actSave;           // 保存 (Alt+S)
    QAction* actSaveClose;      // 保存并关闭 (Alt+Q)
    QAction* actSaveNew;        // 保存并新增 (Alt+N)
    QAction* actDelete;         // 删除
    QAction* actClose;          // 关闭 (Esc)
    QTabWidget* pageTabs;       // the editor's pages
    QTabWidget* fieldSetTabs;       // 个人详情, 家庭教育, 客户关系
    QWidget* basicPage;         // 基本信息
    ContactStarsBox* ulevel;
    QLineEdit* labelsEdit;      // the labels text
    QPushButton* labelsButton;  // 标签: the contact label manager
    QLineEdit* birthdayText;    // 生日 (read-only)
    QToolButton* birthdayButton;
    QLineEdit* anniversaryText; // 婚纪念日 (read-only)
    QToolButton* anniversaryButton;
    QPushButton* reminderButton; // 人脉提醒
    QLabel* portraitBox;        // 80 x 80
    QToolButton* addPortraitButton;
    QMenu* portraitMenu;
    QAction* actAddPortrait;
    QAction* actSavePortrait;
    QAction* actRemovePortrait;
    ContactRecordsPage* recordsPage;
    ContactLinksPage* linksPage;
    ContactCirclePage* circlePage;
    ContactPhotosPage* photosPage;
    AttachmentList* fileListView;
    QLabel* statusPanel;
    ContactCaptionLabel* customCaption(int number) const { return captions_.value(number); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    QWidget* buildFieldPage(int page);
    QWidget* buildFieldControl(const ContactFieldEntry& f, QWidget* content, QWidget*& cell);
    void buildPortrait(QWidget* content, QGridLayout* grid);
    QWidget* buildAttachmentPage();
    void fillValueLists();
    void connectChanges();
    void markModified();
    void applyRow(const ContactRow& row);
    void showDates();
    void showPortrait(const QImage& picture);
    void refillCities(bool keepText);
    void countryChanged();
    void provinceChanged();
    void clearFieldPages();
    void closeWithResult(int result, bool skipQuestion);
    void onRecordChanged(RecordKind kind, qint64 id, ChangeKind change);
    void onAccountClosing();
    void writeStatus(const QString& inserted, const QString& updated);
    void updateDialogButtons();
    bool collectInput(ContactSaveInput& in);
    QString privateFolder();

    // Editor state.
    qint64 curKey_ = -1;
    bool isNew_ = true;
    bool modified_ = false;
    bool modeless_ = true;
    bool loading_ = false;
    bool saving_ = false;
    bool ready_ = false;
    int result_ = Cancel;
    bool skipCloseQuestion_ = false;
    ModalEditorLoop modalLoop_;
    std::optional<ContactRow> loaded_;
    ContactDate birthday_;
    ContactDate anniversary_;
    bool anniversaryTouched_ = false;
    bool birthdayTouched_ = false;
    PersonReminder reminder_;
    PersonReminder reminderSaved_;
    bool reminderDialogUsed_ = false;
    QDateTime lastContact_;
    QImage portrait_;             // the picture the box shows (null: none)
    PortraitChange portraitChange_ = PortraitChange::Keep;
    QString portraitFile_;        // the chosen file, or the private copy of the stored portrait
    QString workFolder_;          // this editor's private files
    std::unique_ptr<PlaceNames> places_;
    // The read of the values other contacts hold (the lists' items).
    QPointer<ValueListRead> valueListRead_;

    QHash<QString, QWidget*> controls_;  // column -> control, first page wins
    QHash<int, ContactCaptionLabel*> captions_;
};
