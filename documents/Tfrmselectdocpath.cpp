/*
 * Shows the groups stored in dydoc as a tree under one fixed root and lets the user pick one. The
 * constructor reads the table once and stores each row's id and depth on its tree item. After the
 * dialog is accepted, chosenGroup reads them back from the current item.
 */
#include "documents/Tfrmselectdocpath.h"

#include "core/TCustomerData.h"
#include "core/TextCipher.h"
#include "platform/SqlCursor.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Tfrmselectdocpath::Tfrmselectdocpath(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择"));
    setWindowModality(Qt::WindowModal);
    resize(264, 257);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->header()->hide();
    auto* root = new QTreeWidgetItem(TreeView1, {QStringLiteral("参考资料")});
    QHash<qint64, QTreeWidgetItem*> groups;
    SqlCursor c(Db(),
                QStringLiteral("select bhpsd,id,nodelevel,title,parentid,nodetype from dydoc where docmode=0 "
                               "order by nodelevel,nodetype,indexnum,updatedate"));
    const int cId = c.column(QLatin1StringView("id")), cLevel = c.column(QLatin1StringView("nodelevel")),
              cTitle = c.column(QLatin1StringView("title")), cParent = c.column(QLatin1StringView("parentid")),
              cType = c.column(QLatin1StringView("nodetype"));
    while (c.next()) {
        // The test is made here rather than in the query, so a skipped row never enters groups and
        // its children fall back to the root.
        if (c.text(cType).trimmed() != QLatin1String("1")) continue;
        const qint64 id = c.integer(cId);
        const int level = qMax(1, int(c.integerOr(cLevel, 1)));
        QTreeWidgetItem* parentItem = root;
        // Ordering by nodelevel puts parents before their children, so the lookup finds a parent
        // already built; an unknown parent yields the root.
        if (level > 1) parentItem = groups.value(c.integerOr(cParent, 0), root);
        auto* item = new QTreeWidgetItem(parentItem, {DecryptHex(c.text(cTitle).trimmed())});
        item->setData(0, IdRole, id);
        // Depth follows the real place in the tree: a row with nodelevel 3 but no known parent
        // gets 1.
        item->setData(0, LevelRole, parentItem == root ? 1 : parentItem->data(0, LevelRole).toInt() + 1);
        groups.insert(id, item);
    }
    root->setExpanded(true);
    TreeView1->setCurrentItem(root);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BitBtn2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(TreeView1, 1);
    v->addWidget(buttons);
}

bool Tfrmselectdocpath::chosenGroup(qint64& id, int& level) const
{
    const QTreeWidgetItem* item = TreeView1->currentItem();
    // The root carries no IdRole, so choosing it returns false and leaves id and level untouched.
    if (!item || !item->data(0, IdRole).isValid()) return false;
    id = item->data(0, IdRole).toLongLong();
    level = item->data(0, LevelRole).toInt();
    return true;
}
