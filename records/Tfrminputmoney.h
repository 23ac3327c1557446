#pragma once
// "导入 CSV 文件": reads account-book records from a CSV file in five steps
// (file, columns, items, writing, done).
#include "exchange/Exchange.h"
#include "records/MoneyCsv.h"

class ColumnMapPage;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

class Tfrminputmoney : public ImportWizardDialog {
    Q_OBJECT
public:
    explicit Tfrminputmoney(QWidget* parent = nullptr);
    void next() override;
    void back() override;
    // Maps item row i with the item mapping dialog (a double-click).
    void mapItem(int row);
    const QVector<TMoneyMapRow>& itemRows() const { return mapRows_; }
    int written() const { return written_; }

    ColumnMapPage* columns = nullptr;
    QTreeView* itemView = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* doneLabel = nullptr;

    // Chooses the file to read (浏览); tests replace it.
    static std::function<QString(QWidget* parent)> chooseFile;

private:
    void showItemRow(int row);
    bool readFile();
    QStandardItemModel* itemModel_ = nullptr;
    MoneyCsv::ImportFile file_;
    QVector<TMoneyMapRow> mapRows_;
    int written_ = 0;
    bool writtenOnce_ = false;
};
