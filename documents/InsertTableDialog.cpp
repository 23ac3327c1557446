/*
 * Asks for a table's rows, columns, border and width in four spin boxes and makes the mark-up from
 * them. tableHtml() reads the boxes and hands the numbers to the static makeTableHtml(), which can
 * also be called without a dialog.
 */
#include "documents/InsertTableDialog.h"

#include "documents/EditorMarkup.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The range is set before the value because a fresh spin box covers 0 to 99: the starting width of
// 100 would otherwise be cut to 99.
QSpinBox* tableSpin(QWidget* parent, const char* name, int min, int max, int value)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

} // namespace

InsertTableDialog::InsertTableDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("插入表格"));
    setWindowModality(Qt::WindowModal);
    // Rows and columns start at 1, so the table has at least one cell; a border of 0 is allowed.
    rowsEdit = tableSpin(this, "SpinEdit1", 1, 999999999, 3);
    columnsEdit = tableSpin(this, "SpinEdit2", 1, 999999999, 2);
    borderEdit = tableSpin(this, "SpinEdit3", 0, 999999999, 1);
    widthEdit = tableSpin(this, "SpinEdit4", 1, 100, 100);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("行"), rowsEdit);
    form->addRow(QStringLiteral("列"), columnsEdit);
    form->addRow(QStringLiteral("边框"), borderEdit);
    form->addRow(QStringLiteral("宽度"), widthEdit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(buttons);
}

QString InsertTableDialog::makeTableHtml(int rows, int columns, int border, int widthPercent)
{
    return EditorMarkup::TableHtml(rows, columns, border, widthPercent);
}

QString InsertTableDialog::tableHtml() const
{
    // The boxes keep typed numbers within their ranges, so no check is repeated here.
    return makeTableHtml(rowsEdit->value(), columnsEdit->value(), borderEdit->value(), widthEdit->value());
}
