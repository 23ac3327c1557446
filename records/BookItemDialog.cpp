/*
 * Edits one income or expense item: its type, its name and an optional parent. fillParents lists
 * the possible parents for the chosen type and keeps parentBox and parentIds_ in the same order,
 * so a box index leads to an id. Both save buttons and the DialogWork callback go through
 * saveItem, which checks the input, stores it and refreshes the item trees of an open account book
 * window. itemId_ is 0 for a new item and otherwise names the item being changed.
 */
#include "records/BookItemDialog.h"

#include "core/SaveFailureCause.h"

#include "core/DataModule.h"
#include "core/DialogWork.h"
#include "core/EditorKinds.h"
#include "platform/MsgBox.h"
#include "records/MoneyItems.h"
#include "records/AccountBookMainWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>

BookItemDialog::BookItemDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmmoneytype"));
    setWindowTitle(QStringLiteral("收支项目"));
    setWindowModality(Qt::WindowModal);
    resize(407, 282);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("性质："), this), 0, 0);
    incomeRadio = new QRadioButton(QStringLiteral("收入"), this);
    expenseRadio = new QRadioButton(QStringLiteral("支出"), this);
    // Radio buttons under one parent widget exclude each other. Without the two groups, choosing a
    // level would clear the chosen type, because all four buttons belong to this dialog.
    auto* types = new QButtonGroup(this);
    types->addButton(incomeRadio);
    types->addButton(expenseRadio);
    g->addWidget(incomeRadio, 0, 1);
    g->addWidget(expenseRadio, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("收支项目名称："), this), 1, 0);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    g->addWidget(nameEdit, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("从属收支项目："), this), 2, 0);
    topRadio = new QRadioButton(QStringLiteral("一级项目"), this);
    subRadio = new QRadioButton(QStringLiteral("从属于"), this);
    auto* levels = new QButtonGroup(this);
    levels->addButton(topRadio);
    levels->addButton(subRadio);
    parentBox = new QComboBox(this);
    parentBox->setObjectName(QStringLiteral("parentBox"));
    g->addWidget(topRadio, 2, 1);
    g->addWidget(subRadio, 3, 1);
    g->addWidget(parentBox, 3, 2);
    auto* buttons = new QHBoxLayout;
    auto* saveClose = new QPushButton(QStringLiteral("保存并关闭"), this);
    auto* saveNew = new QPushButton(QStringLiteral("保存并新增"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch(1);
    buttons->addWidget(saveClose);
    buttons->addWidget(saveNew);
    buttons->addWidget(cancel);
    g->addLayout(buttons, 4, 0, 1, 3);
    // clicked is emitted for the user's clicks but not for setChecked, so reset and loadItem have
    // to call fillParents themselves after setting the type.
    connect(incomeRadio, &QRadioButton::clicked, this, &BookItemDialog::fillParents);
    connect(expenseRadio, &QRadioButton::clicked, this, &BookItemDialog::fillParents);
    connect(saveClose, &QPushButton::clicked, this, [this] {
        if (saveItem()) accept();
    });
    connect(saveNew, &QPushButton::clicked, this, [this] {
        if (!saveItem()) return;
        reset();
        // Comes after reset, because clearing the form changes the fields too.
        work_->markClean();
    });
    // Typed text takes part in every way out of the account and the program.
    work_ = new DialogWork(this, EditorKinds::moneyItem(), QString(), [this] {
        if (!saveItem()) return false;
        accept();
        return true;
    });
    // An item without its name or its parent is kept, not refused unasked.
    work_->setSavable([this] {
        // These are the conditions saveItem checks before saving, here without messages. A new
        // required field has to be added in both places.
        const int parentAt = parentBox->currentIndex();
        return !nameEdit->text().trimmed().isEmpty() &&
               (!subRadio->isChecked() || (parentAt >= 0 && parentAt < parentIds_.size()));
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    reset();
}

void BookItemDialog::reset()
{
    // With id 0 the next save creates an item instead of changing the one just saved.
    itemId_ = 0;
    incomeRadio->setChecked(true);
    topRadio->setChecked(true);
    nameEdit->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{incomeRadio, expenseRadio, topRadio, subRadio, parentBox}) w->setEnabled(true);
    // Must follow the two assignments above it that it depends on: itemId_ and the checked type
    // decide which parents are listed.
    fillParents();
}

// Refills the parent list for the checked type, 0 for income and 1 for expense. Any parent chosen
// before is dropped, since the new list ends with nothing selected.
void BookItemDialog::fillParents()
{
    parentBox->clear();
    parentIds_.clear();
    // An item is never its own parent.
    for (const auto& [id, name] : MoneyItems(Db()).parents(incomeRadio->isChecked() ? 0 : 1, itemId_)) {
        // Both lists grow together: with ids 7 and 9 loaded, box index 1 stands for parent 9.
        // Sorting or inserting in the box alone would attach items to the wrong parent.
        parentIds_.append(id);
        parentBox->addItem(name);
    }
    // A combo box selects its first entry when it is filled; clearing that makes the user choose a
    // parent deliberately.
    parentBox->setCurrentIndex(-1);
}

// Shows a stored item for changing. If the id is not found, the dialog stays as it was, with its
// previous itemId_.
void BookItemDialog::loadItem(qint64 id)
{
    MoneyItems items(Db());
    const std::optional<MoneyItemRow> r = items.load(id);
    if (!r) return;
    itemId_ = id;
    (r->itemType == 1 ? expenseRadio : incomeRadio)->setChecked(true);
    nameEdit->setText(r->itemName);
    // Needs itemId_ and the type set above, and must run before the parent is looked up in
    // parentIds_.
    fillParents();
    if (r->pid != 0) {
        subRadio->setChecked(true);
        // A parent that is not in the list gives index -1, so the box stays empty and saveItem
        // asks for a parent.
        parentBox->setCurrentIndex(int(parentIds_.indexOf(r->pid)));
    } else
        topRadio->setChecked(true);
    // An item with sub-items keeps its type and level.
    const bool fixed = items.hasChildren(id);
    // Disabled controls keep their values, so saveItem still reads the unchanged type and parent
    // while the name remains editable.
    for (QWidget* w : std::initializer_list<QWidget*>{incomeRadio, expenseRadio, topRadio, subRadio, parentBox}) w->setEnabled(!fixed);
}

bool BookItemDialog::saveItem()
{
    const QString name = nameEdit->text().trimmed();
    if (name.isEmpty()) {
        MsgBox::show(this, QStringLiteral("收支项目不能为空，请重新填写？"), QMessageBox::Question, QMessageBox::Ok);
        return false;
    }
    const int parentAt = parentBox->currentIndex();
    if (subRadio->isChecked() && (parentAt < 0 || parentAt >= parentIds_.size())) {
        MsgBox::show(this, QStringLiteral("请选择从属项目？"), QMessageBox::Question, QMessageBox::Ok);
        return false;
    }
    // Parent id 0 marks a top-level item, matching the pid test in loadItem. The index was checked
    // above, so the lookup stays within the list.
    const qint64 parentId = subRadio->isChecked() ? parentIds_[parentAt] : 0;
    qint64 id = itemId_;
    // Every result but Saved shows a message and returns false, leaving itemId_ and the typed text
    // as they were for another try.
    switch (MoneyItems(Db()).save(id, incomeRadio->isChecked() ? 0 : 1, name, parentId)) {
    case MoneyItems::SaveResult::Exists:
        MsgBox::showTitled(this, QStringLiteral("提示"), QStringLiteral("项目已经存在，请修改后在添加！"), QMessageBox::Information,
                           QMessageBox::Ok | QMessageBox::Cancel);
        return false;
    case MoneyItems::SaveResult::Refused:
        MsgBox::warn(this, QStringLiteral("有子项目的项目不能改变性质或从属关系，项目也不能从属于自己！"));
        return false;
    case MoneyItems::SaveResult::Failed:
        MsgBox::warn(this, SaveFailedText(SaveSite::BookItem));
        return false;
    case MoneyItems::SaveResult::Saved: break;
    }
    // Saving again without a reset now changes this same item rather than adding a second one.
    itemId_ = id;
    if (AccountBookMainWindow* w = AccountBookMainWindow::instance()) w->loadItemTrees();
    return true;
}
