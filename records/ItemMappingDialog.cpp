/*
 * Lets the user tie an imported item name to an income or expense item. The caller may preselect a
 * match with setSourceItem(); after acceptance chosenType() and chosenItem() give the answer from
 * the checked radio button and its list. Type 0 is income and 1 is expense throughout. Both lists
 * are filled from the database and refilled after the item editor closes.
 */
#include "records/ItemMappingDialog.h"

#include "core/DataModule.h"
#include "records/MoneyItems.h"
#include "records/AccountBookMainWindow.h"
#include "records/BookItemDialog.h"

#include <QPointer>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

ItemMappingDialog::ItemMappingDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetxm"));
    setWindowTitle(QStringLiteral("项目映射选项"));
    setWindowModality(Qt::WindowModal);
    auto* g = new QGridLayout(this);
    incomeRadio = new QRadioButton(QStringLiteral("收入"), this);
    expenseRadio = new QRadioButton(QStringLiteral("支出"), this);
    incomeItems = new QComboBox(this);
    incomeItems->setObjectName(QStringLiteral("incomeItems"));
    expenseItems = new QComboBox(this);
    expenseItems->setObjectName(QStringLiteral("expenseItems"));
    g->addWidget(incomeRadio, 0, 0);
    g->addWidget(incomeItems, 0, 1);
    g->addWidget(expenseRadio, 1, 0);
    g->addWidget(expenseItems, 1, 1);
    auto* add = new QPushButton(QStringLiteral("添加新收支项目"), this);
    g->addWidget(add, 2, 1);
    auto* note = new QLabel(QStringLiteral("注：若下拉菜单中无对应项目，请先添加新收支项目，否则无法导入该数据。"), this);
    note->setWordWrap(true);
    g->addWidget(note, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    g->addLayout(buttons, 4, 0, 1, 2);
    expenseRadio->setChecked(true);
    fillItems();
    connect(add, &QPushButton::clicked, this, [this] {
        // On the heap: it goes with this dialog if the account closes under both.
        const QPointer<ItemMappingDialog> self = this;
        QPointer<BookItemDialog> editor = new BookItemDialog(this);
        editor->exec();
        delete editor.data();
        // The editor ran its own event loop, in which this dialog may have been destroyed; the
        // lists are touched only if it still exists.
        if (self) fillItems();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Runs before accept(), so whoever waits on the dialog finds the item already stored.
        ensureItem();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ItemMappingDialog::fillItems()
{
    MoneyItems items(Db());
    incomeItems->clear();
    expenseItems->clear();
    incomeItems->addItems(items.names(0));
    expenseItems->addItems(items.names(1));
    // Filling a combo box selects its first entry. Clearing that keeps an item nobody picked from
    // being taken as the choice.
    incomeItems->setCurrentIndex(-1);
    expenseItems->setCurrentIndex(-1);
}

// A type other than 0 or 1 leaves the dialog as it was.
void ItemMappingDialog::setSourceItem(const QString& name, int itemType)
{
    if (itemType != 0 && itemType != 1) return;
    (itemType == 0 ? incomeRadio : expenseRadio)->setChecked(true);
    QComboBox* list = itemType == 0 ? incomeItems : expenseItems;
    int at = list->findText(name, Qt::MatchExactly);
    // List entries can carry two leading spaces, so "餐费" is also sought as "  餐费". chosenItem()
    // trims them off again.
    if (at < 0) at = list->findText(QStringLiteral("  ") + name, Qt::MatchExactly);
    // When neither form was found, at is -1 and the list shows no selection.
    list->setCurrentIndex(at);
}

QString ItemMappingDialog::chosenItem() const { return (incomeRadio->isChecked() ? incomeItems : expenseItems)->currentText().trimmed(); }

int ItemMappingDialog::chosenType() const { return incomeRadio->isChecked() ? 0 : 1; }

void ItemMappingDialog::ensureItem()
{
    const QString name = chosenItem();
    if (name.isEmpty()) return;
    MoneyItems items(Db());
    // Asked by name alone: a name that exists under either type adds nothing.
    if (items.typeOf(name) >= 0) return;
    qint64 id = 0;
    // The main window's trees are reloaded only after a real save, and only if that window exists.
    if (items.save(id, chosenType(), name, 0) == MoneyItems::SaveResult::Saved)
        if (AccountBookMainWindow* w = AccountBookMainWindow::instance()) w->loadItemTrees();
}
