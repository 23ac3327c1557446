/*
 * A spin box reduced to its arrows: the text is blank, the line edit stays hidden, and the size
 * hint follows the style's up button.
 */
#include "tasks/ProgressArrows.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

ProgressArrows::ProgressArrows(QWidget* parent) : QSpinBox(parent)
{
    setRange(0, 4);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setFrame(false);
    lineEdit()->hide();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString ProgressArrows::textFromValue(int) const { return QString(); }

QSize ProgressArrows::sizeHint() const
{
    // As wide as the arrows of a spin box of the usual height.
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    const int height = QSpinBox::sizeHint().height();
    opt.rect = QRect(0, 0, 4 * height, height);
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, this);
    // Two pixels are added to the button and 12 is the least width, so a 16-pixel button gives 18
    // and an 8-pixel one 12.
    return QSize(std::max(12, up.width() + 2), height);
}

QSize ProgressArrows::minimumSizeHint() const { return sizeHint(); }

void ProgressArrows::resizeEvent(QResizeEvent* e)
{
    QSpinBox::resizeEvent(e);
    lineEdit()->hide();
}
