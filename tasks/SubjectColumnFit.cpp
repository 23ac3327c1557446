/*
 * Recomputes the width of column 0 from the viewport width and the other shown sections. The
 * header's signals and the viewport's resize event lead to fit(), which writes the width back into
 * the header. fitting_ tells that write from a drag by the user, and userSized_ switches the
 * fitting off.
 */
#include "tasks/SubjectColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTreeView>
#include <algorithm>

SubjectColumnFit::SubjectColumnFit(QTreeView* view, int minimumWidth)
    : QObject(view), view_(view), viewport_(view->viewport()), minimum_(minimumWidth)
{
    viewport_->installEventFilter(this);
    connect(view_->header(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (fitting_) return;
        // The subject column dragged by hand keeps its width; another
        // column that changes size (or is hidden or shown) changes the room
        // left for the subject.
        if (logical != 0) fit();
        else if (size > 0) userSized_ = true;
    });
    connect(view_->header(), &QHeaderView::sectionCountChanged, this, &SubjectColumnFit::fit);
}

void SubjectColumnFit::setUserSized(bool on)
{
    userSized_ = on;
    if (!on) fit();
}

void SubjectColumnFit::fit()
{
    if (userSized_ || view_->isColumnHidden(0)) return;
    const QHeaderView* header = view_->header();
    int others = 0;
    for (int c = 1; c < header->count(); ++c)
        if (!header->isSectionHidden(c)) others += header->sectionSize(c);
    // Viewport 600 with others at 180 gives 420; viewport 300 would leave 120, so the minimum of
    // 150 applies.
    const int width = std::max(minimum_, view_->viewport()->width() - others);
    if (header->sectionSize(0) == width) return;
    // resizeSection() emits sectionResized at once; unguarded, the lambda would take it for a
    // drag.
    const QScopedValueRollback guard(fitting_, true);
    view_->header()->resizeSection(0, width);
}

bool SubjectColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == viewport_) fit();
    return QObject::eventFilter(watched, event);
}
