#pragma once
// The month menu of a date line (a click on the shown date): twelve items,
// each the shown year, a blank and a month name, "2025 一月" to
// "2025 十二月"; an item hands its month (1-12) to the view.
#include <QString>
#include <functional>

class QMenu;
class QWidget;

// The menu, its items named "monthItem" with their month as data.
QMenu* NewMonthMenu(QWidget* parent, std::function<void(int month)> chosen);
// Captions for year, then the menu at the cursor.
void PopUpMonthMenu(QMenu* menu, int year);
// "一月" … "十二月".
QString ChineseMonthName(int month);
