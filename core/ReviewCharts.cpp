#include "core/TaskCharts.h"

#include "core/FileRoutines.h"
#include "platform/MsgBox.h"
#include "core/TaskFileDialogs.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <algorithm>

namespace {

// Outline of the slices (colour value 12893629).
const QColor kSliceOutline(0xBD, 0xBD, 0xC4);

QChart* makeChart()
{
    auto* chart = new QChart;
    chart->setTitle(QString());
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setAnimationOptions(QChart::NoAnimation);
    QLegend* legend = chart->legend();
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignRight);
    legend->setShowToolTips(true);
    legend->setBackgroundVisible(false);
    return chart;
}

QString percentText(int value, int total)
{
    return QString::number(total > 0 ? qRound(value * 100.0 / total) : 0) + QLatin1Char('%');
}

} // namespace

TaskCharts::TaskCharts(QWidget* parent) : QObject(parent)
{
    QChart* pie = makeChart();
    Series1_ = new QPieSeries(pie);
    Series1_->setObjectName(QStringLiteral("Series1"));
    Series1_->setPieSize(0.7);
    pie->addSeries(Series1_);
    Chart1_ = new QChartView(pie, parent);
    Chart1_->setObjectName(QStringLiteral("Chart1"));

    QChart* bar = makeChart();
    Series2_ = new QHorizontalBarSeries(bar);
    Series2_->setObjectName(QStringLiteral("Series2"));
    Series2_->setBarWidth(0.6);
    Series2_->setLabelsVisible(true);
    Series2_->setLabelsFormat(QStringLiteral("@value"));
    Series2_->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    bar->addSeries(Series2_);
    // The bars need axes to be placed; the chart shows none.
    auto* categories = new QBarCategoryAxis(bar);
    categories->append(QStringLiteral(" "));
    bar->addAxis(categories, Qt::AlignLeft);
    Series2_->attachAxis(categories);
    values_ = new QValueAxis(bar);
    values_->setRange(0, 1);
    bar->addAxis(values_, Qt::AlignBottom);
    Series2_->attachAxis(values_);
    categories->setVisible(false);
    values_->setVisible(false);
    Chart2_ = new QChartView(bar, parent);
    Chart2_->setObjectName(QStringLiteral("Chart2"));

    for (QChartView* v : {Chart1_, Chart2_}) {
        v->setRenderHint(QPainter::Antialiasing);
        v->setRubberBand(QChartView::NoRubberBand);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->setBackgroundBrush(Qt::white);
    }

    PopupMenu4_ = new QMenu(parent);
    PopupMenu4_->setObjectName(QStringLiteral("PopupMenu4"));
    QAction* copyItem = PopupMenu4_->addAction(QStringLiteral("复制"));
    copyItem->setObjectName(QStringLiteral("N57"));
    QAction* saveItem = PopupMenu4_->addAction(QStringLiteral("另存为图片"));
    saveItem->setObjectName(QStringLiteral("N58"));
    connect(copyItem, &QAction::triggered, this, &TaskCharts::copyRequested);
    connect(saveItem, &QAction::triggered, this, &TaskCharts::saveRequested);
    for (QChartView* v : {Chart1_, Chart2_}) {
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint& pos) { PopupMenu4_->popup(v->mapToGlobal(pos)); });
    }
}

void TaskCharts::rebuild(const QVector<QPair<QString, int>>& counts)
{
    Series1_->clear();
    Series2_->clear();
    QVector<QPair<QString, int>> points;
    int total = 0;
    for (const auto& c : counts) {
        if (c.second <= 0) continue;
        points.append(c);
        total += c.second;
    }

    // Slices by ascending value; equal values keep their order.
    QVector<QPair<QString, int>> slices = points;
    std::stable_sort(slices.begin(), slices.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [caption, value] : std::as_const(slices)) {
        QPieSlice* slice = Series1_->append(caption, value);
        slice->setLabel(caption + QLatin1Char(' ') + percentText(value, total));
        slice->setLabelVisible(true);
        slice->setBorderColor(kSliceOutline);
    }
    // Bars in the order of the groups, one colour each, the longest with
    // room for its mark.
    int most = 0;
    for (const auto& p : std::as_const(points)) most = std::max(most, p.second);
    values_->setRange(0, most > 0 ? most * 1.15 : 1);
    for (const auto& [caption, value] : std::as_const(points)) {
        auto* set = new QBarSet(caption + QLatin1Char(' ') + percentText(value, total));
        set->append(value);
        set->setBorderColor(Qt::lightGray);
        Series2_->append(set);
    }
    // The legends name each point with its value at the right.
    const QList<QLegendMarker*> pieMarkers = Chart1_->chart()->legend()->markers(Series1_);
    for (int i = 0; i < pieMarkers.size() && i < slices.size(); ++i)
        pieMarkers[i]->setLabel(slices[i].first + QStringLiteral("  ") + QString::number(slices[i].second));
    const QList<QLegendMarker*> barMarkers = Chart2_->chart()->legend()->markers(Series2_);
    for (int i = 0; i < barMarkers.size() && i < points.size(); ++i)
        barMarkers[i]->setLabel(points[i].first + QStringLiteral("  ") + QString::number(points[i].second));
}

QVector<QPair<QString, int>> TaskCharts::piePoints() const
{
    QVector<QPair<QString, int>> out;
    for (QPieSlice* s : Series1_->slices()) {
        QString label = s->label();
        label.truncate(label.lastIndexOf(QLatin1Char(' ')));
        out.append({label, int(s->value())});
    }
    return out;
}

QVector<QPair<QString, int>> TaskCharts::barPoints() const
{
    QVector<QPair<QString, int>> out;
    for (QBarSet* s : Series2_->barSets()) {
        QString label = s->label();
        label.truncate(label.lastIndexOf(QLatin1Char(' ')));
        out.append({label, s->count() > 0 ? int(s->at(0)) : 0});
    }
    return out;
}

QImage TaskCharts::image(Which which) const
{
    QChartView* view = which == Pie ? Chart1_ : which == Bar ? Chart2_ : nullptr;
    if (!view) return QImage();
    return view->grab().toImage();
}

void TaskCharts::copy(Which which) const
{
    const QImage img = image(which);
    if (!img.isNull()) QGuiApplication::clipboard()->setImage(img);
}

QString TaskCharts::withBmpExtension(const QString& fileName)
{
    return FileExtOf(fileName) == QLatin1String("bmp") ? fileName : fileName + QStringLiteral(".bmp");
}

bool TaskCharts::saveBitmap(Which which, const QString& fileName, QString* written) const
{
    const QImage img = image(which);
    if (img.isNull() || fileName.isEmpty()) return false;
    const QString name = withBmpExtension(fileName);
    if (written) *written = name;
    return img.convertToFormat(QImage::Format_RGB32).save(name, "BMP");
}

void TaskCharts::saveAsPicture(Which which, QWidget* parent) const
{
    int filter = 1;
    const QString chosen = TaskFileDialogs::save(parent, QStringLiteral("另存为图片"), {QStringLiteral("位图(*.bmp)")},
                                                 &filter, true);
    if (chosen.isEmpty() || which == None) return;
    if (!saveBitmap(which, chosen)) MsgBox::warn(parent, QStringLiteral("导出失败!"));
}
