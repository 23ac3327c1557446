#pragma once
// The goal picker "选择归属目标": the goals that are not completed as a tree
// (read over turns of the event loop when there are many, the dialog
// shown at once);
// 确定 returns the selected goal's id and name, a double-click its id and
// path ("A\B\"), 确定 without a selection goal 0 and an empty text.
#include <QDialog>
#include <memory>

class QStandardItemModel;
class QTreeView;
class ReadInTurns;

class GoalPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit GoalPickerDialog(QWidget* parent = nullptr);

    qint64 goalId = 0;
    QString goalText;

    QTreeView* tree = nullptr;
    QStandardItemModel* model = nullptr;

    // The path of a node: each caption from the top down followed by "\".
    QString pathOf(const QModelIndex& index) const;
    // Whether the goals are still being read (over turns of the event
    // loop, for an account of many goals).
    bool filling() const;

    ~GoalPickerDialog() override;

private:
    void fill();
    struct Fill;
    std::unique_ptr<Fill> fill_;
    ReadInTurns* fillTurns_ = nullptr;
    void chooseSelected();
    void chooseByDoubleClick(const QModelIndex& index);
};
