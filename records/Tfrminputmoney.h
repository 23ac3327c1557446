#pragma once
// "导入 CSV 文件": reads account-book records from a CSV file in five steps
// (file, columns, items, writing, done).
#include "records/MoneyCsv.h"

#include <QDialog>

class ColumnMapPage;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

class Tfrminputmoney : public QDialog {
    Q_OBJECT
public:
    explicit Tfrminputmoney(QWidget* parent = nullptr);
    int step() const;        // 1..5
    void next();
    void back();
    // Maps item row i with the item mapping dialog (a double-click).
    void mapItem(int row);
    const QVector<TMoneyMapRow>& itemRows() const { return mapRows_; }
    int written() const { return written_; }

    QLineEdit* fileEdit = nullptr;
    ColumnMapPage* columns = nullptr;
    QTreeView* itemView = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* doneLabel = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // Chooses the file to read (浏览); tests replace it.
    static std::function<QString(QWidget* parent)> chooseFile;

private:
    void showStep(int step);
    void showItemRow(int row);
    bool readFile();
    QStackedWidget* pages_ = nullptr;
    QStandardItemModel* itemModel_ = nullptr;
    MoneyCsv::ImportFile file_;
    QVector<TMoneyMapRow> mapRows_;
    int written_ = 0;
    bool writtenOnce_ = false;
};
