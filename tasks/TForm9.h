#pragma once
// The label picker "管理/选择标签": manages the labels of one family (new,
// rename, merge, delete, manual order) and ticks the labels of the record
// being edited. Label changes are written at once through LabelStore and stay
// when the dialog ends with 取消; the ticked labels are the caller's to store.
//
// Calling protocol: LoadLabels(family), CheckLabels(record's text), exec(),
// on Accepted the record's text := GetCheckedLabels(). PickLabels() in
// tasks/Tasks.h does all of it.
#include "core/LabelStore.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;
class QTreeView;
class LabelListModel;

class TForm9 : public QDialog {
    Q_OBJECT
public:
    explicit TForm9(QWidget* parent = nullptr);
    ~TForm9() override;

    // Fills the list with the labels of the family and their usage counts.
    void LoadLabels(bool isSchedule);
    // Ticks the listed labels (blanks or commas between names, double quotes
    // group; letter case ignored).
    void CheckLabels(const QString& labels);
    // The ticked labels in list order, each followed by one blank.
    QString GetCheckedLabels() const;
    bool isSchedule() const { return isSchedule_; }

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

    // Called after the task labels changed (to reload the task module's label
    // filter menu); set by whoever shows that menu.
    static void setTaskLabelsChangedHandler(std::function<void()> handler);

    QTreeView* ListView1;
    QPushButton* newButton;
    QPushButton* renameButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* deleteButton;
    QCheckBox* CheckBox1;  // 使用频率排序
    QPushButton* okButton;
    QPushButton* cancelButton;

public Q_SLOTS:
    void newLabel();
    void renameLabel();
    void moveUp();
    void moveDown();
    void deleteLabels();

private:
    friend class LabelListModel;
    void sortOrderClicked();
    void sortItems();
    void move(int delta);
    void captionEdited(int row, const QString& text);
    void labelsChanged();
    LabelStore store() const;

    LabelListModel* model_;
    bool isSchedule_ = false;
};
