/*
 * Shows a fixed-size check list whose rows the user ticks and moves, and gives the rows back by
 * position. Each row stores its whole entry text in the list item, so caption, key and tick travel
 * together when moveSelected takes the item out and puts it in elsewhere. The caller adds the
 * entries first, runs the dialog, then reads positions 0 to entryCount() - 1. Nothing is put back
 * on cancel, so order and ticks stay as the user left them.
 */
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

    fieldList = new QListWidget(this);
    fieldList->setObjectName(QStringLiteral("CheckListBox1"));
    fieldList->setSelectionMode(QAbstractItemView::SingleSelection);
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
    layout->addWidget(fieldList, 1);
    layout->addLayout(buttons);
    setFixedSize(342, 271);
}

void FieldChooserDialog::clearEntries() { fieldList->clear(); }

// The text is split at its first "=": "姓名=uname" shows 姓名 and has the key uname. Text without "="
// is shown whole and has an empty key. Naming the list as the item's parent appends the item at
// the end.
void FieldChooserDialog::addEntry(const QString& entry, bool checked)
{
    const int eq = int(entry.indexOf(QLatin1Char('=')));
    auto* item = new QListWidgetItem(eq < 0 ? entry : entry.left(eq), fieldList);
    item->setData(kEntryRole, entry);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int FieldChooserDialog::entryCount() const { return fieldList->count(); }

QString FieldChooserDialog::entryText(int position) const
{
    const QListWidgetItem* item = fieldList->item(position);
    return item ? item->data(kEntryRole).toString() : QString();
}

// A position outside the list and an entry without "=" both give an empty key, so the result alone
// does not tell them apart.
QString FieldChooserDialog::entryKey(int position) const
{
    const QString t = entryText(position);
    const int eq = int(t.indexOf(QLatin1Char('=')));
    return eq < 0 ? QString() : t.mid(eq + 1);
}

QString FieldChooserDialog::entryCaption(int position) const
{
    const QListWidgetItem* item = fieldList->item(position);
    return item ? item->text() : QString();
}

bool FieldChooserDialog::isEntryChecked(int position) const
{
    const QListWidgetItem* item = fieldList->item(position);
    return item && item->checkState() == Qt::Checked;
}

void FieldChooserDialog::moveSelected(int step)
{
    // Nothing happens unless the current row is also selected and the new place is in the list:
    // with 5 rows, row 4 and step 1 give 5, which is refused.
    const int row = fieldList->currentRow();
    QListWidgetItem* item = fieldList->currentItem();
    if (row < 0 || !item || !item->isSelected()) return;
    const int to = row + step;
    if (to < 0 || to >= fieldList->count()) return;
    // takeItem hands the item over to this method and insertItem gives it back to the list. Taking
    // it out also makes another row current, so the item is made current again and a second press
    // moves the same one.
    QListWidgetItem* taken = fieldList->takeItem(row);
    fieldList->insertItem(to, taken);
    fieldList->setCurrentItem(taken);
    taken->setSelected(true);
}

void FieldChooserDialog::moveSelectedUp() { moveSelected(-1); }

void FieldChooserDialog::moveSelectedDown() { moveSelected(1); }
