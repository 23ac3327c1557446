#pragma once
// Driving the task lists the way a user does: a click on a row's check box,
// a click on a column header.
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"

namespace ListWidgets {

// A task view of its own (no main window) of the given size, shown and
// loaded; nullptr when it never reached the screen.
inline TasksPage* openTaskView(int width, int height)
{
    auto* view = static_cast<TasksPage*>(Tasks::CreateTaskView(nullptr));
    view->resize(width, height);
    view->show();
    if (!QTest::qWaitForWindowExposed(view)) return nullptr;
    view->firstLoad();
    return view;
}

inline void clickCheckBox(QTreeView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    QStyleOptionViewItem opt;
    opt.initFrom(view->viewport());
    opt.rect = view->visualRect(index);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = index.data().toString();
    opt.checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

inline void clickHeader(QTreeView* view, int column)
{
    QHeaderView* h = view->header();
    const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
}

} // namespace ListWidgets
