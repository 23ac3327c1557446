#include "gtd/GoalPickerDialog.h"

#include "core/DataModule.h"
#include "gtd/GoalStore.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
constexpr int kPickerGoalIdRole = Qt::UserRole + 1;
}

GoalPickerDialog::GoalPickerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmseltagpath"));
    setWindowTitle(QStringLiteral("选择归属目标"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* gv = new QVBoxLayout(group);
    model = new QStandardItemModel(this);
    tree = new QTreeView(group);
    tree->setObjectName(QStringLiteral("goalTree"));
    tree->setModel(model);
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gv->addWidget(tree);
    v->addWidget(group, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &GoalPickerDialog::chooseSelected);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tree, &QTreeView::doubleClicked, this, &GoalPickerDialog::chooseByDoubleClick);
    setFixedSize(364, 466);
    fill();
}

void GoalPickerDialog::fill()
{
    QHash<qint64, QStandardItem*> nodes;
    for (const GoalNode& g : GoalStore(Db()).openGoals()) {
        auto* item = new QStandardItem(g.tagname);
        item->setData(g.id, kPickerGoalIdRole);
        QStandardItem* parent = nodes.value(g.pid, nullptr);
        (parent ? parent : model->invisibleRootItem())->appendRow(item);
        nodes.insert(g.id, item);
    }
    tree->expandAll();
}

QString GoalPickerDialog::pathOf(const QModelIndex& index) const
{
    QStringList names;
    for (QModelIndex i = index; i.isValid(); i = i.parent()) names.prepend(i.data().toString());
    QString out;
    for (const QString& n : std::as_const(names)) out += n + QLatin1Char('\\');
    return out;
}

void GoalPickerDialog::chooseSelected()
{
    const QModelIndexList sel = tree->selectionModel()->selectedIndexes();
    if (!sel.isEmpty()) {
        GoalId = sel.first().data(kPickerGoalIdRole).toLongLong();
        GoalText = sel.first().data().toString();
    }
    accept();
}

void GoalPickerDialog::chooseByDoubleClick(const QModelIndex& index)
{
    if (!index.isValid()) return;
    GoalId = index.data(kPickerGoalIdRole).toLongLong();
    GoalText = pathOf(index);
    accept();
}
