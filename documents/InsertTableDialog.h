#pragma once
// "插入表格": rows, columns, border and width (per cent) of a new table.
#include <QDialog>

class QSpinBox;

class InsertTableDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertTableDialog(QWidget* parent = nullptr);
    QSpinBox* rowsEdit;    // 行
    QSpinBox* columnsEdit; // 列
    QSpinBox* borderEdit;  // 边框
    QSpinBox* widthEdit;   // 宽度

    // The mark-up of an empty table of that shape.
    static QString makeTableHtml(int rows, int columns, int border, int widthPercent);
    QString tableHtml() const;
};
