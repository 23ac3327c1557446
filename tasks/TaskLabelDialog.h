#pragma once
// The label picker "管理/选择标签" of task labels and of schedule labels
// (they share it). Label changes are written at once and stay when the
// dialog ends with 取消; the ticked labels are the caller's to store.
//
// Calling protocol: loadLabels(family), checkLabels(record's text), exec(),
// on Accepted the record's text := getCheckedLabels(). PickLabels() in
// tasks/Tasks.h does all of it.
#include "core/LabelPickerDialog.h"

#include <functional>

class TaskLabelDialog : public LabelPickerDialog {
    Q_OBJECT
public:
    explicit TaskLabelDialog(QWidget* parent = nullptr);
    ~TaskLabelDialog() override;

    // Fills the list with the labels of the family and their usage counts.
    void loadLabels(bool isSchedule);
    bool isSchedule() const { return isSchedule_; }

    // Called after the task labels changed (to reload the task module's label
    // filter menu); set by whoever shows that menu.
    static void setTaskLabelsChangedHandler(std::function<void()> handler);
    static bool hasTaskLabelsChangedHandler();

protected:
    void labelsChanged() override;

private:
    bool isSchedule_ = false;
};
