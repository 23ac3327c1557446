#pragma once
// The documents-encryption hint ("提示"): three lines, "今后不再提示", 确定, 取消.
// While the account uses the installation's default password a fourth line
// says that protected documents are then only locked, not sealed.
#include <QDialog>

class QCheckBox;
class QLabel;

class EncryptionHintDialog : public QDialog {
    Q_OBJECT
public:
    explicit EncryptionHintDialog(QWidget* parent = nullptr);
    QCheckBox* noMoreHintsCheck;
    QLabel* lockedNote = nullptr; // only while the default password is in force

    // Shows the hint unless [DForm] ShowHintDlg is set, then stores the box.
    static void showUnlessDismissed(QWidget* parent);
};
