#pragma once
// The label manager "管理/选择标签" of contacts (userplaces, userlinkplace),
// opened by the contact editor's 标签 button. Its 使用频率排序 is kept in
// config.ini [UForm] ISAllPX; after a change the contacts page rebuilds its
// label category.
#include "core/LabelPickerDialog.h"

class ContactLabelDialog : public LabelPickerDialog {
    Q_OBJECT
public:
    explicit ContactLabelDialog(QWidget* parent = nullptr);
    ~ContactLabelDialog() override;

    // Runs the manager window-modally above parent with the labels text
    // labels; on 确定 labels := the ticked labels and true.
    static bool pickContactLabels(QWidget* parent, QString& labels);

protected:
    void labelsChanged() override;
};
