#include "contacts/FieldChooserDialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const int kEntryRole = Qt::UserRole + 1;
} // namespace

FieldChooserDialog::FieldChooserDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmselfields"));
    setWindowTitle(QStringLiteral("自定义"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    if (parent) setWindowModality(Qt::WindowModal);

    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnUp = new QPushButton(QStringLiteral("上移(&U)"), this);
    btnDown = new QPushButton(QStringLiteral("下移(&D)"), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnUp, &QPushButton::clicked, this, &FieldChooserDialog::moveSelectedUp);
    connect(btnDown, &QPushButton::clicked, this, &FieldChooserDialog::moveSelectedDown);

    auto* esc = new QAction(this);
    esc->setShortcut(Qt::Key_Escape);
    connect(esc, &QAction::triggered, this, &QDialog::reject);
    addAction(esc);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addSpacing(16);
    buttons->addWidget(btnUp);
    buttons->addWidget(btnDown);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(CheckListBox1, 1);
    layout->addLayout(buttons);
    setFixedSize(342, 271);
}

void FieldChooserDialog::clearEntries() { CheckListBox1->clear(); }

void FieldChooserDialog::addEntry(const QString& entry, bool checked)
{
    const int eq = int(entry.indexOf(QLatin1Char('=')));
    auto* item = new QListWidgetItem(eq < 0 ? entry : entry.left(eq), CheckListBox1);
    item->setData(kEntryRole, entry);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int FieldChooserDialog::entryCount() const { return CheckListBox1->count(); }

QString FieldChooserDialog::entryText(int position) const
{
    const QListWidgetItem* item = CheckListBox1->item(position);
    return item ? item->data(kEntryRole).toString() : QString();
}

QString FieldChooserDialog::entryKey(int position) const
{
    const QString t = entryText(position);
    const int eq = int(t.indexOf(QLatin1Char('=')));
    return eq < 0 ? QString() : t.mid(eq + 1);
}

QString FieldChooserDialog::entryCaption(int position) const
{
    const QListWidgetItem* item = CheckListBox1->item(position);
    return item ? item->text() : QString();
}

bool FieldChooserDialog::isEntryChecked(int position) const
{
    const QListWidgetItem* item = CheckListBox1->item(position);
    return item && item->checkState() == Qt::Checked;
}

void FieldChooserDialog::moveSelected(int step)
{
    const int row = CheckListBox1->currentRow();
    QListWidgetItem* item = CheckListBox1->currentItem();
    if (row < 0 || !item || !item->isSelected()) return;
    const int to = row + step;
    if (to < 0 || to >= CheckListBox1->count()) return;
    QListWidgetItem* taken = CheckListBox1->takeItem(row);
    CheckListBox1->insertItem(to, taken);
    CheckListBox1->setCurrentItem(taken);
    taken->setSelected(true);
}

void FieldChooserDialog::moveSelectedUp() { moveSelected(-1); }

void FieldChooserDialog::moveSelectedDown() { moveSelected(1); }
