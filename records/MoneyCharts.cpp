/*
 * Builds the bar and pie charts of the analyses and refills them in place. The make functions
 * return a view whose chart already holds one empty series; setBars and setSlices find it again as
 * the chart's first series, clear it and add new data. bars and slices read the shown labels and
 * values back through the same lookup. Nothing is kept outside the chart, so a view has to come
 * from the matching make function: with another kind of series the setters change nothing and
 * these two readers return an empty list.
 */
#include "records/MoneyCharts.h"

#include "records/MoneyBook.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

QChartView* MoneyCharts::makeBarChart(QWidget* parent)
{
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("收支对比分析图"));
    auto* series = new QBarSeries(chart);
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis(chart);
    // An empty category draws no bars.
    axisX->append(QStringLiteral("收支"));
    chart->addAxis(axisX, Qt::AlignBottom);
    // An axis can be attached once both it and the series belong to the chart, hence the two add
    // calls before this one.
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis(chart);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QStringLiteral("barChart"));
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

QChartView* MoneyCharts::makePieChart(QWidget* parent, const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    QLinearGradient gradient(0, 0, 0, 1);
    // The gradient's points are fractions of the painted area, so 0 to 1 spans its whole height at
    // any size.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    gradient.setColorAt(1, QColor(0xC8, 0xDC, 0xF0));
    chart->setBackgroundBrush(gradient);
    chart->legend()->setAlignment(Qt::AlignRight);
    auto* series = new QPieSeries(chart);
    chart->addSeries(series);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(title);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

void MoneyCharts::setBars(QChartView* view, double income, double expense)
{
    auto* series = qobject_cast<QBarSeries*>(view->chart()->series().value(0));
    if (!series) return;
    series->clear();
    auto* in = new QBarSet(QStringLiteral("收入"));
    in->append(income);
    in->setColor(QColor(0x2E, 0x8B, 0x57));
    auto* out = new QBarSet(QStringLiteral("支出"));
    out->append(expense);
    out->setColor(QColor(0xDC, 0x14, 0x3C));
    series->append(in);
    series->append(out);
    auto* axisY = qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Vertical).value(0));
    // Leaves a tenth of headroom: 2000 and 500 give 0 to 2200. With both sums 0 the top is 1, so
    // the axis keeps a height.
    if (axisY) axisY->setRange(0, qMax(1.0, qMax(income, expense) * 1.1));
}

void MoneyCharts::setSlices(QChartView* view, const QVector<MoneyRow>& items)
{
    auto* series = qobject_cast<QPieSeries*>(view->chart()->series().value(0));
    if (!series) return;
    series->clear();
    double total = 0;
    for (const MoneyRow& r : items) total += r.income;
    for (const MoneyRow& r : items) {
        QPieSlice* slice = series->append(r.itemName, r.income);
        const double percent = total > 0 ? r.income * 100.0 / total : 0;
        // Both values go into one arg call, so a "%2" inside an item's name is not replaced. 30
        // out of 120 reads "<name> 25.0%".
        slice->setLabel(QStringLiteral("%1 %2%").arg(r.itemName, QString::number(percent, 'f', 1)));
        slice->setLabelVisible(true);
    }
    // The legend shows each value at its right.
    const QList<QLegendMarker*> markers = view->chart()->legend()->markers(series);
    // Markers come in slice order, so index i is the same item in both lists. They start with the
    // slice's label; this puts name and amount there instead.
    for (int i = 0; i < markers.size() && i < items.size(); ++i)
        markers[i]->setLabel(items[i].itemName + QStringLiteral("  ") + MoneyBook::money(items[i].income));
}

QVector<QPair<QString, double>> MoneyCharts::bars(QChartView* view)
{
    QVector<QPair<QString, double>> out;
    if (auto* series = qobject_cast<QBarSeries*>(view->chart()->series().value(0)))
        for (QBarSet* s : series->barSets()) out.append({s->label(), s->count() ? s->at(0) : 0.0});
    return out;
}

QVector<QPair<QString, double>> MoneyCharts::slices(QChartView* view)
{
    QVector<QPair<QString, double>> out;
    if (auto* series = qobject_cast<QPieSeries*>(view->chart()->series().value(0)))
        for (QPieSlice* s : series->slices()) out.append({s->label(), s->value()});
    return out;
}

QStringList MoneyCharts::legendTexts(QChartView* view)
{
    QStringList out;
    for (QLegendMarker* m : view->chart()->legend()->markers()) out << m->label();
    return out;
}
