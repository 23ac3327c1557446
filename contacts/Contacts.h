#pragma once
// Entry points of the contacts module for the rest of the program. Other
// folders include this header, never the contact windows.
//
// The contacts page exists at most once (one per open account); every
// function that works on it does nothing while it does not exist.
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

// Opening the contact editor on a contact (0: a new contact). Empty until
// the contact editor exists; the commands that need it (新人脉, opening a
// contact) are offered only while it is set.
using ContactEditorOpener = std::function<void(qint64 keyid)>;
void SetContactEditorOpener(ContactEditorOpener opener);
bool HasContactEditor();
// Runs the opener; false when there is none.
bool OpenContactEditor(qint64 keyid);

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

} // namespace Contacts
