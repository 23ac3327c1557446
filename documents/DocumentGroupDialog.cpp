/*
 * Fills a tree with the reference groups under one root item and keeps each group's id and depth
 * on its item, from which chosenGroup() answers without a second query.
 */
#include "documents/DocumentGroupDialog.h"

#include "core/DataModule.h"
#include "documents/DocViewReader.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

DocumentGroupDialog::DocumentGroupDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择"));
    setWindowModality(Qt::WindowModal);
    resize(264, 257);
    groupTree = new QTreeWidget(this);
    groupTree->setObjectName(QStringLiteral("TreeView1"));
    groupTree->header()->hide();
    auto* root = new QTreeWidgetItem(groupTree, {QStringLiteral("参考资料")});
    QHash<qint64, QTreeWidgetItem*> groups;
    for (const DocViewRow& r : DocViewReader(Db()).referenceGroups()) {
        QTreeWidgetItem* parentItem = root;
        // Rows come sorted by level, so a parent is normally in the hash before its children; a
        // group whose parent id is not found there hangs under the root.
        if (r.level > 1) parentItem = groups.value(r.parentId, root);
        auto* item = new QTreeWidgetItem(parentItem, {r.title});
        item->setData(0, IdRole, r.id);
        // The depth follows the item's place in this tree, not the stored level: a level 3 group
        // whose parent was not found sits under the root and gets 1.
        item->setData(0, LevelRole, parentItem == root ? 1 : parentItem->data(0, LevelRole).toInt() + 1);
        groups.insert(r.id, item);
    }
    root->setExpanded(true);
    groupTree->setCurrentItem(root);
    connect(groupTree, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BitBtn2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(groupTree, 1);
    v->addWidget(buttons);
}

bool DocumentGroupDialog::chosenGroup(qint64& id, int& level) const
{
    const QTreeWidgetItem* item = groupTree->currentItem();
    // The root was given no id, so its invalid QVariant returns false here and leaves id and level
    // untouched.
    if (!item || !item->data(0, IdRole).isValid()) return false;
    id = item->data(0, IdRole).toLongLong();
    level = item->data(0, LevelRole).toInt();
    return true;
}
