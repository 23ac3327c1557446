/*
 * Lays a one-line label over a viewport or another widget outside its layout, with showOver()
 * storing the rows to leave free and place() working out the geometry, again at each resize while
 * the sign is not hidden.
 */
#include "core/ViewBusySign.h"

#include <QAbstractItemView>
#include <QEvent>
#include <algorithm>

ViewBusySign::ViewBusySign(QAbstractItemView* view, const QString& text) : ViewBusySign(view->viewport(), text)
{
    view_ = view;
}

ViewBusySign::ViewBusySign(QWidget* area, const QString& text) : QLabel(text, area), area_(area)
{
    setObjectName(QStringLiteral("viewBusySign"));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setIndent(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 2);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::PlaceholderText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    area->installEventFilter(this);
}

void ViewBusySign::showOver(int rowsAbove)
{
    rowsAbove_ = rowsAbove;
    place();
    show();
    raise();
}

bool ViewBusySign::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && area_ && watched == area_ && !isHidden()) place();
    // False lets the area handle its own resize as well.
    return false;
}

void ViewBusySign::place()
{
    if (!area_) return;
    const QModelIndex first = view_ && view_->model() ? view_->model()->index(0, 0) : QModelIndex();
    // With a first row 20 pixels high and rowsAbove 1 the sign starts at 20; without rows it
    // starts at 0.
    const int rowHeight = first.isValid() ? std::max(view_->sizeHintForRow(0), 1) : 0;
    const int height = fontMetrics().height() + 8;
    setGeometry(0, rowHeight * rowsAbove_, area_->width(), height);
}
