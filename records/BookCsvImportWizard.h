#pragma once
// "导入 CSV 文件": reads account-book records from a CSV file in five steps
// (file, columns, items, writing, done). The rows are written by the shared
// CSV import run: all of them in one transaction or none.
#include "exchange/Exchange.h"
#include "records/MoneyCsv.h"

class ColumnMapPage;
class MoneyMapModel;
class QLabel;
class QProgressBar;
class QTreeView;

class BookCsvImportWizard : public ImportWizardDialog {
    Q_OBJECT
public:
    explicit BookCsvImportWizard(QWidget* parent = nullptr);
    void next() override;
    void back() override;
    // Maps item row i with the item mapping dialog (a double-click).
    void mapItem(int row);
    const QVector<MoneyMapRow>& itemRows() const { return mapRows_; }
    int written() const { return report_.ok ? report_.imported : 0; }
    const ImportReport& report() const { return report_; }

    ColumnMapPage* columns = nullptr;
    QTreeView* itemView = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* writtenLabel = nullptr; // step 4's summary once the rows are written

    // Chooses the file to read (浏览); tests replace it.
    static std::function<QString(QWidget* parent)> chooseFile;

private:
    bool readFile();
    bool readItems();
    void write();
    MoneyMapModel* itemModel_ = nullptr;
    QVector<MoneyMapRow> mapRows_;
    ImportReport report_;
    bool writtenOnce_ = false;
};
