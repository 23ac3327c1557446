/*
 * A combo box whose entries carry their colour as text in the item data, with an icon painted from
 * it. Entry 0 exists from construction on and is the custom colour; the other methods rely on it
 * being there. Choosing it runs chooseCustom(), which gets a colour from the replaceable pickColor
 * and stores it through setCustom().
 */
#include "shell/ColorList.h"

#include "platform/VclColor.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {
constexpr int kBarWidth = 72;
constexpr int kBarHeight = 14;

QColor pickWithDialog(QWidget* parent, const QColor& initial)
{
    return QColorDialog::getColor(initial, parent);
}
} // namespace

ColorList::Picker ColorList::pickColor = pickWithDialog;

void ColorList::resetPicker() { pickColor = pickWithDialog; }

ColorList::ColorList(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(kBarWidth, kBarHeight));
    addItem(QStringLiteral("自定义..."), QStringLiteral("clWhite"));
    paintEntry(0);
    // activated fires for a choice by the user, even of the entry already selected, and not for
    // setCurrentIndex(). So the custom colour can be picked again, and selecting entry 0 from code
    // opens no dialog.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index == 0) chooseCustom();
    });
}

void ColorList::paintEntry(int index)
{
    const QColor c = VclColor::decode(itemData(index).toString(), Qt::white);
    QPixmap pm(index == 0 ? QSize(kBarHeight, kBarHeight) : QSize(kBarWidth, kBarHeight));
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setPen(Qt::black);
    painter.setBrush(c);
    // The outline is drawn one pixel beyond the rectangle's width and height, hence the -1: a 72
    // by 14 bar is drawn as 71 by 13 so its right and bottom edges stay inside.
    painter.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    painter.end();
    setItemIcon(index, QIcon(pm));
}

// Entries go from the end down to index 1, which leaves the custom colour untouched.
void ColorList::setEntries(const QStringList& colorTexts)
{
    while (count() > 1) removeItem(count() - 1);
    for (const QString& text : colorTexts) {
        addItem(QString(), text);
        setItemData(count() - 1, text, Qt::ToolTipRole);
        paintEntry(count() - 1);
    }
}

void ColorList::setCustom(const QString& colorText)
{
    setItemData(0, colorText);
    setItemData(0, colorText, Qt::ToolTipRole);
    paintEntry(0);
}

QString ColorList::custom() const { return itemData(0).toString(); }

// The texts are compared exactly, including case, and the first of several equal entries wins.
// Falling back to entry 0 does not change the custom colour.
void ColorList::selectText(const QString& colorText)
{
    for (int i = 1; i < count(); ++i) {
        if (itemData(i).toString() == colorText) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(0);
}

QString ColorList::textAt(int index) const { return itemData(index).toString(); }

QString ColorList::colorText() const { return itemData(currentIndex() < 0 ? 0 : currentIndex()).toString(); }

void ColorList::chooseCustom()
{
    // Calling an empty std::function would throw.
    if (!pickColor) return;
    const QColor chosen = pickColor(this, VclColor::decode(custom(), Qt::white));
    if (chosen.isValid()) setCustom(VclColor::encode(chosen));
    setCurrentIndex(0);
}
