#pragma once
// The two charts of the review page: a pie chart (Chart1) and a horizontal
// bar chart (Chart2) of the current grouping, one point per group that has
// shown tasks. They share the menu PopupMenu4 (复制, 另存为图片).
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

class QAction;
class QMenu;
class QWidget;
class QChartView;
class QPieSeries;
class QHorizontalBarSeries;
class QValueAxis;

class ReviewCharts : public QObject {
    Q_OBJECT
public:
    enum Which { None = 0, Pie, Bar };

    explicit ReviewCharts(QWidget* parent);

    QChartView* pieView() const { return pieView_; }
    QChartView* barView() const { return barView_; }
    QMenu* menu() const { return chartMenu_; }
    QPieSeries* pieSeries() const { return pieSeries_; }
    QHorizontalBarSeries* barSeries() const { return barSeries_; }

    // Clears both series, then adds one point (value = count, label = the
    // caption) for each group whose count is above 0.
    void rebuild(const QVector<QPair<QString, int>>& counts);
    // The points of the series as (label, value), pie first then bar.
    QVector<QPair<QString, int>> piePoints() const;
    QVector<QPair<QString, int>> barPoints() const;

    // The chart as a picture of its current size; null for None.
    QImage image(Which which) const;
    // Copies the chart to the clipboard; nothing for None.
    void copy(Which which) const;
    // Writes the chart as a Windows bitmap; ".bmp" is appended unless the
    // name ends so. False when there is no chart or the file cannot be
    // written; the name written goes to written.
    bool saveBitmap(Which which, const QString& fileName, QString* written = nullptr) const;
    // "另存为图片": asks for the name, writes the file and reports a failure.
    void saveAsPicture(Which which, QWidget* parent) const;

    static QString withBmpExtension(const QString& fileName);

Q_SIGNALS:
    void copyRequested();
    void saveRequested();

private:
    QChartView* pieView_ = nullptr;
    QChartView* barView_ = nullptr;
    QPieSeries* pieSeries_ = nullptr;
    QHorizontalBarSeries* barSeries_ = nullptr;
    QValueAxis* values_ = nullptr;
    QMenu* chartMenu_ = nullptr;
};
