/*
 * Shows a tree model that the caller supplies and keeps, and returns the node picked in it. The
 * constructor wires the buttons and the double click to accept or reject. After acceptance the
 * caller reads the answer through chosen(), while the dialog still exists.
 */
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
    templateTree = new QTreeView(this);
    templateTree->setObjectName(QStringLiteral("TreeView1"));
    templateTree->setHeaderHidden(true);
    templateTree->setModel(tree);
    // The view works on the caller's own model, so an edit or a drop here would change that model;
    // the picker only selects.
    templateTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    templateTree->setDragEnabled(false);
    templateTree->setAcceptDrops(false);
    templateTree->expandAll();
    v->addWidget(templateTree, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    connect(templateTree, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        // Nodes whose image number is not 2 do not close the dialog on a double click.
        if (i.data(TemplateTreeModel::ImageRole).toInt() == 2) accept();
    });
}

// Invalid when nothing is current; the index belongs to the caller's model and goes stale once
// that model changes.
QModelIndex TemplatePickerDialog::chosen() const { return templateTree->currentIndex(); }
