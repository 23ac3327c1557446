/*
 * Builds a twelve-item menu once and rewrites its captions each time it pops up, finding each
 * item's month in the action's data.
 */
#include "core/MonthMenu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

QString ChineseMonthName(int month)
{
    static const char16_t* const names[12] = {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                              u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
    // Months outside the range are clamped: 0 gives 一月 and 13 gives 十二月.
    return QString::fromUtf16(names[qBound(1, month, 12) - 1]);
}

QMenu* NewMonthMenu(QWidget* parent, std::function<void(int month)> chosen)
{
    auto* menu = new QMenu(parent);
    for (int m = 1; m <= 12; ++m) {
        QAction* a = menu->addAction(ChineseMonthName(m));
        a->setObjectName(QStringLiteral("monthItem"));
        a->setData(m);
        QObject::connect(a, &QAction::triggered, menu, [chosen, m] { chosen(m); });
    }
    return menu;
}

void PopUpMonthMenu(QMenu* menu, int year)
{
    for (QAction* a : menu->actions())
        a->setText(QString::number(year) + QLatin1Char(' ') + ChineseMonthName(a->data().toInt()));
    // popup() returns at once; the choice arrives later through the action's triggered signal.
    menu->popup(QCursor::pos());
}
