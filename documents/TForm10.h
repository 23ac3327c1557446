#pragma once
// The label picker "管理/选择标签" of documents and diary entries, opened by
// the article editor's 标签 button. Its 使用频率排序 is kept in config.ini
// [DForm] ISAllPX. Label changes are written at once and stay when the
// dialog ends with 取消; the ticked labels are the editor's to store.
//
// Calling protocol: TForm10 (labels loaded at creation), CheckLabels(the
// document's labels text), exec(), on Accepted the labels text :=
// GetCheckedLabels(). PickDocumentLabels() does all of it.
#include "core/LabelPickerDialog.h"

#include <functional>

class TForm10 : public LabelPickerDialog {
    Q_OBJECT
public:
    explicit TForm10(QWidget* parent = nullptr);
    ~TForm10() override;

    // Runs the picker window-modally above parent with the labels text;
    // on 确定 labels := the ticked labels and true.
    static bool PickDocumentLabels(QWidget* parent, QString& labels);

    // Called after the label list changed (the documents view reloads its
    // label tab there); set by whoever shows that tab.
    static void setLabelsChangedHandler(std::function<void()> handler);

protected:
    void labelsChanged() override;
};
