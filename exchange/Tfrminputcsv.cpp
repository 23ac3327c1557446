/*
 * Imports a CSV file as contacts, tasks or schedule entries in a wizard of four steps. next()
 * drives it: step 1 reads the heading and maps it by caption, step 2 lets the user change the
 * mapping, step 3 takes the duplicate rule and starts the import, and step 4 shows the report. As
 * rows get mapped, recordKeyColumn() notes which CSV columns hold the key and the end fields, and
 * import() builds its rows from these numbers. ImportMode must be set before the window is shown,
 * because the field list depends on it.
 */
#include "exchange/Tfrminputcsv.h"

#include "core/CsvReader.h"
#include "core/LongWork.h"
#include "core/TCustomerData.h"
#include "exchange/ColumnMapPage.h"
#include "exchange/FieldMaps.h"
#include "exchange/ImportWizardFrame.h"
#include "platform/MsgBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

// Held in a replaceable function, so another chooser can stand in for the system dialog. The text
// is empty when the user cancels.
std::function<QString(QWidget*)> Tfrminputcsv::chooseFile = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择文件..."), QString(), QStringLiteral("逗号分割文件 (*.csv)"));
};

Tfrminputcsv::Tfrminputcsv(QWidget* parent)
    : ImportWizardDialog(parent, QStringLiteral("frminputcsv"), QStringLiteral("导入 CSV 文件"), 4, chooseFile)
{
    // The pages must be added in this order, since next() and import() go by step numbers: mapping
    // is 2, options 3 and the result 4.
    columns = addMappingPage(QStringLiteral("第 2 步：字段映射"), QStringLiteral("墨舟中的字段"));
    // The flag is read when the signal arrives, not when it is connected, so one connection serves
    // both the mapping by caption and the user's own changes.
    connect(columns, &ColumnMapPage::rowMapped, this, [this](int row) { recordKeyColumn(row, automaticMapping_); });

    QVBoxLayout* body = addPage(QStringLiteral("第 3 步：选项"));
    skipDuplicates = new QRadioButton(QStringLiteral("不导入重复项目"), this);
    allowDuplicates = new QRadioButton(QStringLiteral("允许创建重复项目"), this);
    replaceDuplicates = new QRadioButton(QStringLiteral("用导入的项目替换重复项目"), this);
    skipDuplicates->setChecked(true);
    body->addWidget(skipDuplicates);
    body->addWidget(allowDuplicates);
    body->addWidget(replaceDuplicates);
    body->addStretch(1);
    progress = new QProgressBar(this);
    // A range of 0 to 1 at value 0 shows an empty bar; import() sets the real range once it knows
    // the number of rows.
    progress->setRange(0, 1);
    progress->setValue(0);
    progress->setTextVisible(false);
    body->addWidget(progress);

    resultLabel = addResultPage(QStringLiteral("第 4 步：导入完成"), QStringLiteral("导入完成！"));
    resultLabel->setText(QStringLiteral("共导入！"));
    addButtons();
}

void Tfrminputcsv::showEvent(QShowEvent* event)
{
    // This cannot be done in the constructor, because run() sets ImportMode only after it. The
    // test for an empty mapping keeps a later show from replacing a list already set.
    QDialog::showEvent(event);
    // The mapping list of the mode, taken now (contacts follow the user's
    // own captions of their fields).
    if (step() == 1 && columns->mapping().isEmpty()) columns->setMapping(FieldMaps::fieldsOf(ImportMode));
}

DuplicateRule Tfrminputcsv::duplicateRule() const
{
    if (allowDuplicates->isChecked()) return DuplicateRule::Allow;
    if (replaceDuplicates->isChecked()) return DuplicateRule::Replace;
    return DuplicateRule::Skip;
}

// row is the position of a CSV heading, counted from 0. For tasks, with enddtime mapped at row 0
// and rctitle at row 3, EndDateColumn becomes 0 and KeyColumn 3. Other targets change nothing.
void Tfrminputcsv::recordKeyColumn(int row, bool automatic)
{
    const QString column = columns->targetOf(row);
    // Inside the class ImportMode is the member, which hides the enum of the same name; the
    // leading :: reaches the enum.
    switch (ImportMode) {
    case ::ImportMode::Contacts:
        // text44 counts as the key only while the captions are matched automatically; a mapping
        // made by hand needs uname.
        if (column == QLatin1String("uname") || (automatic && column == QLatin1String("text44"))) KeyColumn = row;
        break;
    // A task's end is a single field, so EndTimeColumn stays at -1 here; a schedule entry has its
    // end date and end time in two columns.
    case ::ImportMode::Tasks:
        if (column == QLatin1String("rctitle")) KeyColumn = row;
        else if (column == QLatin1String("enddtime")) EndDateColumn = row;
        break;
    case ::ImportMode::Schedule:
        if (column == QLatin1String("rctitle")) KeyColumn = row;
        else if (column == QLatin1String("enddate")) EndDateColumn = row;
        else if (column == QLatin1String("endtime")) EndTimeColumn = row;
        break;
    }
}

bool Tfrminputcsv::readFile()
{
    // The numbers belong to the heading of one file, so they are cleared before another is read;
    // -1 means not mapped.
    KeyColumn = EndDateColumn = EndTimeColumn = -1;
    const QString name = fileEdit->text().trimmed();
    if (name.isEmpty() || !QFileInfo(name).isFile()) {
        MsgBox::show(this, QStringLiteral("选择文件不存在！"), QMessageBox::Question, QMessageBox::Ok);
        return false;
    }
    const std::optional<CsvReader::Table> table = CsvReader::readFile(name);
    if (!table) {
        MsgBox::warn(this, QStringLiteral("文件无法读取！"));
        return false;
    }
    columns->setSources(table->heading);
    // The flag is up only during this call, which is how recordKeyColumn() tells these mappings
    // from the user's.
    automaticMapping_ = true;
    columns->mapByCaption();
    automaticMapping_ = false;
    if (columns->rowCount() > 0) columns->view->setCurrentIndex(columns->view->model()->index(0, 0));
    return true;
}

void Tfrminputcsv::import()
{
    // Rows cannot be built without a key column, so the wizard stays on step 3.
    if (KeyColumn < 0) {
        MsgBox::show(this, QStringLiteral("请先映射项目关键字段"), QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    // readFile() kept only the heading, so the rows are read from the file again here.
    const std::optional<CsvReader::Table> table = CsvReader::readFile(fileEdit->text().trimmed());
    report_ = ImportReport{};
    if (!table || !TCustomerData::instance() || !TCustomerData::instance()->isConnected()) {
        report_.ok = false;
    } else {
        QList<ImportNote> unreadable;
        const QList<ImportRow> rows =
            CsvImport::rowsOf(table->rows, columns->tickedTargets(), KeyColumn, EndDateColumn, EndTimeColumn, &unreadable);
        // With no rows the maximum would be 0, and Qt shows a range of 0 to 0 as a busy bar; at
        // least 1 avoids that.
        progress->setRange(0, int(qMax<qsizetype>(1, rows.size())));
        // The next button must be off while the engine runs, or it could start a second import. It
        // alone is enabled again, to close the wizard from step 4.
        for (QPushButton* b : {backButton, nextButton, cancelButton}) b->setEnabled(false);
        CsvImport engine(Db(), ImportMode);
        engine.duplicates = duplicateRule();
        engine.parentGroup = ParentGroupKey;
        // A long import shows its progress with 取消 above the wizard; a
        // cancelled one writes nothing.
        LongWork work(this, QStringLiteral("正在导入..."), int(rows.size()), true);
        // The engine gets the result of work.step() back, and through it 取消 reaches the import.
        report_ = engine.run(rows, [this, &work](int done) {
            progress->setValue(done);
            return work.step(done);
        });
        work.finish();
        nextButton->setEnabled(true);
        // Rows that could not be read never got to the engine, so their notes are added here,
        // ahead of its own, and only to a report that is ok.
        if (report_.ok) report_.skipped = unreadable + report_.skipped;
    }
    finished_ = true;
    resultLabel->setText(CsvImport::resultText(ImportMode, report_));
    showStep(4);
}

void Tfrminputcsv::next()
{
    switch (step()) {
    case 1:
        backButton->setVisible(true);
        if (readFile()) showStep(2);
        return;
    case 2: showStep(3); return;
    case 3: import(); return;
    default: accept();
    }
}

void Tfrminputcsv::run(QWidget* parent, ::ImportMode mode, qint64 group)
{
    Tfrminputcsv wizard(parent);
    wizard.ImportMode = mode;
    // Only contacts go into a group; for the other modes the group passed in is ignored and 0 is
    // used.
    wizard.ParentGroupKey = mode == ::ImportMode::Contacts ? group : 0;
    wizard.exec();
}
