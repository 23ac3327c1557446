/*
 * Lists the labels of one LabelStore family so the user can tick, create, rename, merge, order and
 * delete them, and returns the ticked names as one text. loadFamily() must run first: it chooses
 * the family that store() opens and fills the LabelListModel; runPicker() then sets the ticks,
 * runs the dialog and reads them back. Label edits go to the store at once, so 取消 gives up only
 * the new ticks. Sorting, removal and delayed caption edits change row numbers, so rows are
 * followed by serial. A negative indexnum marks a row not stored yet.
 */
#include "core/LabelPickerDialog.h"

#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Also a marker: a new label whose edit ends with this caption unchanged is dropped by
// captionEdited().
const QString kNewLabelCaption = QStringLiteral("新标签");
} // namespace

// The rows of the picker: one label each, with its tick, usage count and
// manual order. A caption edit is handed to the dialog after the editor has
// closed, so its questions never run inside the view's commit.
class LabelListModel : public QAbstractTableModel {
public:
    // The serial stays with a label when its row number changes. Serials start at 1, so 0 can
    // stand for no row.
    struct Item {
        int serial = 0;
        QString name;
        int usage = -1;    // -1: created in the dialog, no count
        int indexnum = -1; // -1: not stored yet
        bool checked = false;
    };

    explicit LabelListModel(LabelPickerDialog* form) : QAbstractTableModel(form), form_(form) {}

    // The dialog writes fields here directly and must then call changed(); adding or removing rows
    // goes through reset(), append() or removeAt(), which tell the view.
    QList<Item> items;

    // A valid parent has no rows: the tree view shows a flat list.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(items.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= items.size()) return {};
        const Item& it = items[index.row()];
        if (index.column() == 0) {
            if (role == Qt::DisplayRole || role == Qt::EditRole) return it.name;
            if (role == Qt::CheckStateRole) return it.checked ? Qt::Checked : Qt::Unchecked;
        } else if (role == Qt::DisplayRole && it.usage >= 0) {
            // A count of 0 is shown, while -1 leaves the cell blank.
            return QString::number(it.usage);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section == 0) return QStringLiteral("标签");
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0) f |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
        return f;
    }

    // A tick is stored at once. A caption is only passed on: true means the edit was taken for
    // checking, and the row keeps its old name until captionEdited() writes the new one.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || index.row() >= items.size()) return false;
        if (role == Qt::CheckStateRole) {
            items[index.row()].checked = value.toInt() == Qt::Checked;
            Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
            return true;
        }
        if (role == Qt::EditRole) {
            const int serial = items[index.row()].serial;
            const QString text = value.toString();
            // The serial is turned into a row only when the timer fires, since the row may have
            // moved or gone by then. The dialog is the timer's context, so a destroyed dialog gets
            // no call.
            QTimer::singleShot(0, form_, [form = form_, this, serial, text] {
                const int row = rowOf(serial);
                if (row >= 0) form->captionEdited(row, text);
            });
            return true;
        }
        return false;
    }

    // Gives -1 once the row is gone; setCurrentRow() takes that as clearing the selection.
    int rowOf(int serial) const
    {
        for (int i = 0; i < items.size(); ++i)
            if (items[i].serial == serial) return i;
        return -1;
    }

    // Keeps the serials found in the list. A model reset drops the view's selection, so
    // sortItems() sets it again afterwards.
    void reset(const QList<Item>& list)
    {
        beginResetModel();
        items = list;
        endResetModel();
    }

    // Gives the row a fresh serial whatever the item carried, unlike reset().
    void append(Item item)
    {
        item.serial = ++serial_;
        beginInsertRows({}, int(items.size()), int(items.size()));
        items << item;
        endInsertRows();
    }

    // The row must exist. Later rows move up by one, so loops that remove several rows run from
    // the end.
    void removeAt(int row)
    {
        beginRemoveRows({}, row, row);
        items.removeAt(row);
        endRemoveRows();
    }

    // Covers both columns, because a move changes the usage count shown in a row as well as its
    // caption.
    void changed(int row) { Q_EMIT dataChanged(index(row, 0), index(row, 1)); }

    int nextSerial() { return ++serial_; }

private:
    LabelPickerDialog* form_;
    int serial_ = 0;
};

LabelPickerDialog::LabelPickerDialog(QWidget* parent, const QString& name) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral("管理/选择标签"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Only a starting value: runPicker() sets the modality again for its own parent.
    if (parent) setWindowModality(Qt::WindowModal);

    model_ = new LabelListModel(this);
    labelList = new QTreeView(this);
    labelList->setObjectName(QStringLiteral("ListView1"));
    labelList->setRootIsDecorated(false);
    labelList->setUniformRowHeights(true);
    labelList->setModel(model_);
    labelList->setSelectionMode(QAbstractItemView::SingleSelection);
    labelList->setSelectionBehavior(QAbstractItemView::SelectRows);
    labelList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    labelList->setColumnWidth(0, 200);

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Without auto-default buttons, Enter in the list does not press one of them, 确定 included.
        b->setAutoDefault(false);
        return b;
    };
    newButton = button(QStringLiteral("新建"), "newButton");
    renameButton = button(QStringLiteral("重命名"), "renameButton");
    upButton = button(QStringLiteral("上移"), "upButton");
    downButton = button(QStringLiteral("下移"), "downButton");
    deleteButton = button(QStringLiteral("删除"), "deleteButton");
    byUsageCheck = new QCheckBox(QStringLiteral("使用频率排序"), this);
    byUsageCheck->setObjectName(QStringLiteral("CheckBox1"));
    byUsageCheck->setChecked(true);
    okButton = button(QStringLiteral("确定"), "okButton");
    cancelButton = button(QStringLiteral("取消"), "cancelButton");

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {newButton, renameButton, upButton, downButton, deleteButton}) side->addWidget(b);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(labelList, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(byUsageCheck);
    bottom->addStretch();
    bottom->addWidget(okButton);
    bottom->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(412, 330);

    connect(newButton, &QPushButton::clicked, this, &LabelPickerDialog::newLabel);
    connect(renameButton, &QPushButton::clicked, this, &LabelPickerDialog::renameLabel);
    connect(upButton, &QPushButton::clicked, this, &LabelPickerDialog::moveUp);
    connect(downButton, &QPushButton::clicked, this, &LabelPickerDialog::moveDown);
    connect(deleteButton, &QPushButton::clicked, this, &LabelPickerDialog::deleteLabels);
    // clicked, unlike toggled, is not sent by setChecked(), so loadFamily() can set the box
    // without writing config.ini.
    connect(byUsageCheck, &QCheckBox::clicked, this, &LabelPickerDialog::sortOrderClicked);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

LabelPickerDialog::~LabelPickerDialog() = default;

// Made anew for each use from the current family_, so it follows the last loadFamily().
LabelStore LabelPickerDialog::store() const { return LabelStore(Db(), family_); }

// Takes over a heap-allocated dialog that has been loaded, and deletes it. labels is the input for
// the ticks and is overwritten only after 确定.
bool LabelPickerDialog::runPicker(LabelPickerDialog* dialog, QWidget* parent, QString& labels)
{
    // exec() runs an event loop in which the dialog can be destroyed along with its parent; the
    // QPointer then turns null, and the call ends as a cancel without a second delete.
    QPointer<LabelPickerDialog> dlg = dialog;
    dlg->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dlg->checkLabels(labels);
    const bool ok = dlg->exec() == QDialog::Accepted;
    if (!dlg) return false;
    if (ok) labels = dlg->getCheckedLabels();
    delete dlg.data();
    return ok;
}

void LabelPickerDialog::loadFamily(LabelStore::Family family, const QString& iniSection, const QString& iniKey)
{
    family_ = family;
    iniSection_ = iniSection;
    iniKey_ = iniKey;
    if (store().ascendingOrder() || iniSection_.isEmpty()) {
        // A family kept in its manual order only: no sort choice.
        byUsageCheck->setChecked(false);
        byUsageCheck->hide();
    } else {
        IniFile ini(ConfigIniPath());
        // Sorting by usage is the choice when config.ini holds none.
        byUsageCheck->setChecked(ini.readBool(iniSection_, iniKey_, true));
    }
    // Moving works on the manual order, so both buttons are off while usage decides the positions.
    upButton->setEnabled(!byUsageCheck->isChecked());
    downButton->setEnabled(!byUsageCheck->isChecked());

    QList<LabelListModel::Item> list;
    for (const LabelStore::Label& l : store().labels()) {
        LabelListModel::Item it;
        // reset() issues no serials, so each row needs its own here before the list is handed
        // over.
        it.serial = model_->nextSerial();
        it.name = l.name;
        it.usage = store().showsUsage() ? l.usage : -1;
        it.indexnum = l.indexnum;
        list << it;
    }
    model_->reset(list);
    sortItems();
}

// Sorts a copy and hands it back through reset(), then finds the selected label again by serial.
// Ascending families use indexnum upwards; the others use usage or indexnum downwards, with equal
// keys in the order of Gbk::compare().
void LabelPickerDialog::sortItems()
{
    const int current = currentRow();
    const int serial = current >= 0 ? model_->items[current].serial : 0;
    const bool byUsage = byUsageCheck->isChecked();
    QList<LabelListModel::Item> list = model_->items;
    if (store().ascendingOrder()) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.indexnum < b.indexnum; });
        model_->reset(list);
        if (serial) setCurrentRow(model_->rowOf(serial));
        return;
    }
    std::stable_sort(list.begin(), list.end(), [byUsage](const auto& a, const auto& b) {
        // An unknown usage counts as 0: usages 5, -1 and 0 sort as 5 first, then the other two by
        // name. By indexnum, an unstored row (-1) comes after the stored ones numbered 0 or more.
        const int ka = byUsage ? std::max(a.usage, 0) : a.indexnum;
        const int kb = byUsage ? std::max(b.usage, 0) : b.indexnum;
        if (ka != kb) return ka > kb;
        return Gbk::compare(a.name, b.name) < 0;
    });
    model_->reset(list);
    if (serial) setCurrentRow(model_->rowOf(serial));
}

void LabelPickerDialog::sortOrderClicked()
{
    {
        IniFile ini(ConfigIniPath());
        ini.writeBool(iniSection_, iniKey_, byUsageCheck->isChecked());
    }
    sortItems();
    upButton->setEnabled(!byUsageCheck->isChecked());
    downButton->setEnabled(!byUsageCheck->isChecked());
}

// Only adds ticks and clears none, so it expects freshly loaded rows. Names match in any letter
// case.
void LabelPickerDialog::checkLabels(const QString& labels)
{
    const QStringList names = LabelStore::splitLabels(labels);
    if (names.isEmpty()) return;
    int ticked = 0;
    // Stops as soon as as many rows are ticked as there are names.
    for (int row = 0; row < model_->items.size() && ticked < names.size(); ++row) {
        auto& it = model_->items[row];
        for (const QString& n : names) {
            if (it.name.compare(n, Qt::CaseInsensitive) == 0) {
                it.checked = true;
                ++ticked;
                model_->changed(row);
                break;
            }
        }
    }
}

// The names come in the order the rows have now, not in the order of the text given to
// checkLabels().
QString LabelPickerDialog::getCheckedLabels() const
{
    QStringList names;
    for (const auto& it : model_->items)
        if (it.checked) names << it.name;
    return LabelStore::joinLabels(names);
}

// For a row out of range, value() yields a default Item: empty caption, no tick, usage and index
// -1.
int LabelPickerDialog::itemCount() const { return int(model_->items.size()); }
QString LabelPickerDialog::itemCaption(int row) const { return model_->items.value(row).name; }
bool LabelPickerDialog::isItemChecked(int row) const { return model_->items.value(row).checked; }
int LabelPickerDialog::itemUsage(int row) const { return model_->items.value(row).usage; }
int LabelPickerDialog::itemIndex(int row) const { return model_->items.value(row).indexnum; }

// Reads the selection rather than the view's current index, so it is -1 after setCurrentRow()
// cleared the selection.
int LabelPickerDialog::currentRow() const
{
    const QModelIndexList rows = labelList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void LabelPickerDialog::setCurrentRow(int row)
{
    if (row < 0 || row >= model_->items.size()) {
        labelList->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // Sets the current index and the selection together, since currentRow() reads the selection.
    labelList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The row exists only in the list, with indexnum -1, until captionEdited() stores it; the editor
// opens at once for the real name.
void LabelPickerDialog::newLabel()
{
    LabelListModel::Item it;
    it.name = kNewLabelCaption;
    model_->append(it);
    const int row = itemCount() - 1;
    setCurrentRow(row);
    labelList->setFocus();
    labelList->edit(model_->index(row, 0));
}

void LabelPickerDialog::renameLabel()
{
    const int row = currentRow();
    if (row < 0) return;
    labelList->setFocus();
    labelList->edit(model_->index(row, 0));
}

// Runs after the editor has closed, with a valid row. It stores a new label or renames a stored
// one, and asks before merging when the name is taken. On a refused name the row keeps its old
// caption and can be edited again.
void LabelPickerDialog::captionEdited(int row, const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty()) return;  // the caption stays
    // Kept because the row number can be out of date after the store calls and the question below.
    const int serial = model_->items[row].serial;

    LabelStore labels = store();
    // indexnum stays negative after a refused name, so the next edit of the row comes here again.
    if (model_->items[row].indexnum < 0) {
        // A label made by 新建.
        if (name == kNewLabelCaption) {
            model_->removeAt(row);
            return;
        }
        switch (labels.check(name)) {
        case LabelStore::Check::Reserved:
            MsgBox::warn(this, QStringLiteral("不能添加标签 ") + name + QStringLiteral("！"));
            return;
        case LabelStore::Check::Exists:
            MsgBox::show(this, QStringLiteral("标签“") + name + QStringLiteral("”已经存在,请重新修改！"),
                         QMessageBox::Question, QMessageBox::Ok);
            return;
        case LabelStore::Check::Empty:
            return;
        case LabelStore::Check::Ok:
            break;
        }
        // Puts the label last in either order: with three rows above it an ascending family gets
        // 3, after 0, 1, 2; elsewhere 0 lies below the 3, 2, 1 that move() assigns.
        const int indexnum = labels.ascendingOrder() ? row : 0;
        if (!labels.add(name, indexnum)) return;
        row = model_->rowOf(serial);
        if (row < 0) return;
        model_->items[row].name = name;
        model_->items[row].indexnum = indexnum;
        model_->changed(row);
        labelsChanged();
        return;
    }

    const QString old = model_->items[row].name;
    if (name == old) return;
    switch (labels.check(name, old)) {
    case LabelStore::Check::Empty:
        return;
    case LabelStore::Check::Reserved:
        MsgBox::warn(this, QStringLiteral("不能添加标签 ") + name + QStringLiteral("！"));
        return;
    case LabelStore::Check::Ok:
        if (labels.rename(old, name)) {
            model_->items[row].name = name;
            model_->changed(row);
        }
        break;
    case LabelStore::Check::Exists: {
        const QString q = QStringLiteral("标签“") + name + QStringLiteral("”已经存在，是否将所有使用“") + old +
                          QStringLiteral("”的内容的标签变更为“") + name + QStringLiteral("”，并删除标签“") + old +
                          QStringLiteral("”");
        // No leaves store and list untouched, so the old caption stays.
        if (MsgBox::show(this, q, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        if (!labels.merge(old, name)) break;
        row = model_->rowOf(serial);
        if (row < 0) break;
        bool checked = model_->items[row].checked;
        QString stored = name;
        // The edited row survives and the other rows of that name go, found in any letter case.
        // Their tick passes to it, so a label ticked under either name stays ticked.
        for (int i = int(model_->items.size()) - 1; i >= 0; --i) {
            const auto& other = model_->items[i];
            if (other.serial != serial && other.name.compare(name, Qt::CaseInsensitive) == 0) {
                checked = checked || other.checked;
                // The spelling already in the list wins: typing "HOME" where "Home" exists leaves
                // "Home".
                stored = other.name;
                model_->removeAt(i);
            }
        }
        // Removing a row above has shifted this one, so its number is looked up again.
        const int at = model_->rowOf(serial);
        model_->items[at].name = stored;
        model_->items[at].checked = checked;
        model_->changed(at);
        break;
    }
    }
    labelsChanged();
}

void LabelPickerDialog::moveUp() { move(-1); }
void LabelPickerDialog::moveDown() { move(1); }

// Swaps the selected label with its neighbour and renumbers the whole list; does nothing while
// sorted by usage.
void LabelPickerDialog::move(int delta)
{
    if (byUsageCheck->isChecked()) return;
    const int row = currentRow();
    const int to = row + delta;
    // With nothing selected row is -1 and moving down gives to = 0, so row needs its own test.
    if (row < 0 || to < 0 || to >= itemCount()) return;
    model_->items.swapItemsAt(row, to);
    model_->changed(row);
    model_->changed(to);
    setCurrentRow(to);
    // Every position gets its order number, so the list opens again as the
    // user left it and not only the two moved labels change places.
    const int n = itemCount();
    const bool ascending = store().ascendingOrder();
    QList<QPair<QString, int>> order;
    for (int p = 0; p < n; ++p) {
        auto& it = model_->items[p];
        if (it.indexnum < 0) continue;  // a new label not stored yet
        // Matches the directions in sortItems(): three labels get 0, 1, 2 in an ascending family
        // and 3, 2, 1 elsewhere. A skipped unstored row still uses up its position, which leaves a
        // gap but keeps the order.
        it.indexnum = ascending ? p : n - p;
        order.append({it.name, it.indexnum});
    }
    store().setIndexes(order);
    labelsChanged();
}

// Works on the ticked rows, not on the selected one, and asks once for all of them.
void LabelPickerDialog::deleteLabels()
{
    labelList->setFocus();
    QStringList names;
    for (const auto& it : model_->items)
        if (it.checked) names << it.name;
    if (names.isEmpty()) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除选中的标签吗？"))) return;
    store().remove(names);
    // Runs from the end so that a removal does not shift rows still to be tested.
    for (int i = int(model_->items.size()) - 1; i >= 0; --i)
        if (model_->items[i].checked) model_->removeAt(i);
    labelsChanged();
}
