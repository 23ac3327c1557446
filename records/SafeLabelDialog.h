#pragma once
// The label manager "管理/选择标签" of the password safe (psdboxpls,
// psdboxplace). Its labels keep their manual order, top row 0, and it offers
// no sort choice. Opener protocol: SafeLabelDialog, loadLabels(), checkLabels(the
// entry's labels), exec(), on Accepted the entry's labels := getCheckedLabels().
#include "core/LabelPickerDialog.h"

#include <functional>

class SafeLabelDialog : public LabelPickerDialog {
    Q_OBJECT
public:
    explicit SafeLabelDialog(QWidget* parent = nullptr);
    ~SafeLabelDialog() override;

    void loadLabels();
    // Runs the manager window-modally above parent with the labels text
    // labels; on 确定 labels := the ticked labels and true.
    static bool pickSafeLabels(QWidget* parent, QString& labels);

    // Runs after every change of the safe's labels (the safe window reloads
    // its label list); set by the shell's installation routine.
    static void setLabelsChangedHandler(std::function<void()> handler);
    static bool hasLabelsChangedHandler();

protected:
    void labelsChanged() override;
};
