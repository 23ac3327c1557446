#pragma once
// The charts of the analyses: the comparison's two bars "收入" and "支出",
// and the composition pies (a slice per item with its name and percent,
// each value in the legend, a gradient background).
#include "records/MoneyRows.h"

#include <QPair>

class QChartView;
class QWidget;

class MoneyCharts {
public:
    static QChartView* makeBarChart(QWidget* parent);
    static QChartView* makePieChart(QWidget* parent, const QString& title);
    static void setBars(QChartView* view, double income, double expense);
    static void setSlices(QChartView* view, const QVector<MoneyRow>& items);
    // (label, value) of the bars and of the slices.
    static QVector<QPair<QString, double>> bars(QChartView* view);
    static QVector<QPair<QString, double>> slices(QChartView* view);
    // The legend's texts of a pie.
    static QStringList legendTexts(QChartView* view);
};
