#pragma once
// The frame the import wizards share: pages that say "本向导完成需要 N 步" and
// "当前第 i 步" above their title, and the buttons "<  上一步 (&P)",
// "下一步 (&N)  >" and "取消 (&C)" below them.
#include <QString>

class QDialog;
class QPushButton;
class QVBoxLayout;
class QWidget;

struct ImportWizardButtons {
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* cancel = nullptr;
};

// A page of step `step` of `steps`; body receives the page's layout, in
// which the caller puts the page's content.
QWidget* ImportWizardPage(QWidget* parent, int steps, int step, const QString& title, QVBoxLayout*& body);
// The three buttons in a row at the end of layout.
ImportWizardButtons AddImportWizardButtons(QDialog* wizard, QVBoxLayout* layout);
