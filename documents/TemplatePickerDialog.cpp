#include "documents/TemplatePickerDialog.h"

#include "documents/TemplateTreeModel.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TemplatePickerDialog::TemplatePickerDialog(QWidget* parent, QAbstractItemModel* tree) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsettem"));
    setWindowTitle(QStringLiteral("选择模板"));
    setWindowModality(Qt::WindowModal);
    resize(300, 380);
    auto* v = new QVBoxLayout(this);
    TreeView1 = new QTreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setModel(tree);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setDragEnabled(false);
    TreeView1->setAcceptDrops(false);
    TreeView1->expandAll();
    v->addWidget(TreeView1, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    connect(TreeView1, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.data(TemplateTreeModel::ImageRole).toInt() == 2) accept();
    });
}

QModelIndex TemplatePickerDialog::chosen() const { return TreeView1->currentIndex(); }
