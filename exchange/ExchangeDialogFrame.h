#pragma once
// The frame that "导出..." and "导入..." share: the pages in a box, the
// buttons 上一步(&P), 下一步(&N) and a closing one below them, the file row
// of the first page, and the file dialogs' filter form.
#include <QString>

class QDialog;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

struct ExchangeDialogFrame {
    QStackedWidget* pages = nullptr;
    QPushButton* back = nullptr;  // 上一步(&P)
    QPushButton* next = nullptr;  // 下一步(&N)
    QPushButton* close = nullptr; // closeText
};

// Titles dialog, gives it a title bar with a close button only, and lays out
// the frame; the caller adds the pages.
ExchangeDialogFrame BuildExchangeDialog(QDialog* dialog, const QString& title, const QString& closeText);

// On a page's layout: caption above a read-only line (object name "Edit1")
// and the button 文件... beside it.
void AddExchangeFileRow(QWidget* page, QVBoxLayout* layout, const QString& caption, QLineEdit*& edit,
                        QPushButton*& fileButton);

// A filter written "名片|*.vcf" in the form of Qt's file dialogs, "名片 (*.vcf)".
QString ExchangeFileFilter(const QString& filter);
