#pragma once
// The processing wizard "GTD加工处理导航": walks the user through the GTD
// questions for one in-basket item and turns it into its outcome (deleted,
// a memo, a reference document, a task, a schedule item, or done at once and
// recorded in the schedule). Outcomes that open an editor hand the item over
// (Gtd::HandOff); the editor's save deletes the item, and the wizard closes
// with it. A top-level window with a taskbar button of its own; one at most.
#include "gtd/GtdFlowChart.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class LinkTextEdit;

class ProcessingWizard : public QWidget {
    Q_OBJECT
public:
    explicit ProcessingWizard(QWidget* parent = nullptr);
    ~ProcessingWizard() override;

    // The open wizard, or nullptr.
    static ProcessingWizard* shared();
    // The wizard (made when missing) on an item, showing page1.
    static ProcessingWizard* openOn(qint64 key, const QString& text, const QString& labels);

    // The item's key as text; empty: no valid item.
    QString ItemKey;

    // The pages' commands and the chart's outcomes.
    void showPage(int number); // 1..4
    int currentPage() const;
    void deleteItem(bool confirmed = false);
    void toMemo();
    void toReference();
    void toTask();
    void toSchedule();
    void doItNow();
    // A click in the chart at a point of its picture.
    void chartClick(const QPoint& point);

    LinkTextEdit* memoText;
    QLineEdit* labelEdit;     // 标签
    QStackedWidget* pages;
    GtdFlowChart* chart;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makePage(int number, const QStringList& lines, const QList<QPair<QString, std::function<void()>>>& buttons);
    bool offered(GtdFlowChart::Outcome outcome) const;
    void outcome(GtdFlowChart::Outcome outcome);
    void handOff(int outcome);
    bool confirm(const QString& text);
    void onInBasketDeleted(qint64 key);
    // Shows each outcome button whose outcome can be offered now.
    void updateOutcomeButtons();

    QList<QPair<QPushButton*, GtdFlowChart::Outcome>> outcomeButtons_;
};
