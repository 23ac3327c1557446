#pragma once
// "导入 CSV 文件": brings the rows of a CSV file into the account as contacts,
// tasks or schedule items in four steps (file, columns, duplicates, done).
// A file's columns are mapped as the last import of the kind mapped those
// headings (config.ini [CsvImport]), else by the fields' captions, else by
// the headings other programs commonly write (FieldMaps::headingSynonyms).
#include "exchange/ColumnMapPage.h"
#include "exchange/CsvImport.h"
#include "exchange/ImportWizardFrame.h"

#include <QStringList>
#include <functional>

class ColumnMapPage;
class ImportKeysAhead;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class CsvImportWizard : public ImportWizardDialog {
    Q_OBJECT
public:
    explicit CsvImportWizard(QWidget* parent = nullptr);

    // What the rows become; set before the wizard is shown.
    ::ImportMode importMode = ::ImportMode::Contacts;
    // Contacts: the group that receives them (0: top level).
    qint64 parentGroupKey = 0;
    // The file's columns (from 0) holding the key, the end date and the end
    // time; -1 while not mapped.
    int keyColumn = -1;
    int endDateColumn = -1;
    int endTimeColumn = -1;

    void next() override;
    DuplicateRule duplicateRule() const;
    const ImportReport& report() const { return report_; }

    ColumnMapPage* columns = nullptr;
    QRadioButton* skipDuplicates = nullptr;    // 不导入重复项目
    QRadioButton* allowDuplicates = nullptr;   // 允许创建重复项目
    QRadioButton* replaceDuplicates = nullptr; // 用导入的项目替换重复项目
    QProgressBar* progress = nullptr;

    // The keys of the rows that exist, read while the columns and options
    // show (the import takes them when nothing changed since); none before
    // a file's columns are read.
    ImportKeysAhead* keysAhead() const { return keysAhead_; }

    // Chooses the file to read (浏览); tests replace it.
    static std::function<QString(QWidget* parent)> chooseFile;

    // The import command: the wizard for the kind (contacts into group),
    // shown window-modal until it closes.
    static void run(QWidget* parent, ::ImportMode mode, qint64 group = 0);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool readFile();
    void import();
    void recordKeyColumn(int row, bool automatic);
    // The key columns as the automatic mapping left them.
    void takeKeyColumns();
    // Reads ahead the keys the import will look rows up by, as the
    // columns are now mapped.
    void readKeysAhead();
    // The mapping of the last import of this kind (heading → column, an
    // empty column for a heading left unmapped), and storing this one's.
    ColumnMapPage::Headings lastMapping() const;
    void keepMapping() const;
    bool automaticMapping_ = false;
    ImportKeysAhead* keysAhead_ = nullptr;
    ImportReport report_;
};
