#pragma once
// The label picker "管理/选择标签" of in-basket items, opened by the
// in-basket page's 标签 button and by the collectors' label button. Its
// 使用频率排序 is kept in config.ini [GTDFrame] ISAllPX.
//
// Calling protocol: InBasketLabelDialog (labels loaded at creation), checkLabels(the
// item's label text), exec(), on Accepted the label box := getCheckedLabels().
// pickInBasketLabels() does all of it.
#include "core/LabelPickerDialog.h"

class InBasketLabelDialog : public LabelPickerDialog {
    Q_OBJECT
public:
    explicit InBasketLabelDialog(QWidget* parent = nullptr);
    ~InBasketLabelDialog() override;

    // Runs the picker window-modally above parent with the label text
    // labels; on 确定 labels := the ticked labels and true.
    static bool pickInBasketLabels(QWidget* parent, QString& labels);
};
