/*
 * Draws one list of captioned counts both as a pie and as horizontal bars, and puts either picture
 * on the clipboard or into a BMP file. The constructor builds the two views with empty series and
 * one context menu for both, whose items are passed on to copyRequested and saveRequested.
 * rebuild() then replaces the contents of both series. piePoints() and barPoints() read the data
 * back from the series, relying on the label format that rebuild() writes. Copying and saving
 * share image(), which grabs the view as it is painted.
 */
#include "core/ReviewCharts.h"

#include "core/FileRoutines.h"
#include "platform/MsgBox.h"
#include "core/ExportFileDialogs.h"
#include "core/SaveFailureCause.h"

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

// A share in whole percent, 0 when the total is 0 so that nothing is divided by it. Each share is
// rounded on its own, so they need not add up to 100: three equal counts show 33% each.
QString percentText(int value, int total)
{
    return QString::number(total > 0 ? qRound(value * 100.0 / total) : 0) + QLatin1Char('%');
}

} // namespace

ReviewCharts::ReviewCharts(QWidget* parent) : QObject(parent)
{
    QChart* pie = makeChart();
    pieSeries_ = new QPieSeries(pie);
    pieSeries_->setObjectName(QStringLiteral("Series1"));
    pieSeries_->setPieSize(0.7);
    pie->addSeries(pieSeries_);
    pieView_ = new QChartView(pie, parent);
    pieView_->setObjectName(QStringLiteral("Chart1"));

    QChart* bar = makeChart();
    barSeries_ = new QHorizontalBarSeries(bar);
    barSeries_->setObjectName(QStringLiteral("Series2"));
    barSeries_->setBarWidth(0.6);
    barSeries_->setLabelsVisible(true);
    barSeries_->setLabelsFormat(QStringLiteral("@value"));
    barSeries_->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    bar->addSeries(barSeries_);
    // The bars need axes to be placed; the chart shows none.
    auto* categories = new QBarCategoryAxis(bar);
    // One blank category is enough: rebuild() gives each bar set a single value, so all bars stand
    // side by side in it.
    categories->append(QStringLiteral(" "));
    bar->addAxis(categories, Qt::AlignLeft);
    barSeries_->attachAxis(categories);
    values_ = new QValueAxis(bar);
    values_->setRange(0, 1);
    bar->addAxis(values_, Qt::AlignBottom);
    barSeries_->attachAxis(values_);
    categories->setVisible(false);
    values_->setVisible(false);
    barView_ = new QChartView(bar, parent);
    barView_->setObjectName(QStringLiteral("Chart2"));

    for (QChartView* v : {pieView_, barView_}) {
        v->setRenderHint(QPainter::Antialiasing);
        v->setRubberBand(QChartView::NoRubberBand);
        // Without this policy the views would not emit customContextMenuRequested, which opens the
        // menu below.
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->setBackgroundBrush(Qt::white);
    }

    chartMenu_ = new QMenu(parent);
    chartMenu_->setObjectName(QStringLiteral("PopupMenu4"));
    QAction* copyItem = chartMenu_->addAction(QStringLiteral("复制"));
    copyItem->setObjectName(QStringLiteral("N57"));
    QAction* saveItem = chartMenu_->addAction(QStringLiteral("另存为图片"));
    saveItem->setObjectName(QStringLiteral("N58"));
    connect(copyItem, &QAction::triggered, this, &ReviewCharts::copyRequested);
    connect(saveItem, &QAction::triggered, this, &ReviewCharts::saveRequested);
    for (QChartView* v : {pieView_, barView_}) {
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint& pos) { chartMenu_->popup(v->mapToGlobal(pos)); });
    }
}

void ReviewCharts::rebuild(const QVector<QPair<QString, int>>& counts)
{
    pieSeries_->clear();
    barSeries_->clear();
    QVector<QPair<QString, int>> points;
    int total = 0;
    for (const auto& c : counts) {
        // Counts of zero or less get neither slice nor bar and stay out of the total, so the
        // percentages refer to the points shown.
        if (c.second <= 0) continue;
        points.append(c);
        total += c.second;
    }

    // Slices by ascending value; equal values keep their order.
    QVector<QPair<QString, int>> slices = points;
    std::stable_sort(slices.begin(), slices.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [caption, value] : std::as_const(slices)) {
        QPieSlice* slice = pieSeries_->append(caption, value);
        // The percentage must follow the last space, where piePoints() cuts it off. Counts of 1
        // and 3 give labels ending in 25% and 75%.
        slice->setLabel(caption + QLatin1Char(' ') + percentText(value, total));
        slice->setLabelVisible(true);
        slice->setBorderColor(kSliceOutline);
    }
    // Bars in the order of the groups, one colour each, the longest with
    // room for its mark.
    int most = 0;
    for (const auto& p : std::as_const(points)) most = std::max(most, p.second);
    // The axis runs 15% past the longest bar, to 23 for a longest of 20. Without points it stays
    // at 0 to 1, so the range never has zero width.
    values_->setRange(0, most > 0 ? most * 1.15 : 1);
    for (const auto& [caption, value] : std::as_const(points)) {
        auto* set = new QBarSet(caption + QLatin1Char(' ') + percentText(value, total));
        set->append(value);
        set->setBorderColor(Qt::lightGray);
        barSeries_->append(set);
    }
    // The legends name each point with its value at the right.
    const QList<QLegendMarker*> pieMarkers = pieView_->chart()->legend()->markers(pieSeries_);
    // Markers are fetched after the series are refilled, since clearing drops the old ones. Only
    // the marker's text changes here; the slice keeps its label with the percentage.
    for (int i = 0; i < pieMarkers.size() && i < slices.size(); ++i)
        pieMarkers[i]->setLabel(slices[i].first + QStringLiteral("  ") + QString::number(slices[i].second));
    const QList<QLegendMarker*> barMarkers = barView_->chart()->legend()->markers(barSeries_);
    for (int i = 0; i < barMarkers.size() && i < points.size(); ++i)
        barMarkers[i]->setLabel(points[i].first + QStringLiteral("  ") + QString::number(points[i].second));
}

// The points come back in slice order, ascending by value, not in the order given to rebuild().
QVector<QPair<QString, int>> ReviewCharts::piePoints() const
{
    QVector<QPair<QString, int>> out;
    for (QPieSlice* s : pieSeries_->slices()) {
        QString label = s->label();
        // Cutting at the last space keeps spaces within the caption: "A B 25%" gives "A B".
        label.truncate(label.lastIndexOf(QLatin1Char(' ')));
        out.append({label, int(s->value())});
    }
    return out;
}

// Unlike the pie's, these points keep the order of the groups given to rebuild(), less those it
// passed over.
QVector<QPair<QString, int>> ReviewCharts::barPoints() const
{
    QVector<QPair<QString, int>> out;
    for (QBarSet* s : barSeries_->barSets()) {
        QString label = s->label();
        label.truncate(label.lastIndexOf(QLatin1Char(' ')));
        out.append({label, s->count() > 0 ? int(s->at(0)) : 0});
    }
    return out;
}

QImage ReviewCharts::image(Which which) const
{
    // A choice other than Pie or Bar gives a null image, which copy() ignores and saveBitmap()
    // answers with false.
    QChartView* view = which == Pie ? pieView_ : which == Bar ? barView_ : nullptr;
    if (!view) return QImage();
    // The picture has the view's current size, so resizing the window changes what is copied or
    // saved.
    return view->grab().toImage();
}

void ReviewCharts::copy(Which which) const
{
    const QImage img = image(which);
    if (!img.isNull()) QGuiApplication::clipboard()->setImage(img);
}

QString ReviewCharts::withBmpExtension(const QString& fileName)
{
    // Another extension is kept and the new one added after it: "a.png" becomes "a.png.bmp".
    return FileExtOf(fileName) == QLatin1String("bmp") ? fileName : fileName + QStringLiteral(".bmp");
}

bool ReviewCharts::saveBitmap(Which which, const QString& fileName, QString* written) const
{
    const QImage img = image(which);
    if (img.isNull() || fileName.isEmpty()) return false;
    const QString name = withBmpExtension(fileName);
    // Set before the write, so the caller learns the name even when saving fails; it stays
    // untouched when there is no image or no name.
    if (written) *written = name;
    // RGB32 carries no alpha channel, and naming the format keeps the file's type independent of
    // its name.
    return img.convertToFormat(QImage::Format_RGB32).save(name, "BMP");
}

void ReviewCharts::saveAsPicture(Which which, QWidget* parent) const
{
    int filter = 1;
    const QString chosen = ExportFileDialogs::save(parent, QStringLiteral("另存为图片"), {QStringLiteral("位图(*.bmp)")},
                                                 &filter, true);
    // A cancelled dialog and a choice of None both end silently; the warning is kept for a save
    // that was attempted.
    if (chosen.isEmpty() || which == None) return;
    if (!saveBitmap(which, chosen))
        MsgBox::warn(parent, QStringLiteral("导出失败!\n文件未能写入（%1）。").arg(FileWriteFailureCause(chosen)));
}
