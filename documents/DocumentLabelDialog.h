#pragma once
// The label picker "管理/选择标签" of documents and diary entries, opened by
// the article editor's 标签 button. Its 使用频率排序 is kept in config.ini
// [DForm] ISAllPX. Label changes are written at once and stay when the
// dialog ends with 取消; the ticked labels are the editor's to store.
//
// Calling protocol: DocumentLabelDialog (labels loaded at creation), checkLabels(the
// document's labels text), exec(), on Accepted the labels text :=
// getCheckedLabels(). pickDocumentLabels() does all of it. Every change is
// announced by the label store (a Label notice), on which the documents
// view reloads its label tab.
#include "core/LabelPickerDialog.h"

class DocumentLabelDialog : public LabelPickerDialog {
    Q_OBJECT
public:
    explicit DocumentLabelDialog(QWidget* parent = nullptr);
    ~DocumentLabelDialog() override;

    // Runs the picker window-modally above parent with the labels text;
    // on 确定 labels := the ticked labels and true.
    static bool pickDocumentLabels(QWidget* parent, QString& labels);
};
