/*
 * A combo box that leaves only the frame and arrow to the style, then has its item delegate paint
 * the current row into the edit field.
 */
#include "schedule/CalendarTypeBox.h"

#include "schedule/CalendarTypeDelegate.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

CalendarTypeBox::CalendarTypeBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new CalendarTypeDelegate(CalendarTypeDelegate::boxRows(), this));
    setIconSize(QSize(16, 16));
}

void CalendarTypeBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    if (currentIndex() < 0 || !model()) return;

    // The chosen type on the face as in the list, centred in the edit field.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    QStyleOptionViewItem row;
    row.initFrom(this);
    // Centres a row 16 high: in a field from 0 to 23 the centre is 11, so the row covers 4 to 19.
    row.rect = QRect(field.left() + 2, field.center().y() - 7, field.width() - 2, 16);
    row.font = font();
    // Without this state the delegate fills with white and uses the normal text colour.
    row.state &= ~QStyle::State_Selected;
    // The delegate does not shorten long names, so the clip keeps them off the arrow.
    p.setClipRect(field);
    itemDelegate()->paint(&p, row, model()->index(currentIndex(), modelColumn(), rootModelIndex()));
}
