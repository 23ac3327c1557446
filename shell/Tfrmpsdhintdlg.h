#pragma once
// The documents-encryption hint ("提示"): three lines, "今后不再提示", 确定, 取消.
#include <QDialog>

class QCheckBox;

class Tfrmpsdhintdlg : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmpsdhintdlg(QWidget* parent = nullptr);
    QCheckBox* CheckBox1;

    // Shows the hint unless [DForm] ShowHintDlg is set, then stores the box.
    static void showUnlessDismissed(QWidget* parent);
};
