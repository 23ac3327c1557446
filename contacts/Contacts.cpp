/*
 * Passes calls from the rest of the program on to the single contacts page and keeps the callbacks
 * through which editors, dialogs and importers are plugged in. CreateContactView records the page
 * in a QPointer that turns null when the page is destroyed, so each function that needs the page
 * tests it first. The callbacks live in function-local statics that start empty, and callers must
 * test them before use. Editors and choosers are also created here, either as modeless windows
 * that free themselves or as local dialogs whose results are copied out before they go.
 */
#include "contacts/Contacts.h"

#include "contacts/ContactFieldSets.h"
#include "contacts/ContactTreeNode.h"
#include "contacts/ContactPickerDialog.h"
#include "contacts/FieldChooserDialog.h"
#include "contacts/ContactEditor.h"
#include "contacts/ContactsPage.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/Database.h"
#include "tasks/Tasks.h"

#include <QApplication>
#include <QPointer>

namespace {

// Returns a reference so that CreateContactView can assign through it. Being local, the static is
// built on first use and does not depend on initialisation order between source files.
QPointer<ContactsPage>& contactPage()
{
    static QPointer<ContactsPage> page;
    return page;
}

Contacts::ContactEditorOpener& contactEditorOpener()
{
    static Contacts::ContactEditorOpener opener;
    return opener;
}

Contacts::ContactDateDialog& contactDateDialog()
{
    static Contacts::ContactDateDialog dialog;
    return dialog;
}

Contacts::PersonReminderDialogs& personReminderDialogs()
{
    static Contacts::PersonReminderDialogs dialogs;
    return dialogs;
}

// The modeless editor of that name, if one is open.
ContactEditor* openEditorNamed(const QString& name)
{
    // Searching the live windows needs no list of editors to maintain. The isModeless test keeps a
    // modal editor from being taken over for another caller.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* e = qobject_cast<ContactEditor*>(w);
        // A closed editor waiting to be freed is no longer open.
        if (e && e->isModeless() && e->objectName() == name && e->isVisible())
            return e;
    }
    return nullptr;
}

} // namespace

namespace Contacts {

// The pointer follows the newest page; the page itself belongs to parent.
ModuleView* CreateContactView(QWidget* parent)
{
    auto* page = new ContactsPage(parent);
    contactPage() = page;
    return page;
}

bool ContactViewExists() { return !contactPage().isNull(); }

void LoadGroupTree()
{
    if (ContactsPage* p = contactPage()) p->loadGroupTree();
}

bool FillContactList(const QString& sql, const QVariantList& params)
{
    ContactsPage* p = contactPage();
    return p && p->fillContactList(sql, params);
}

void RefreshContactRow(qint64 keyid)
{
    if (ContactsPage* p = contactPage()) p->refreshContactRow(keyid);
}

bool FindNode(qint64 keyid)
{
    ContactsPage* p = contactPage();
    return p && p->findNode(keyid);
}

void RefreshLabelTree()
{
    if (ContactsPage* p = contactPage()) p->refreshLabelTree();
}

void SelectAll()
{
    if (ContactsPage* p = contactPage()) p->selectAll();
}

// 0 is a valid answer, the root, so callers must test the optional and not the number.
std::optional<qint64> SelectedGroupKey()
{
    ContactsPage* p = contactPage();
    if (!p) return std::nullopt;
    const ContactTreeNode* n = p->selectedNode();
    if (!n || !n->isGroup) return std::nullopt;
    return n->keyid;
}

std::optional<SelectedContactNode> SelectedNode()
{
    ContactsPage* p = contactPage();
    if (!p) return std::nullopt;
    const ContactTreeNode* n = p->selectedNode();
    if (!n) return std::nullopt;
    return SelectedContactNode{n->keyid, n->isGroup};
}

// The level is counted by climbing from the parent to the root: directly under the root it is 1,
// in a group under the root 2. With three children in the parent the index is 4, which sorts after
// siblings numbered from 0 to 2.
std::optional<ContactPlacement> NewContactPlacement()
{
    ContactsPage* p = contactPage();
    if (!p) return std::nullopt;
    const ContactTreeNode* n = p->selectedNode();
    if (!n) return std::nullopt;
    const ContactTreeNode* parent = n->isGroup ? n : n->parent;
    if (!parent) return std::nullopt;
    int depth = 0;
    for (const ContactTreeNode* up = parent; up->parent; up = up->parent) ++depth;
    ContactPlacement place;
    place.parent = parent->keyid;
    place.level = depth + 1;
    place.index = int(parent->children.size()) + 1;
    return place;
}

void SetContactEditorOpener(ContactEditorOpener opener) { contactEditorOpener() = std::move(opener); }

bool HasContactEditor() { return bool(contactEditorOpener()); }

// True means only that the opener was called, not that a window came up.
bool OpenContactEditor(qint64 keyid)
{
    if (!contactEditorOpener()) return false;
    contactEditorOpener()(keyid);
    return true;
}

// A key of 0 or less is loaded as an empty string, the form for a new contact. An editor with
// unsaved changes is not loaded again, as that would overwrite what was typed. Null is returned
// while the database is closed.
QWidget* ShowContactEditor(qint64 keyid)
{
    if (!Db().isOpen()) return nullptr;
    const QString key = keyid > 0 ? QString::number(keyid) : QString();
    ContactEditor* editor = openEditorNamed(ContactEditor::nameFor(keyid));
    if (!editor) {
        editor = new ContactEditor();
        // The editor has no parent and frees itself on closing, so the returned pointer must not
        // be kept past that; a QPointer is the way to hold it.
        editor->setAttribute(Qt::WA_DeleteOnClose, true);
        editor->loadContact(key);
    } else if (!editor->isModified()) {
        editor->loadContact(key);
    }
    // show() alone would leave a minimised window minimised.
    if (editor->isMinimized()) editor->showNormal();
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

// With the database closed the default result, Cancelled with key 0, comes back without a window.
// The key, name and sex are read from the editor after exec whatever the outcome, while the local
// editor still exists.
ContactEditorResult RunContactEditor(QWidget* caller, qint64 keyid)
{
    ContactEditorResult out;
    if (!Db().isOpen()) return out;
    ContactEditor editor;
    editor.setModalUse();
    editor.loadContact(keyid > 0 ? QString::number(keyid) : QString());
    const int r = editor.exec(caller);
    // A result other than OK or Deleted, such as closing the window, counts as Cancelled.
    out.outcome = r == ContactEditor::OK        ? ContactEditorResult::Saved
                  : r == ContactEditor::Deleted ? ContactEditorResult::Deleted
                                               : ContactEditorResult::Cancelled;
    out.keyid = editor.keyid();
    out.name = editor.contactName();
    out.sex = editor.contactSex();
    return out;
}

void SetContactDateDialog(ContactDateDialog dialog) { contactDateDialog() = std::move(dialog); }
const ContactDateDialog& GetContactDateDialog() { return contactDateDialog(); }

void SetPersonReminderDialogs(PersonReminderDialogs dialogs) { personReminderDialogs() = std::move(dialogs); }
const PersonReminderDialogs& GetPersonReminderDialogs() { return personReminderDialogs(); }

QStringList SearchScopeNames() { return ContactFieldSets::scopeNames(); }

QString NormalisedSearchScope(const QString& stored) { return ContactFieldSets::normalisedScopeName(stored); }

// The new list is built aside and replaces entries only after the dialog was accepted, so a
// cancelled dialog leaves order and ticks as they were.
bool ChooseFields(QWidget* parent, const QString& title, QVector<FieldChoice>& entries)
{
    FieldChooserDialog dlg(parent);
    if (!title.isEmpty()) dlg.setWindowTitle(title);
    for (const FieldChoice& e : std::as_const(entries)) dlg.addEntry(e.entry, e.checked);
    if (dlg.exec() != QDialog::Accepted) return false;
    QVector<FieldChoice> result;
    result.reserve(dlg.entryCount());
    for (int i = 0; i < dlg.entryCount(); ++i) result.append({dlg.entryText(i), dlg.isEntryChecked(i)});
    entries = std::move(result);
    return true;
}

// "Name=uname" gives "uname" and "a=b=c" gives "b=c"; an entry without "=" gives an empty key.
QString FieldChoiceKey(const FieldChoice& choice)
{
    const int eq = int(choice.entry.indexOf(QLatin1Char('=')));
    return eq < 0 ? QString() : choice.entry.mid(eq + 1);
}

bool ChooseContacts(QWidget* parent, QVector<PickerContact>& contacts)
{
    ContactPickerDialog dlg(parent);
    // Contacts without a positive key are not offered to the picker, so they are missing from the
    // list after it is accepted.
    for (const PickerContact& c : std::as_const(contacts))
        if (c.keyid > 0) dlg.addChosenContact(QString::number(c.keyid), c.name, c.image);
    if (dlg.exec() != QDialog::Accepted) return false;
    contacts = dlg.chosen();
    return true;
}


bool PrintContactList(QWidget* parent)
{
    ContactsPage* page = contactPage();
    return page && page->printContactList(parent);
}

namespace {
// One slot per importer. The getters return a reference to the slot itself, so an importer
// installed later is seen at the next call.
ContactGroupImporter& contactCsvImporterSlot()
{
    static ContactGroupImporter importer;
    return importer;
}
ContactGroupImporter& contactVCardImporterSlot()
{
    static ContactGroupImporter importer;
    return importer;
}
ContactGroupImporter& contactOutlookImporterSlot()
{
    static ContactGroupImporter importer;
    return importer;
}
} // namespace

void SetContactCsvImporter(ContactGroupImporter importer) { contactCsvImporterSlot() = std::move(importer); }
const ContactGroupImporter& GetContactCsvImporter() { return contactCsvImporterSlot(); }
void SetContactVCardImporter(ContactGroupImporter importer) { contactVCardImporterSlot() = std::move(importer); }
const ContactGroupImporter& GetContactVCardImporter() { return contactVCardImporterSlot(); }
void SetOutlookContactImporter(ContactGroupImporter importer) { contactOutlookImporterSlot() = std::move(importer); }
const ContactGroupImporter& GetOutlookContactImporter() { return contactOutlookImporterSlot(); }

} // namespace Contacts
