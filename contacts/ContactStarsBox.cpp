/*
 * Fills the box with one to five gold stars on white and turns an importance into an entry index,
 * or -1 for no choice.
 */
#include "contacts/ContactStarsBox.h"

#include <QStandardItemModel>

ContactStarsBox::ContactStarsBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    const QColor gold(0xF7, 0xBE, 0x13);
    for (int n = 1; n <= 5; ++n) {
        // Entry n sits at index n - 1: three stars carry 3 as data, but level() returns 2.
        addItem(QString(n, QChar(0x2605)), n);
        setItemData(n - 1, gold, Qt::ForegroundRole);
        setItemData(n - 1, QColor(Qt::white), Qt::BackgroundRole);
        setItemData(n - 1, QString::number(n), Qt::ToolTipRole);
    }
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, gold);
    pal.setColor(QPalette::Text, gold);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
}

void ContactStarsBox::setLevel(int level) { setCurrentIndex(level >= 0 && level < count() ? level : -1); }
