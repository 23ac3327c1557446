/*
 * Offers the entries of a mapping list as radio buttons and reports the one chosen. The
 * constructor builds an empty scrolling frame, setChoices() fills it before the dialog is shown,
 * and the caller reads the choice back afterwards. Each button carries its column as object name
 * and its caption as text, so the buttons themselves are the only record of the entries.
 */
#include "exchange/ColumnMapDialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

ColumnMapDialog::ColumnMapDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmselectfield"));
    setWindowTitle(QStringLiteral("请选择"));
    setWindowModality(Qt::WindowModal);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("请选择文本字段对应的字段："), this));
    scrollBox = new QScrollArea(this);
    scrollBox->setObjectName(QStringLiteral("scrollBox"));
    scrollBox->setFrameShape(QFrame::NoFrame);
    // The buttons are placed by hand without a layout, so setChoices() sets the size of inner_ and
    // the scroll area must not change it.
    scrollBox->setWidgetResizable(false);
    inner_ = new QWidget(scrollBox);
    scrollBox->setWidget(inner_);
    scrollBox->setMinimumSize(260, 260);
    v->addWidget(scrollBox, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QDialog::reject);
    // Owned by inner_ and found there again by setChoices(); it lets only one button be checked at
    // a time.
    new QButtonGroup(inner_);
}

void ColumnMapDialog::setChoices(const QStringList& mapping, const QString& selected)
{
    auto* group = inner_->findChild<QButtonGroup*>();
    int bottom = 0;
    const int width = qMax(100, scrollBox->width() - 40);
    for (int i = 0; i < mapping.size(); ++i) {
        // Split at the first "=": "a=b=c" gives column "a" and caption "b=c".
        const QString column = mapping[i].section(QLatin1Char('='), 0, 0);
        // The column is the button's identity, so a repeated one gets no second button. Its place
        // in the list stays empty, because i counts on.
        if (inner_->findChild<QRadioButton*>(column)) continue;
        auto* b = new QRadioButton(mapping[i].section(QLatin1Char('='), 1), inner_);
        b->setObjectName(column);
        // Entry 2 has its top at 6 + 20 × 2 = 46, and bottom becomes 66.
        b->setGeometry(16, 6 + 20 * i, width, 18);
        group->addButton(b);
        bottom = 6 + 20 * i + 20;
    }
    inner_->resize(width + 40, bottom + 20);
    // A name that matches no button, or an empty one, leaves the selection as it was.
    if (auto* chosen = inner_->findChild<QRadioButton*>(selected.trimmed()); chosen && !selected.trimmed().isEmpty())
        chosen->setChecked(true);
}

QList<QRadioButton*> ColumnMapDialog::buttons() const { return inner_->findChildren<QRadioButton*>(); }

QString ColumnMapDialog::chosenColumn() const
{
    for (QRadioButton* b : buttons())
        if (b->isChecked()) return b->objectName();
    return {};
}

QString ColumnMapDialog::chosenCaption() const
{
    for (QRadioButton* b : buttons())
        if (b->isChecked()) return b->text();
    return {};
}

void ColumnMapDialog::showEvent(QShowEvent* event)
{
    // Scrolls only when the button's lower edge is below the view. With a view 260 high, a button
    // at 406 and 18 high scrolls to 406 - 260 + 15 + 18 = 179, which leaves 15 pixels below it.
    QDialog::showEvent(event);
    // The chosen entry is scrolled into sight.
    for (QRadioButton* b : buttons())
        if (b->isChecked() && scrollBox->viewport()->height() < b->y() + b->height())
            scrollBox->verticalScrollBar()->setValue(b->y() - scrollBox->viewport()->height() + 15 + b->height());
}
