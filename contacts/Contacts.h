#pragma once
// Entry points of the contacts module for the rest of the program. Other
// folders include this header, never the contact windows.
//
// The contacts page exists at most once (one per open account); every
// function that works on it does nothing while it does not exist.
#include "contacts/ContactDates.h"
#include "contacts/ContactEditorStore.h"
#include "contacts/ContactPickerStore.h"
#include "contacts/PersonReminder.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <optional>

class ModuleView;
class QWidget;

namespace Contacts {

// Creates the contacts page (the main window shows it for
// ViewKind::Contact and calls its firstLoad(), which builds the tree).
ModuleView* CreateContactView(QWidget* parent);
// True while the contacts page exists.
bool ContactViewExists();

// Rebuilds the group tree from the account (after imports).
void LoadGroupTree();
// Replaces the contact list by the rows of a select of userinfo (its
// values bound to the "?" of sql). False when there is no page or the
// statement fails; the list keeps its rows then.
bool FillContactList(const QString& sql, const QVariantList& params = {});
// Reads one contact or group again into the list (the contact editor after
// saving): its row is updated, or added when the list lacks it.
void RefreshContactRow(qint64 keyid);
// True when the group tree holds a node of that key (0: the root).
bool FindNode(qint64 keyid);
// Rebuilds the label category of the left pane while it is on display.
void RefreshLabelTree();
// The page's 全选: selects every row of the list when the list has the
// keyboard focus.
void SelectAll();
// The key of the group selected in the tree: 0 for the root "分组", none
// without page, without selection or when a contact is selected.
std::optional<qint64> SelectedGroupKey();
// The node selected in the group tree: its key (0 for the root "分组") and
// whether it is a group. None without page or selection.
struct SelectedContactNode {
    qint64 keyid = 0;
    bool isGroup = false;
};
std::optional<SelectedContactNode> SelectedNode();

// Where a contact saved now would go in the group tree: under the group
// selected in the tree, or the group of the selected contact, as its last
// child. None without page or selection.
std::optional<ContactPlacement> NewContactPlacement();

// Opening the contact editor on a contact (0: a new contact). Empty until
// the contact editor is installed; the commands that need it (新人脉,
// opening a contact) are offered only while it is set.
using ContactEditorOpener = std::function<void(qint64 keyid)>;
void SetContactEditorOpener(ContactEditorOpener opener);
bool HasContactEditor();
// Runs the opener; false when there is none.
bool OpenContactEditor(qint64 keyid);

// ---- The contact editor "新人脉" ----------------------------------------------
// The editor window of a contact (its name "formuseredit" + keyid; 0: the
// editor of a new contact): an open one is found, else one is made. An
// editor without unsaved changes loads the contact again (one more
// reading); one with unsaved changes is only raised. Shown, not modal.
QWidget* ShowContactEditor(qint64 keyid);

// A private editor run modally above caller on a contact (0: a new one),
// without 保存 and 保存并新增 (the contact circles' members).
struct ContactEditorResult {
    enum Outcome { Cancelled, Saved, Deleted };
    Outcome outcome = Cancelled;
    qint64 keyid = 0;
    QString name; // uname
    QString sex;  // uxb
};
ContactEditorResult RunContactEditor(QWidget* caller, qint64 keyid);

// ---- Dialogs of the schedule folder the editor uses ------------------------
// The birthday dialog "设置生日提醒" (also "设置纪念日提醒"): the editor's
// buttons beside 生日 and 婚纪念日 are offered only while it is set.
using ContactDateDialog = std::function<ContactDateAnswer(QWidget* parent, const ContactDateRequest& request)>;
void SetContactDateDialog(ContactDateDialog dialog);
const ContactDateDialog& GetContactDateDialog();

// The contact reminder dialog "提醒设置" (the editor's 人脉提醒, offered only
// while edit is set). edit shows it seeded with the reminder and its message
// and updates both on 确定; generate writes the contact's usertable rows from
// them (inside the editor's save transaction; false fails the save).
struct PersonReminderDialogs {
    std::function<bool(QWidget* parent, PersonReminder& reminder, QString& message)> edit;
    std::function<bool(qint64 keyid, const PersonReminder& reminder, const QString& message)> generate;
};
void SetPersonReminderDialogs(PersonReminderDialogs dialogs);
const PersonReminderDialogs& GetPersonReminderDialogs();

// ---- The contact picker "选择" -----------------------------------------------
// Shows the picker window-modally above parent with contacts as the chosen
// list (entries without key or name are left out). On 确定 contacts becomes
// the chosen list in the user's order and the result is true; on 取消 or Esc
// contacts is left alone.
bool ChooseContacts(QWidget* parent, QVector<PickerContact>& contacts);

// ---- The quick search's scopes ([USERSET] qvname) ------------------------
// The six scopes in menu order, as the settings offer them.
QStringList SearchScopeNames();
// A stored scope in the spelling the settings show (an older spelling of a
// scope is read as that scope); any other text unchanged.
QString NormalisedSearchScope(const QString& stored);

// ---- The field chooser "自定义" ---------------------------------------------
// An entry "caption=key" and its tick.
struct FieldChoice {
    QString entry;
    bool checked = false;
};
// Shows the field chooser window-modally above parent with the entries and
// the title (the chooser's own "自定义" when empty). On 确定 the entries
// come back in the user's order with their ticks and the result is true;
// otherwise they are left alone.
bool ChooseFields(QWidget* parent, const QString& title, QVector<FieldChoice>& entries);
// The key of an entry: the text after its first "=".
QString FieldChoiceKey(const FieldChoice& choice);

// ---- Printing ----------------------------------------------------------------
// The main window's print command while the contacts page is shown: the
// contact list as it is shown, through the printer dialog. False without
// page or when nothing was printed.
bool PrintContactList(QWidget* parent);

// ---- Importers of the exchange folder (导入人脉到此组) -------------------------
// Each item of the group tree's submenu is offered once its importer is set;
// the page reads its tree again after the importer returns. targetGroup is
// the group the contacts go to (0: the top level).
using ContactGroupImporter = std::function<void(QWidget* parent, qint64 targetGroup)>;
// "CSV": the CSV import wizard for contacts into the group.
void SetContactCsvImporter(ContactGroupImporter importer);
const ContactGroupImporter& GetContactCsvImporter();
// "vCard(名片)": the import dialog for vCard files (as the main menu starts
// it; it takes no group).
void SetContactVCardImporter(ContactGroupImporter importer);
const ContactGroupImporter& GetContactVCardImporter();
// "OutLook联系人": the contacts of the local item store into the group.
void SetOutlookContactImporter(ContactGroupImporter importer);
const ContactGroupImporter& GetOutlookContactImporter();

} // namespace Contacts
