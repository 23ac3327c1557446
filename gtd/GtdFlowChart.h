#pragma once
// The processing flow chart of the wizard: the GTD questions and outcomes
// drawn as boxes (502 x 578), each outcome box a place to click.
#include <QRect>
#include <QVector>
#include <QWidget>
#include <functional>

class GtdFlowChart : public QWidget {
    Q_OBJECT
public:
    enum class Outcome { Delete, Memo, Reference, DoItNow, Task, Schedule };
    struct Area {
        QRect rect;
        Outcome outcome;
    };
    explicit GtdFlowChart(QWidget* parent = nullptr);

    // The places to click, in chart coordinates.
    static const QVector<Area>& areas();
    // The outcome under a point, if any.
    static bool outcomeAt(const QPoint& point, Outcome* outcome);

    // Called with the outcome of a click.
    std::function<void(Outcome)> onClick;
    // Outcomes drawn dimmed and not clickable (no editor for them yet).
    std::function<bool(Outcome)> offered;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
