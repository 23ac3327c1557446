#include "contacts/Contacts.h"

#include "contacts/ContactFieldSets.h"
#include "contacts/ContactTreeNode.h"
#include "contacts/Tfrmselfields.h"
#include "contacts/Tfuserfrm.h"

#include <QPointer>

namespace {

QPointer<Tfuserfrm>& contactPage()
{
    static QPointer<Tfuserfrm> page;
    return page;
}

Contacts::ContactEditorOpener& contactEditorOpener()
{
    static Contacts::ContactEditorOpener opener;
    return opener;
}

} // namespace

namespace Contacts {

ModuleView* CreateContactView(QWidget* parent)
{
    auto* page = new Tfuserfrm(parent);
    contactPage() = page;
    return page;
}

bool ContactViewExists() { return !contactPage().isNull(); }

void LoadGroupTree()
{
    if (Tfuserfrm* p = contactPage()) p->LoadGroupTree();
}

bool FillContactList(const QString& sql, const QVariantList& params)
{
    Tfuserfrm* p = contactPage();
    return p && p->FillContactList(sql, params);
}

void RefreshContactRow(qint64 keyid)
{
    if (Tfuserfrm* p = contactPage()) p->RefreshContactRow(keyid);
}

bool FindNode(qint64 keyid)
{
    Tfuserfrm* p = contactPage();
    return p && p->FindNode(keyid);
}

void RefreshLabelTree()
{
    if (Tfuserfrm* p = contactPage()) p->RefreshLabelTree();
}

void SelectAll()
{
    if (Tfuserfrm* p = contactPage()) p->SelectAll();
}

std::optional<qint64> SelectedGroupKey()
{
    Tfuserfrm* p = contactPage();
    if (!p) return std::nullopt;
    const ContactTreeNode* n = p->selectedNode();
    if (!n || !n->isGroup) return std::nullopt;
    return n->keyid;
}

void SetContactEditorOpener(ContactEditorOpener opener) { contactEditorOpener() = std::move(opener); }

bool HasContactEditor() { return bool(contactEditorOpener()); }

bool OpenContactEditor(qint64 keyid)
{
    if (!contactEditorOpener()) return false;
    contactEditorOpener()(keyid);
    return true;
}

QStringList SearchScopeNames() { return ContactFieldSets::scopeNames(); }

QString NormalisedSearchScope(const QString& stored) { return ContactFieldSets::normalisedScopeName(stored); }

bool ChooseFields(QWidget* parent, const QString& title, QVector<FieldChoice>& entries)
{
    Tfrmselfields dlg(parent);
    if (!title.isEmpty()) dlg.setWindowTitle(title);
    for (const FieldChoice& e : std::as_const(entries)) dlg.addEntry(e.entry, e.checked);
    if (dlg.exec() != QDialog::Accepted) return false;
    QVector<FieldChoice> result;
    result.reserve(dlg.entryCount());
    for (int i = 0; i < dlg.entryCount(); ++i) result.append({dlg.entryText(i), dlg.isEntryChecked(i)});
    entries = std::move(result);
    return true;
}

QString FieldChoiceKey(const FieldChoice& choice)
{
    const int eq = int(choice.entry.indexOf(QLatin1Char('=')));
    return eq < 0 ? QString() : choice.entry.mid(eq + 1);
}

} // namespace Contacts
