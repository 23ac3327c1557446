#pragma once
// "导入 Access 文件": brings the rows of one table of an Access file (.mdb,
// .accdb) or of a database file the export wrote into the account as
// contacts, tasks or schedule items, in four steps (file, table, columns,
// done). Columns named like a caption of the mode's field mapping list are
// mapped at once; the rows are written by the import engine in one
// transaction.
#include "exchange/CsvImport.h"
#include "exchange/ImportWizardFrame.h"

#include <QStringList>
#include <functional>
#include <memory>

class ColumnMapPage;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TableSource;

class AccessImportWizard : public ImportWizardDialog {
    Q_OBJECT
public:
    explicit AccessImportWizard(QWidget* parent = nullptr);
    ~AccessImportWizard() override;

    ::ImportMode importMode = ::ImportMode::Contacts;
    // Contacts: the group that receives them (0: top level).
    qint64 parentGroupKey = 0;

    void next() override;
    const ImportReport& report() const { return report_; }

    QComboBox* tableBox = nullptr;
    ColumnMapPage* columns = nullptr;

    // Chooses the file to read (浏览); tests replace it.
    static std::function<QString(QWidget* parent)> chooseFile;

    // The import command for the mode (contacts into group), window-modal.
    static void run(QWidget* parent, ::ImportMode mode, qint64 group = 0);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool openFile();
    bool readColumns();
    void import();
    std::unique_ptr<TableSource> source_;
    QStringList sourceColumns_;  // every column of the chosen table
    QList<int> shownColumns_;    // the position in sourceColumns_ of each mapping row
    ImportReport report_;
};
