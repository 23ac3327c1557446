#pragma once
// The label manager "管理/选择标签" of memos (newnoteplaces), opened by the
// 标签 buttons of the memo editor and of the memo view's embedded editor.
// Its 使用频率排序 is kept in config.ini [NForm] ISAllPX; after a change the
// memo view reloads its label list.
#include "core/LabelPickerDialog.h"

class MemoLabelDialog : public LabelPickerDialog {
    Q_OBJECT
public:
    explicit MemoLabelDialog(QWidget* parent = nullptr);
    ~MemoLabelDialog() override;

    // Runs the manager window-modally above parent with the labels text
    // labels; on 确定 labels := the ticked labels and true.
    static bool pickMemoLabels(QWidget* parent, QString& labels);

protected:
    void labelsChanged() override;
};
