#pragma once
// The processing wizard "GTD加工处理导航": walks the user through the GTD
// questions for one in-basket item and turns it into its outcome (deleted,
// a memo, a reference document, a task, a schedule item, or done at once and
// recorded in the schedule). Outcomes that open an editor hand the item over
// (Gtd::HandOff); the editor's save deletes the item, and the wizard closes
// with it. A top-level window with a taskbar button of its own; one at most.
//
// Text typed into the item (信息内容, 标签) takes part in every way out and in
// its own ✕: written back into the item (a new item where it is gone), asked
// about, or kept for the next start where it cannot be written.
#include "core/EditorRegistry.h"
#include "gtd/GtdFlowChart.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class LinkTextEdit;

class ProcessingWizard : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    explicit ProcessingWizard(QWidget* parent = nullptr);
    ~ProcessingWizard() override;

    // The open wizard, or nullptr.
    static ProcessingWizard* shared();
    // The wizard (made when missing) on an item, showing page1.
    static ProcessingWizard* openOn(qint64 key, const QString& text, const QString& labels);

    // The item's key as text; empty: no valid item.
    QString itemKey;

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
    // Closes without the question (the item went, or went on to an editor,
    // or the settling took its text).
    void closeUnasked();

    // RecordEditor
    QWidget* editorWindow() override { return this; }
    bool isModified() const override;
    // Writes the text and labels into the item.
    bool saveRecord() override;
    QString editorCaption() const override;
    QString editorKind() const override;
    bool savableAsItStands() const override;
    QString saveQuestion() const override;
    void discardWork() override;
    void takeDraft(const QVariantMap& fields) override;

    LinkTextEdit* memoText;
    QLineEdit* labelEdit;     // 标签
    QStackedWidget* pages;
    GtdFlowChart* chart;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* makePage(int number, const QStringList& lines, const QList<QPair<QString, std::function<void()>>>& buttons);
    bool offered(GtdFlowChart::Outcome outcome) const;
    void outcome(GtdFlowChart::Outcome outcome);
    void handOff(int outcome);
    bool confirm(const QString& text);
    void onInBasketDeleted(qint64 key);
    // Shows each outcome button whose outcome can be offered now.
    void updateOutcomeButtons();

    // What the text and labels held when the item was loaded or last written.
    void markClean();
    // The question about typed text before the wizard leaves it: false for 取消.
    bool askBeforeLeaving();

    QList<QPair<QPushButton*, GtdFlowChart::Outcome>> outcomeButtons_;
    QString cleanText_;
    QString cleanLabels_;
};
