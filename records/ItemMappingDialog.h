#pragma once
// "项目映射选项": ties an item text of an imported file to an income or
// expense item.
#include <QDialog>

class QComboBox;
class QRadioButton;

class ItemMappingDialog : public QDialog {
    Q_OBJECT
public:
    explicit ItemMappingDialog(QWidget* parent = nullptr);
    void setSourceItem(const QString& name, int itemType);
    // Adds the chosen name as a top-level item when no item has it.
    void ensureItem();
    // The trimmed text of the checked type's list, and the type.
    QString chosenItem() const;
    int chosenType() const;

    QRadioButton* incomeRadio = nullptr;
    QRadioButton* expenseRadio = nullptr;
    QComboBox* incomeItems = nullptr;
    QComboBox* expenseItems = nullptr;

private:
    void fillItems();
};
