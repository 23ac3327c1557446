#pragma once
// "插入表格": rows, columns, border and width (per cent) of a new table.
#include <QDialog>

class QSpinBox;

class InsertTableDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertTableDialog(QWidget* parent = nullptr);
    QSpinBox* SpinEdit1; // 行
    QSpinBox* SpinEdit2; // 列
    QSpinBox* SpinEdit3; // 边框
    QSpinBox* SpinEdit4; // 宽度

    // The mark-up of an empty table of that shape.
    static QString TableHtml(int rows, int columns, int border, int widthPercent);
    QString tableHtml() const;
};
