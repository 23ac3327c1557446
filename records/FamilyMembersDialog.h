#pragma once
// "设置家庭成员": the account book's family members (moneyuser) in the
// shared label dialog. A renamed member is renamed in its records, a member
// merged into another moves its records, a deleted one leaves its records
// without a member. Every change is written at once; 确定 and 取消 close.
#include "core/LabelPickerDialog.h"

class FamilyMembersDialog : public LabelPickerDialog {
    Q_OBJECT
public:
    explicit FamilyMembersDialog(QWidget* parent = nullptr);
    ~FamilyMembersDialog() override;
    // Shows the dialog modally above parent and frees it.
    static void run(QWidget* parent);

protected:
    void labelsChanged() override;
};
