#pragma once
// Whether a list view paints its cells exactly as the style draws them: the
// viewport is grabbed with the view's own delegate twice (the second paint
// draws from what the first kept), then once with `reference` in its place
// (a plain QStyledItemDelegate unless given).
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QImage>
#include <QStyledItemDelegate>

inline bool paintsAsTheStyle(QAbstractItemView* view, QAbstractItemDelegate* reference = nullptr)
{
    // The view's pending layout (scroll bars, stretched last column)
    // settles as it does before the user's first paint.
    QCoreApplication::processEvents();
    const QImage first = view->viewport()->grab().toImage();
    const QImage again = view->viewport()->grab().toImage();
    QAbstractItemDelegate* ours = view->itemDelegate();
    QStyledItemDelegate style;
    view->setItemDelegate(reference ? reference : &style);
    const QImage expected = view->viewport()->grab().toImage();
    view->setItemDelegate(ours);
    return first == expected && again == expected;
}
