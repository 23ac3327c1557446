/*
 * Builds the widgets of an exchange dialog and hands them back bare: the stack has no page yet and
 * no button is connected here. Each widget and layout ends up under the dialog or the page passed
 * in, so Qt's parents delete them and the pointers handed out must not outlive those.
 */
#include "exchange/ExchangeDialogFrame.h"
#include "core/TypedFields.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

ExchangeDialogFrame BuildExchangeDialog(QDialog* dialog, const QString& title, const QString& closeText)
{
    dialog->setWindowTitle(title);
    // This replaces the whole set of flags, which leaves out the maximize and help buttons. Qt
    // hides a visible window when its flags change, so build before showing.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ExchangeDialogFrame f;
    auto* outer = new QVBoxLayout(dialog);
    auto* box = new QGroupBox(dialog);
    auto* boxLayout = new QVBoxLayout(box);
    f.pages = new QStackedWidget(box);
    boxLayout->addWidget(f.pages);
    outer->addWidget(box, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    f.back = new QPushButton(QStringLiteral("上一步(&P)"), dialog);
    f.next = new QPushButton(QStringLiteral("下一步(&N)"), dialog);
    f.close = new QPushButton(closeText, dialog);
    for (QPushButton* b : {f.back, f.next, f.close}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
        // would press one.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    return f;
}

void AddExchangeFileRow(QWidget* page, QVBoxLayout* layout, const QString& caption, QLineEdit*& edit,
                        QPushButton*& fileButton)
{
    layout->addWidget(new QLabel(caption, page));
    auto* row = new QHBoxLayout;
    edit = new QLineEdit(page);
    edit->setObjectName(QStringLiteral("Edit1"));
    // The file to read or write, used at once.
    TypedFields::markUsedAtOnce(edit);
    edit->setReadOnly(true);
    fileButton = new QPushButton(QStringLiteral("文件..."), page);
    row->addWidget(edit, 1);
    row->addWidget(fileButton);
    layout->addLayout(row);
}

QString ExchangeFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Text without exactly one bar comes back unchanged, such as "a|b|c" with its three parts.
    return parts.size() == 2 ? parts[0] + QStringLiteral(" (") + parts[1] + QLatin1Char(')') : filter;
}
