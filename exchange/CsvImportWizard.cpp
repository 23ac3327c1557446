/*
 * Leads the user through four steps, from choosing a CSV file to the result of its import.
 * Choosing a file fills the mapping page from its headings, and from then on the positions of the
 * key, end date and end time columns follow what is mapped there. The last step hands those
 * positions, the ticked targets and the duplicate rule to a CsvImport and shows its report. The
 * mapping goes through the ini file, one entry per mode, so the next file starts from it. The mode
 * has to be set before the dialog shows, since the field list, the key columns and the ini entry
 * depend on it.
 */
#include "exchange/CsvImportWizard.h"

#include "core/DataModule.h"
#include "exchange/ColumnMapPage.h"
#include "exchange/FieldMaps.h"
#include "exchange/ImportKeyRead.h"
#include "exchange/ImportWizardFrame.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

// A replaceable function object, so another chooser can stand in for the dialog; a cancelled file
// dialog gives an empty string.
std::function<QString(QWidget*)> CsvImportWizard::chooseFile = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择文件..."), QString(), QStringLiteral("逗号分割文件 (*.csv)"));
};

CsvImportWizard::CsvImportWizard(QWidget* parent)
    : ImportWizardDialog(parent, QStringLiteral("frminputcsv"), QStringLiteral("导入 CSV 文件"), 4, chooseFile)
{
    columns = addMappingPage(QStringLiteral("第 2 步：字段映射"), QStringLiteral("墨舟中的字段"));
    // A change by hand on step 2 can alter which keys the rows look up, so they are read ahead
    // again. While readFile maps the rows itself the flag holds this back, and one read follows
    // when all rows are settled.
    connect(columns, &ColumnMapPage::rowMapped, this, [this](int row) {
        recordKeyColumn(row, automaticMapping_);
        if (!automaticMapping_ && step() == 2) readKeysAhead();
    });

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
    // A range of 0 to 0 would make Qt show a busy bar; 0 to 1 at value 0 shows an empty one until
    // the import reports progress.
    progress->setRange(0, 1);
    progress->setValue(0);
    progress->setTextVisible(false);
    body->addWidget(progress);

    resultLabel = addResultPage(QStringLiteral("第 4 步：导入完成"), QStringLiteral("导入完成！"));
    resultLabel->setText(QStringLiteral("共导入！"));
    addButtons();
}

// The field list cannot be set in the constructor, because run() assigns the mode only afterwards.
// The emptiness test keeps a later show from setting the list again.
void CsvImportWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The mapping list of the mode, taken now (contacts follow the user's
    // own captions of their fields).
    if (step() == 1 && columns->mapping().isEmpty()) columns->setMapping(FieldMaps::csvImportFields(importMode));
}

DuplicateRule CsvImportWizard::duplicateRule() const
{
    if (allowDuplicates->isChecked()) return DuplicateRule::Allow;
    if (replaceDuplicates->isChecked()) return DuplicateRule::Replace;
    return DuplicateRule::Skip;
}

// Takes row as the position of a field in the file. For contacts mapped automatically, text44
// replaces a text30 key, but text30 does not replace a text44 one: with text30 in row 0 and text44
// in row 1 the key ends at 1, and in the opposite order it stays 0. A mapping by hand sets the
// contact key only through uname.
void CsvImportWizard::recordKeyColumn(int row, bool automatic)
{
    const QString column = columns->targetOf(row);
    switch (importMode) {
    case ::ImportMode::Contacts:
        // A file without a whole name keys on its given name, else on its
        // family name.
        if (column == QLatin1String("uname") || (automatic && column == QLatin1String("text44")) ||
            (automatic && column == QLatin1String("text30") && (keyColumn < 0 || columns->targetOf(keyColumn) == column)))
            keyColumn = row;
        break;
    case ::ImportMode::Tasks:
        if (column == QLatin1String("rctitle")) keyColumn = row;
        else if (column == QLatin1String("enddtime")) endDateColumn = row;
        break;
    case ::ImportMode::Schedule:
        if (column == QLatin1String("rctitle")) keyColumn = row;
        else if (column == QLatin1String("enddate")) endDateColumn = row;
        else if (column == QLatin1String("endtime")) endTimeColumn = row;
        break;
    }
}

bool CsvImportWizard::readFile()
{
    // Positions belong to one file's columns, so those of a file read earlier must not survive
    // into this one.
    keyColumn = endDateColumn = endTimeColumn = -1;
    const std::optional<QStringList> heading = chosenCsvHeading();
    if (!heading) return false;
    columns->setSources(*heading);
    // The last import's choices first, then the captions, then the
    // headings other programs write; each row is decided once.
    automaticMapping_ = true;
    QSet<int> decided;
    columns->mapByHeadings(lastMapping(), decided);
    columns->mapByHeadings(columns->captionHeadings(), decided);
    columns->mapByHeadings(FieldMaps::headingSynonyms(importMode), decided);
    automaticMapping_ = false;
    // Works from the finished targets, so the key does not depend on which of the three passes
    // mapped a row. It has to come before readKeysAhead, which looks at endDateColumn.
    takeKeyColumns();
    if (columns->rowCount() > 0) columns->view->setCurrentIndex(columns->view->model()->index(0, 0));
    readKeysAhead();
    return true;
}

// Does nothing without a connection. The end date column matters only for tasks: at -1 they ask
// for Undated, at 3 for Keys, while contacts and schedule items ask for Keys either way.
void CsvImportWizard::readKeysAhead()
{
    if (!DataModule::instance() || !DataModule::instance()->isConnected()) return;
    if (!keysAhead_) keysAhead_ = new ImportKeysAhead(Db(), this);
    // Tasks are looked up by subject and due day when the due column is
    // mapped, else among the undated ones by subject and start day.
    keysAhead_->read(importMode, importMode == ::ImportMode::Tasks && endDateColumn < 0 ? ImportKeyKind::Undated
                                                                                        : ImportKeyKind::Keys);
}

// The second loop is needed because the first lets a later text44 win: with uname in row 0 and
// text44 in row 1 it leaves the key at 1, and the second sets it back to 0. Of several uname rows
// the last one counts.
void CsvImportWizard::takeKeyColumns()
{
    keyColumn = endDateColumn = endTimeColumn = -1;
    for (int r = 0; r < columns->rowCount(); ++r)
        if (!columns->targetOf(r).isEmpty()) recordKeyColumn(r, true);
    // A 姓名 column is the key before a 名 column, wherever it stands.
    if (importMode == ::ImportMode::Contacts)
        for (int r = 0; r < columns->rowCount(); ++r)
            if (columns->targetOf(r) == QLatin1String("uname")) keyColumn = r;
}

namespace {
const char* const kMappingSection = "CsvImport";

// Each mode has its own entry, so importing tasks does not overwrite the mapping kept for
// contacts.
QString mappingKeyOf(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Contacts: return QStringLiteral("ContactColumns");
    case ImportMode::Tasks: return QStringLiteral("TaskColumns");
    case ImportMode::Schedule: return QStringLiteral("ScheduleColumns");
    }
    return {};
}

// A heading as the stored list holds it: the list's marks, "%" and line
// breaks written as %XX.
QString escapedHeading(const QString& heading)
{
    QString out;
    for (const QChar c : heading) {
        // "A,B=50%" becomes "A%2CB%3D50%25", and a tab becomes "%09", padded because the reader
        // expects exactly two digits. Escaping "%" itself keeps a heading that really contains
        // "%2C" from coming back as a comma.
        if (c == QLatin1Char('%') || c == QLatin1Char(',') || c == QLatin1Char('=') || c.unicode() < 0x20)
            out += QLatin1Char('%') + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString unescapedHeading(const QString& stored)
{
    QString out;
    for (int i = 0; i < stored.size(); ++i) {
        bool ok = false;
        // A "%" without two hex digits after it is kept as it stands, so "5%" stays "5%"; the size
        // test turns down a single digit at the end of the text.
        const int code = stored[i] == QLatin1Char('%') ? stored.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (ok && stored.mid(i + 1, 2).size() == 2) {
            out += QChar(code);
            i += 2;
        } else {
            out += stored[i];
        }
    }
    return out;
}
} // namespace

ColumnMapPage::Headings CsvImportWizard::lastMapping() const
{
    const IniFile ini(ConfigIniPath());
    const QString stored = ini.readString(QLatin1String(kMappingSection), mappingKeyOf(importMode));
    ColumnMapPage::Headings out;
    for (const QString& pair : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Marks inside headings are escaped, so the first "=" is the separator. "Name=uname,Fax="
        // gives Name with uname and Fax with an empty target; an entry without "=" or without a
        // heading is passed over.
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        out.append({unescapedHeading(pair.left(eq)), pair.mid(eq + 1).trimmed()});
    }
    return out;
}

void CsvImportWizard::keepMapping() const
{
    QStringList pairs;
    for (int r = 0; r < columns->rowCount(); ++r) {
        const QString heading = columns->view->model()->index(r, 0).data().toString();
        if (ColumnMapPage::headingKey(heading).isEmpty()) continue;
        // An unticked column is stored with an empty target, so the list also remembers what was
        // left out. The whole entry is rewritten, replacing the mapping of the previous file.
        pairs << escapedHeading(heading) + QLatin1Char('=') + (columns->isTicked(r) ? columns->targetOf(r) : QString());
    }
    IniFile ini(ConfigIniPath());
    ini.writeString(QLatin1String(kMappingSection), mappingKeyOf(importMode), pairs.join(QLatin1Char(',')));
}

void CsvImportWizard::import()
{
    // Without a key column the wizard stays on step 3, before the mapping is stored or a row is
    // written.
    if (keyColumn < 0) {
        MsgBox::show(this, QStringLiteral("请先映射项目关键字段"), QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    // The next import of this kind offers this mapping again.
    keepMapping();
    report_ = ImportReport{};
    if (!DataModule::instance() || !DataModule::instance()->isConnected()) {
        report_.ok = false;
    } else {
        // The buttons stay off for the whole run, so next() cannot start a second import
        // meanwhile. Only nextButton comes back, as it closes the wizard on step 4.
        for (QPushButton* b : {backButton, nextButton, cancelButton}) b->setEnabled(false);
        CsvImport engine(Db(), importMode);
        engine.duplicates = duplicateRule();
        engine.parentGroup = parentGroupKey;
        // Filled by position, so the order must match the members of CsvImport::Columns. The key
        // and end positions are rows of the mapping page and index the same list as the targets.
        engine.columns = {columns->tickedTargets(), keyColumn, endDateColumn, endTimeColumn, columns->sources(), {}};
        engine.keysAhead = keysAhead_;
        // Reading, mapping and writing run under the progress with 取消 (a
        // cancelled import writes nothing); the page's bar follows it.
        report_ = engine.runFile(this, fileEdit->text().trimmed(),
                                 [this](int done, int total) { followProgress(progress, done, total); });
        // Stopped only after runFile, because the engine may take its keys from this object.
        if (keysAhead_) keysAhead_->stop();
        nextButton->setEnabled(true);
    }
    finished_ = true;
    // A failed import writes no row, so its list of left out rows is dropped; listing them would
    // suggest that the others came in.
    showResult(CsvImport::summaryText(importMode, report_), report_.ok ? report_.lines() : QStringList(), report_.ok,
               report_.cancelled);
    showStep(4);
}

// Step 1 is left only when the file's heading could be read. Passing it again runs readFile anew,
// which redoes the automatic mapping and the key positions.
void CsvImportWizard::next()
{
    switch (step()) {
    case 1:
        if (readFile()) showStep(2);
        return;
    case 2: showStep(3); return;
    case 3: import(); return;
    default: accept();
    }
}

// The mode and group are set between construction and exec(), before showEvent needs the mode. A
// group passed for tasks or schedule items is replaced by 0.
void CsvImportWizard::run(QWidget* parent, ::ImportMode mode, qint64 group)
{
    CsvImportWizard wizard(parent);
    wizard.importMode = mode;
    wizard.parentGroupKey = mode == ::ImportMode::Contacts ? group : 0;
    wizard.exec();
}
