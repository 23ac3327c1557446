#pragma once
// The template picker "选择模板": the template manager's tree, fully
// expanded; a double click on a template or 确定 chooses.
#include <QDialog>
#include <QModelIndex>

class QAbstractItemModel;
class QTreeView;

class TemplatePickerDialog : public QDialog {
    Q_OBJECT
public:
    TemplatePickerDialog(QWidget* parent, QAbstractItemModel* tree);
    // The selected node (the caller takes a template node only).
    QModelIndex chosen() const;

    QTreeView* templateTree = nullptr;
};
