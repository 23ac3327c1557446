#pragma once
// "插入超级连接": the address and the text shown for a new link.
#include <QDialog>

class QLineEdit;

class InsertLinkDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertLinkDialog(QWidget* parent = nullptr);
    QLineEdit* urlEdit;  // 网址（URL）：
    QLineEdit* textEdit; // 显示信息：
    // The mark-up of the link (the text is the address when blank; empty
    // when the address is blank).
    static QString linkHtml(const QString& url, const QString& text);
};
