/*
 * Runs the contact picking window, in which the list widgets themselves hold the working state. A
 * browsing node or the quick search asks ContactPickerStore for contacts, and showCandidates()
 * replaces the middle list with the answer. Category items carry their own SQL and parameters, so
 * one handler, categoryChosen(), serves three of the browsing views. The add commands copy
 * contacts from the middle list to the chosen list through addContact(), which refuses duplicates,
 * and chosen() builds the result from that list. The group tree is loaded once in the constructor;
 * the other modes query when chooseMode() selects them.
 */
#include "contacts/ContactPickerDialog.h"

#include "contacts/ContactIcons.h"
#include "contacts/ContactListReader.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/ContactViewLayout.h"
#include "core/DataModule.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The key and image roles sit on contact items in both lists. Candidates store the key as a
// number, while chosen items store it as the string addChosenContact() received, so code reading
// the chosen list trims and parses it.
constexpr int kPickerKeyRole = Qt::UserRole + 1;
constexpr int kPickerImageRole = Qt::UserRole + 2;
// The SQL and parameter roles sit on column 0 of category items. An item without them is a plain
// heading.
constexpr int kPickerSqlRole = Qt::UserRole + 3;
constexpr int kPickerParamsRole = Qt::UserRole + 4;

// The pictures of the picker's lists: 0 male, 1 female, 2 not known.
QIcon pickerIcon(int image)
{
    static const int kPictures[] = {ContactIconMale, ContactIconFemale, ContactIconOther};
    // The image may come straight from a caller of addChosenContact(), so it is clamped before it
    // indexes the array: 5 shows the last picture and -1 the first.
    return ContactIcons::icon(kPictures[std::clamp(image, 0, 2)]);
}

QTreeWidget* makePickerCategoryTree(QWidget* parent, const QString& name)
{
    auto* t = new QTreeWidget(parent);
    t->setObjectName(name);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    return t;
}

} // namespace

// Builds the widgets before the group tree is loaded, because the model and view used at the end
// are created in buildUi(). The search scope is read once here and stays the same for the life of
// the dialog.
ContactPickerDialog::ContactPickerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmselectuser"));
    setWindowTitle(QStringLiteral("选择"));
    // CustomizeWindowHint replaces the default decorations with the ones listed, so the window has
    // a title, a system menu and a close button but no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    scope_ = ContactFieldSets::scopeOf(ContactViewLayout::read().searchScope);
    buildUi();
    resize(718, 563);
    // Centring uses the dialog's size, so it must follow resize(). At 718 by 563 the corner lies
    // 358 pixels left of and 281 above the centre of the screen's free area.
    if (QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The tree has to be in the model before its root can be looked up and expanded. Later
    // switches back to the group mode show this same tree without reading it again.
    groupModel_->resetTree(ContactPickerStore(Db()).loadGroupTree());
    groupTree_->expand(groupModel_->indexOf(groupModel_->root()));
}

ContactPickerDialog::~ContactPickerDialog() = default;

void ContactPickerDialog::buildUi()
{
    // Left: the browsing modes over their views.
    modeBox_ = new QComboBox(this);
    modeBox_->setObjectName(QStringLiteral("ComboBox1"));
    // The order must match the enum Mode, because the index of the picked entry is passed to
    // chooseMode() as the mode: 星级 is entry 4, which is ByStars.
    modeBox_->addItems({QStringLiteral("分组"), QStringLiteral("标签"), QStringLiteral("单位"), QStringLiteral("职务"),
                         QStringLiteral("星级"), QStringLiteral("位置"), QStringLiteral("联系记录")});
    categoryStack_ = new QStackedWidget(this);

    groupModel_ = new ContactTreeModel(this);
    groupTree_ = new QTreeView(categoryStack_);
    groupTree_->setObjectName(QStringLiteral("DyTreeView1"));
    // The model is set before the connection below, since setModel() gives the view a new
    // selection model and a connection to an earlier one would stay silent.
    groupTree_->setModel(groupModel_);
    groupTree_->setHeaderHidden(true);
    groupTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(groupTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { groupNodeChosen(i); });
    connect(groupTree_, &QTreeView::doubleClicked, this, &ContactPickerDialog::groupNodeActivated);
    categoryTree_ = makePickerCategoryTree(categoryStack_, QStringLiteral("TreeView2"));
    starTree_ = makePickerCategoryTree(categoryStack_, QStringLiteral("TreeView3"));
    labelList_ = new QTreeWidget(categoryStack_);
    labelList_->setObjectName(QStringLiteral("ListView6"));
    labelList_->setRootIsDecorated(false);
    labelList_->setHeaderLabels({QStringLiteral("标签"), QString()});
    labelList_->header()->resizeSection(0, 120);
    labelList_->header()->resizeSection(1, 30);
    // The three widgets share one handler, which works because their items use the same data
    // roles. The signal also fires with a null item when the current item goes away.
    for (QTreeWidget* t : {categoryTree_, starTree_, labelList_})
        connect(t, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { categoryChosen(item); });
    // A stacked widget shows the first page added to it, so the group tree goes first to agree
    // with the combo box's initial entry. Pages are later switched by widget, not by index, as
    // several modes share categoryTree_.
    categoryStack_->addWidget(groupTree_);
    categoryStack_->addWidget(labelList_);
    categoryStack_->addWidget(categoryTree_);
    categoryStack_->addWidget(starTree_);
    // activated is sent for a choice by the user and not for setCurrentIndex(), so chooseMode()
    // can set the box without calling itself again.
    connect(modeBox_, &QComboBox::activated, this, &ContactPickerDialog::chooseMode);

    auto* left = new QVBoxLayout;
    left->addWidget(modeBox_);
    left->addWidget(categoryStack_, 1);

    // Middle: the quick search above the candidates.
    findEdittext = new QLineEdit(this);
    findEdittext->setObjectName(QStringLiteral("findEdittext"));
    // The hint is real text in the box, not Qt's placeholder property. It is set before
    // textChanged is connected, so opening the dialog starts no search.
    findEdittext->setText(placeholderText());
    findEdittext->installEventFilter(this);
    connect(findEdittext, &QLineEdit::textChanged, this, [this] { runSearch(); });
    connect(findEdittext, &QLineEdit::returnPressed, this, [this] { runSearch(); });
    searchButton_ = new QToolButton(this);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    searchButton_->setText(QStringLiteral("搜索"));
    connect(searchButton_, &QToolButton::clicked, this, [this] { runSearch(); });
    findPopupMenu = new QMenu(this);
    findPopupMenu->setObjectName(QStringLiteral("findPopupMenu"));
    // Each entry captures its own scope and searches with it at once. scope_ is left alone, so
    // further typing goes back to the stored scope.
    for (const QString& name : ContactFieldSets::scopeNames()) {
        const ContactSearchScope scope = ContactFieldSets::scopeOf(name);
        findPopupMenu->addAction(name, this, [this, scope] { runSearchScope(scope); });
    }
    findButton_ = new QToolButton(this);
    findButton_->setObjectName(QStringLiteral("SpeedButton2"));
    findButton_->setArrowType(Qt::DownArrow);
    connect(findButton_, &QToolButton::clicked, this, [this] { findPopupMenu->popup(QCursor::pos()); });
    auto* find = new QHBoxLayout;
    find->addWidget(findEdittext, 1);
    find->addWidget(searchButton_);
    find->addWidget(findButton_);

    contactList_ = new QListWidget(this);
    contactList_->setObjectName(QStringLiteral("ListView1"));
    contactList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    contactList_->setIconSize(QSize(16, 16));
    connect(contactList_, &QListWidget::itemDoubleClicked, this, [this] { addSelected(); });
    auto* middle = new QVBoxLayout;
    middle->addLayout(find);
    middle->addWidget(contactList_, 1);

    // The buttons between the lists.
    auto button = [this](const QString& name, const QString& text, void (ContactPickerDialog::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default, and Enter in the search box would then also
        // click one of them. That is why OK and Cancel below have it switched off too.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(button(QStringLiteral("addButton"), QStringLiteral("添加 ->"), &ContactPickerDialog::addSelected));
    moves->addWidget(button(QStringLiteral("addAllButton"), QStringLiteral("添加全部"), &ContactPickerDialog::addAll));
    moves->addWidget(button(QStringLiteral("removeButton"), QStringLiteral("<- 删除"), &ContactPickerDialog::removeSelected));
    moves->addWidget(button(QStringLiteral("removeAllButton"), QStringLiteral("删除全部"), &ContactPickerDialog::removeAll));
    moves->addStretch(1);

    // Right: the chosen contacts.
    chosenList_ = new QListWidget(this);
    chosenList_->setObjectName(QStringLiteral("ListView2"));
    chosenList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    chosenList_->setViewMode(QListView::IconMode);
    chosenList_->setIconSize(QSize(32, 32));
    chosenList_->setGridSize(QSize(80, 60));
    // Icon mode lets the user drag items about by default; Static keeps them in the grid.
    chosenList_->setMovement(QListView::Static);
    chosenList_->setResizeMode(QListView::Adjust);
    chosenList_->setWordWrap(true);
    connect(chosenList_, &QListWidget::itemDoubleClicked, this, [this] { removeSelected(); });
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("选中的人脉："), this));
    right->addWidget(chosenList_, 1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(middle, 3);
    columns->addLayout(moves, 0);
    columns->addLayout(right, 3);

    auto* all = button(QStringLiteral("Button1"), QStringLiteral("全部人脉"), &ContactPickerDialog::listAllContacts);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(all);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
}

// ---------------------------------------------------------------- the chosen list

void ContactPickerDialog::addChosenContact(const QString& keyid, const QString& caption, int image)
{
    // Unlike addContact(), this does not look for the key in the list, so a caller that seeds the
    // same key twice gets two items.
    if (keyid.trimmed().isEmpty() || caption.isEmpty()) return;
    auto* item = new QListWidgetItem(pickerIcon(image), caption, chosenList_);
    item->setData(kPickerKeyRole, keyid);
    item->setData(kPickerImageRole, image);
}

QVector<PickerContact> ContactPickerDialog::chosen() const
{
    QVector<PickerContact> out;
    for (int i = 0; i < chosenList_->count(); ++i) {
        const QListWidgetItem* item = chosenList_->item(i);
        bool ok = false;
        const qint64 key = item->data(kPickerKeyRole).toString().trimmed().toLongLong(&ok);
        // Seeded keys are free text. " 42 " is returned as 42, while a key that is no number stays
        // visible in the list but is left out of the result.
        if (!ok) continue;
        out.append({key, item->text(), item->data(kPickerImageRole).toInt()});
    }
    return out;
}

bool ContactPickerDialog::isChosen(qint64 keyid) const
{
    // A key that does not parse counts as 0 here. addContact() asks for keys above 0, so such an
    // item never passes for the contact being added.
    for (int i = 0; i < chosenList_->count(); ++i)
        if (chosenList_->item(i)->data(kPickerKeyRole).toString().trimmed().toLongLong() == keyid) return true;
    return false;
}

void ContactPickerDialog::addContact(const PickerContact& c)
{
    // The same contact is chosen once; another contact whose name only
    // begins alike is a contact of its own.
    if (c.keyid <= 0 || isChosen(c.keyid)) return;
    // A contact with an empty name gets this far but is then dropped by addChosenContact().
    addChosenContact(QString::number(c.keyid), c.name, c.image);
}

void ContactPickerDialog::addSelected()
{
    // Walking the list by row, instead of using selectedItems(), adds the contacts in the order
    // shown, whatever order they were clicked in.
    for (int i = 0; i < contactList_->count(); ++i) {
        const QListWidgetItem* item = contactList_->item(i);
        if (!item->isSelected()) continue;
        addContact({item->data(kPickerKeyRole).toLongLong(), item->text(), item->data(kPickerImageRole).toInt()});
    }
}

void ContactPickerDialog::addAll()
{
    for (int i = 0; i < contactList_->count(); ++i) {
        const QListWidgetItem* item = contactList_->item(i);
        addContact({item->data(kPickerKeyRole).toLongLong(), item->text(), item->data(kPickerImageRole).toInt()});
    }
}

void ContactPickerDialog::removeSelected()
{
    // The selection is copied first because deleting an item also takes it out of the list and
    // changes the selection.
    const QList<QListWidgetItem*> items = chosenList_->selectedItems();
    for (QListWidgetItem* item : items) delete item;
}

void ContactPickerDialog::removeAll() { chosenList_->clear(); }

// ---------------------------------------------------------------- candidates

void ContactPickerDialog::showCandidates(QVector<PickerContact> contacts, bool sorted)
{
    // The vector is passed by value, so sorting it leaves the caller's data alone. Unsorted
    // results keep the order of the query.
    if (sorted) ContactPickerStore::sortByName(contacts);
    contactList_->clear();
    for (const PickerContact& c : std::as_const(contacts)) {
        auto* item = new QListWidgetItem(pickerIcon(c.image), c.name, contactList_);
        item->setData(kPickerKeyRole, c.keyid);
        item->setData(kPickerImageRole, c.image);
    }
}

void ContactPickerDialog::fillFrom(const QString& sql, const QVariantList& params)
{
    // Heading items have no SQL. Choosing one, or a query that fails below, leaves the candidates
    // as they were.
    if (sql.isEmpty()) return;
    QVector<PickerContact> contacts;
    if (!ContactPickerStore(Db()).candidates(sql, params, contacts)) return;
    showCandidates(std::move(contacts), true);
}

void ContactPickerDialog::listAllContacts() { fillFrom(ContactPickerStore::allContactsSql(), {}); }

void ContactPickerDialog::groupNodeChosen(const QModelIndex& index)
{
    const ContactTreeNode* n = groupModel_->nodeOf(index);
    if (!n || !n->isGroup) return;
    // The query matches the direct parent, so contacts in subgroups are not listed with the outer
    // group.
    fillFrom(ContactPickerStore::groupMembersSql(), {n->keyid});
}

void ContactPickerDialog::groupNodeActivated(const QModelIndex& index)
{
    const ContactTreeNode* n = groupModel_->nodeOf(index);
    // A double click on a group adds nothing; the tree view's own handling opens or closes it.
    if (!n || n->isGroup) return;
    // The tree's man, woman and other pictures are the lists' 0, 1 and 2.
    addContact({n->keyid, n->text, std::clamp(n->icon - int(ContactIconMale), 0, 2)});
}

void ContactPickerDialog::categoryChosen(QTreeWidgetItem* item)
{
    if (!item) return;
    // For the top item of a category tree both roles are unset, which gives an empty string here,
    // and fillFrom() returns at once.
    fillFrom(item->data(0, kPickerSqlRole).toString(), item->data(0, kPickerParamsRole).toList());
}

void ContactPickerDialog::fillCategoryTree(QTreeWidget* tree, const PickerCategory& root)
{
    // Clearing a tree with a current item would report a change of item. With signals blocked,
    // refilling does not disturb the candidates; they change when the user picks a node.
    QSignalBlocker block(tree);
    tree->clear();
    auto* top = new QTreeWidgetItem(tree, {root.caption});
    // A lambda cannot call itself by an auto name, hence the std::function. The recursion handles
    // any depth: places() returns cities below their places, the other trees are flat.
    std::function<void(QTreeWidgetItem*, const QVector<PickerCategory>&)> addChildren =
        [&](QTreeWidgetItem* parent, const QVector<PickerCategory>& children) {
            for (const PickerCategory& c : children) {
                auto* item = new QTreeWidgetItem(parent, {c.caption});
                item->setData(0, kPickerSqlRole, c.sql);
                item->setData(0, kPickerParamsRole, c.params);
                addChildren(item, c.children);
            }
        };
    addChildren(top, root.children);
    tree->expandAll();
}

void ContactPickerDialog::chooseMode(int mode)
{
    // Keeps the box in step when the mode is set from code and not by the user.
    if (modeBox_->currentIndex() != mode) modeBox_->setCurrentIndex(mode);
    const ContactPickerStore store(Db());
    switch (mode) {
    case ByGroup: categoryStack_->setCurrentWidget(groupTree_); break;
    case ByLabel: {
        QSignalBlocker block(labelList_);
        labelList_->clear();
        for (const PickerCategory& c : store.labels()) {
            auto* item = new QTreeWidgetItem(labelList_, {c.caption, QString::number(c.count)});
            item->setIcon(0, ContactIcons::icon(ContactIconGroup));
            item->setData(0, kPickerSqlRole, c.sql);
            item->setData(0, kPickerParamsRole, c.params);
        }
        categoryStack_->setCurrentWidget(labelList_);
        break;
    }
    // Company, position, place and record modes take turns in one tree, so it must be refilled on
    // each switch; the star tree is refilled as well, which brings its counts up to date.
    case ByCompany: fillCategoryTree(categoryTree_, store.companies()); categoryStack_->setCurrentWidget(categoryTree_); break;
    case ByPosition: fillCategoryTree(categoryTree_, store.positions()); categoryStack_->setCurrentWidget(categoryTree_); break;
    case ByStars: fillCategoryTree(starTree_, store.stars()); categoryStack_->setCurrentWidget(starTree_); break;
    case ByPlace: fillCategoryTree(categoryTree_, store.places()); categoryStack_->setCurrentWidget(categoryTree_); break;
    case ByRecords:
        fillCategoryTree(categoryTree_, store.recordWindows(Clock::today()));
        categoryStack_->setCurrentWidget(categoryTree_);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- quick search

void ContactPickerDialog::runSearch() { runSearchScope(scope_); }

void ContactPickerDialog::runSearchScope(ContactSearchScope scope)
{
    const QString text = findEdittext->text();
    // Restoring the hint fires textChanged like any edit. Without this check the hint itself would
    // be searched for and would replace the candidates.
    if (text == placeholderText()) return;
    QVector<PickerContact> contacts;
    const ContactPickerStore store(Db());
    switch (scope) {
    case ContactSearchScope::Name:
        // For empty text searchByName() returns false, so the current candidates stay.
        if (store.searchByName(text, contacts)) showCandidates(std::move(contacts), true);
        return;
    case ContactSearchScope::Basic:
    case ContactSearchScope::Personal:
    case ContactSearchScope::Family:
    case ContactSearchScope::Customer:
    case ContactSearchScope::AllFields:
        // For empty text searchFields() succeeds with no contacts, so here the list is emptied,
        // unlike the name search.
        if (store.searchFields(scope, text, contacts)) showCandidates(std::move(contacts), false);
        return;
    case ContactSearchScope::None: return;
    }
}

bool ContactPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Gaining focus clears the box, whether it holds the hint or an earlier search, and losing it
    // with nothing but blanks brings the hint back. The event still goes to the base class, so the
    // line edit handles its focus as usual.
    if (watched == findEdittext) {
        if (event->type() == QEvent::FocusIn) findEdittext->setText(QString());
        else if (event->type() == QEvent::FocusOut && findEdittext->text().trimmed().isEmpty())
            findEdittext->setText(placeholderText());
    }
    return QDialog::eventFilter(watched, event);
}
