#pragma once
// The label picker "管理/选择标签" of one label family: lists the labels
// with their usage counts, creates, renames (merging into an existing label
// on request), deletes and reorders them, and ticks the labels of the record
// being edited. Label changes are written at once through LabelStore and stay
// when the dialog ends with 取消; the ticked labels are the caller's to store.
//
// The task and schedule picker (tasks/TaskLabelDialog) and the in-basket picker
// (gtd/InBasketLabelDialog) are this dialog with their family, their order setting and
// what they tell their module after a change.
#include "core/LabelStore.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTreeView;
class LabelListModel;

class LabelPickerDialog : public QDialog {
    Q_OBJECT
public:
    ~LabelPickerDialog() override;

    // Ticks the listed labels (blanks or commas between names, double quotes
    // group; letter case ignored).
    void checkLabels(const QString& labels);
    // The ticked labels in list order, each followed by one blank.
    QString getCheckedLabels() const;

    // The list as the user sees it.
    int itemCount() const;
    QString itemCaption(int row) const;
    bool isItemChecked(int row) const;
    // Usage count, -1 for a label created in the dialog.
    int itemUsage(int row) const;
    // indexnum held by the item, -1 for a new item not yet stored.
    int itemIndex(int row) const;
    int currentRow() const;
    void setCurrentRow(int row);

    QTreeView* labelList;
    QPushButton* newButton;
    QPushButton* renameButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* deleteButton;
    QCheckBox* byUsageCheck; // 使用频率排序
    QPushButton* okButton;
    QPushButton* cancelButton;

public Q_SLOTS:
    void newLabel();
    void renameLabel();
    void moveUp();
    void moveDown();
    void deleteLabels();

protected:
    LabelPickerDialog(QWidget* parent, const QString& name);
    // Fills the list with the labels of family and their usage counts; the
    // state of 使用频率排序 is kept in config.ini [iniSection] iniKey.
    void loadFamily(LabelStore::Family family, const QString& iniSection, const QString& iniKey);
    // After a label was added, renamed, merged, deleted or moved.
    virtual void labelsChanged() {}
    LabelStore store() const;
    // The opener protocol: checkLabels(labels), a window-modal run above
    // parent, on 确定 labels := getCheckedLabels(); the dialog is freed.
    static bool runPicker(LabelPickerDialog* dialog, QWidget* parent, QString& labels);

private:
    friend class LabelListModel;
    void sortOrderClicked();
    void sortItems();
    void move(int delta);
    void captionEdited(int row, const QString& text);

    LabelListModel* model_;
    LabelStore::Family family_ = LabelStore::Family::Tasks;
    QString iniSection_;
    QString iniKey_;
};
