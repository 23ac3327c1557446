/*
 * Shows the members of a contact's circle as icons and lets the user choose, add, open and remove
 * them. The item model is the only place the circle is kept: setMembers fills it, the commands
 * change it, and members rebuilds the list from it for whoever saves the contact. setMembers and
 * clear emit nothing themselves, so filling the page does not report a change.
 */
#include "contacts/ContactCirclePage.h"

#include "contacts/ContactIcons.h"
#include "contacts/ContactListRow.h"
#include "contacts/Contacts.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// An item's text holds just the member's name; its keyid and picture number travel in these two
// roles, from which members reads them back.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int PictureRole = Qt::UserRole + 2;

QIcon memberIcon(int picture)
{
    const int index = picture == 0 ? ContactIconMale : picture == 1 ? ContactIconFemale : ContactIconOther;
    return QIcon(ContactIcons::pixmap(index, 32));
}

} // namespace

ContactCirclePage::ContactCirclePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("circlePage"));
    model_ = new QStandardItemModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("ListView5"));
    list_->setModel(model_);
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(32, 32));
    list_->setGridSize(QSize(88, 64));
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setWordWrap(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The clicked index is dropped because openMember works on the list's current item, which the
    // double click has just set.
    connect(list_, &QListView::doubleClicked, this, [this] { openMember(); });

    removeButton_ = new QPushButton(QStringLiteral("移除"), this);
    removeButton_->setObjectName(QStringLiteral("removeMemberButton"));
    newButton_ = new QPushButton(QStringLiteral("新建人脉"), this);
    newButton_->setObjectName(QStringLiteral("newMemberButton"));
    connect(removeButton_, &QPushButton::clicked, this, &ContactCirclePage::removeMember);
    connect(newButton_, &QPushButton::clicked, this, &ContactCirclePage::newMember);
    chooseButton_ = new QPushButton(QStringLiteral("选择人脉"), this);
    chooseButton_->setObjectName(QStringLiteral("chooseMembersButton"));
    connect(chooseButton_, &QPushButton::clicked, this, &ContactCirclePage::chooseMembers);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chooseButton_);
    buttons->addWidget(newButton_);
    buttons->addWidget(removeButton_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(list_, 1);
}

void ContactCirclePage::clear() { model_->clear(); }

void ContactCirclePage::chooseMembers()
{
    QVector<PickerContact> contacts;
    for (const ContactCircleMember& m : members()) {
        bool ok = false;
        const qint64 key = m.keyid.trimmed().toLongLong(&ok);
        // The picker works with numeric keys, so a member whose keyid is no number is not handed
        // to it.
        if (ok) contacts.append({key, m.name, m.icon});
    }
    // The same vector carries the present members in and the choice out; a false answer leaves the
    // circle as it was.
    if (!Contacts::ChooseContacts(window(), contacts)) return;
    // Without an ownKey function the key is -1, the same value as for a contact not yet stored.
    const qint64 own = ownKey ? ownKey() : -1;
    QVector<ContactCircleMember> chosen;
    for (const PickerContact& c : std::as_const(contacts)) {
        if (c.keyid == own) continue;
        chosen.append({QString::number(c.keyid), c.name, c.image});
    }
    // The choice replaces the whole list, so names and pictures now come from the picker.
    setMembers(chosen);
    if (!chosen.isEmpty()) Q_EMIT modified();
}

void ContactCirclePage::appendMember(const ContactCircleMember& m)
{
    auto* item = new QStandardItem(memberIcon(m.icon), m.name);
    item->setEditable(false);
    item->setData(m.keyid, KeyRole);
    item->setData(m.icon, PictureRole);
    item->setToolTip(m.name);
    model_->appendRow(item);
}

void ContactCirclePage::setMembers(const QVector<ContactCircleMember>& members)
{
    // Emptying first makes a second call replace the members instead of adding to them.
    clear();
    for (const ContactCircleMember& m : members) appendMember(m);
}

QVector<ContactCircleMember> ContactCirclePage::members() const
{
    QVector<ContactCircleMember> out;
    // Row order is the circle's order, and so the order in which the members are written when the
    // result is formatted.
    for (int r = 0; r < model_->rowCount(); ++r) {
        const QStandardItem* item = model_->item(r);
        out << ContactCircleMember{item->data(KeyRole).toString(), item->text(), item->data(PictureRole).toInt()};
    }
    return out;
}

void ContactCirclePage::removeMember()
{
    const QModelIndex i = list_->currentIndex();
    // An item can stay current after its selection is gone, so both are checked; otherwise the
    // button could remove a member that is not highlighted.
    if (!i.isValid() || !list_->selectionModel()->isSelected(i)) return;
    model_->removeRow(i.row());
}

void ContactCirclePage::openMember()
{
    const QModelIndex i = list_->currentIndex();
    if (!i.isValid()) return;
    QStandardItem* item = model_->item(i.row());
    bool ok = false;
    const qint64 key = item->data(KeyRole).toString().trimmed().toLongLong(&ok);
    const Contacts::ContactEditorResult r = Contacts::RunContactEditor(window(), ok ? key : 0);
    if (r.outcome == Contacts::ContactEditorResult::Deleted) {
        // The member is gone: it leaves the circle.
        model_->removeRow(i.row());
        Q_EMIT modified();
        return;
    }
    // Only a saved contact can have a new name or sex; any other outcome leaves the item
    // untouched.
    if (r.outcome != Contacts::ContactEditorResult::Saved) return;
    const int picture = ContactCircle::iconForSex(r.sex);
    item->setText(r.name);
    item->setToolTip(r.name);
    item->setIcon(memberIcon(picture));
    // The role must change along with the icon: members reports the role, so the old picture
    // number would otherwise come back the next time the list is filled.
    item->setData(picture, PictureRole);
    Q_EMIT modified();
}

void ContactCirclePage::newMember()
{
    const Contacts::ContactEditorResult r = Contacts::RunContactEditor(window(), 0);
    // A member needs a stored key to be linked by, so an editor closed without saving, or one that
    // returns no positive key, adds nothing.
    if (r.outcome != Contacts::ContactEditorResult::Saved || r.keyid <= 0) return;
    appendMember({QString::number(r.keyid), r.name, ContactCircle::iconForSex(r.sex)});
    // appendMember puts the item last, so the last row is the new member.
    list_->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
    Q_EMIT modified();
}
