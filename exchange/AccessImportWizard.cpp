/*
 * Imports the rows of one table as contacts, tasks or schedule items. next() drives every step:
 * opening the file fills the table list, choosing a table fills the column mapping, and leaving
 * the mapping reads the rows, hands them to the engine and shows the result. source_ stays open
 * between the steps, and shownColumns_ leads from a mapping row back to its column in the table.
 * importMode has to be set before the dialog is first shown, because the mapping list is loaded
 * then.
 */
#include "exchange/AccessImportWizard.h"

#include "core/DataModule.h"
#include "exchange/ColumnMapPage.h"
#include "exchange/FieldMaps.h"
#include "exchange/ImportWizardFrame.h"
#include "exchange/TableSource.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QString accessOpenDialog(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择文件..."), QString(),
                                        QStringLiteral("Access数据文件 (*.mdb *.accdb *.db)"));
}

// 重要程度 as a number, or as stars (one star is 0), within 0..4.
QString accessLevelText(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // A number outside the range is pulled to its nearer end: "7" gives "4", "-1" gives "0".
    if (ok) return QString::number(std::clamp(n, 0, 4));
    const int stars = int(text.count(QChar(0x2605)));
    // Only a text made wholly of stars counts: three stars give 3 - 1 = "2", six give 5 and are
    // clamped to "4". A text mixing stars with other characters is passed on unchanged.
    if (stars > 0 && stars == text.size()) return QString::number(std::clamp(stars - 1, 0, 4));
    return text;
}

} // namespace

std::function<QString(QWidget* parent)> AccessImportWizard::chooseFile = accessOpenDialog;

AccessImportWizard::AccessImportWizard(QWidget* parent)
    : ImportWizardDialog(parent, QStringLiteral("frminputaccess"), QStringLiteral("导入 Access 文件"), 4, chooseFile)
{
    QVBoxLayout* body = addPage(QStringLiteral("第 2 步：选择要导入的数据表"));
    tableBox = new QComboBox(this);
    tableBox->setObjectName(QStringLiteral("tableBox"));
    body->addWidget(tableBox);
    body->addStretch(1);

    columns = addMappingPage(QStringLiteral("第 3 步：字段映射"), QStringLiteral("人脉中的字段"));
    resultLabel = addResultPage(QStringLiteral("第 4 步：导入完成"), QStringLiteral("导入人脉完成！"));
    addButtons();
}

AccessImportWizard::~AccessImportWizard() = default;

void AccessImportWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, so a mapping list already loaded is left alone, as is
    // a wizard past its first step.
    if (step() != 1 || !columns->mapping().isEmpty()) return;
    // This cannot be done in the constructor: run() sets importMode only after the wizard is
    // built.
    columns->setMapping(FieldMaps::fieldsOf(importMode));
    // The heading of the targets' column names the mode.
    const QString heading = importMode == ::ImportMode::Contacts ? QStringLiteral("人脉中的字段")
                            : importMode == ::ImportMode::Tasks  ? QStringLiteral("任务中的字段")
                                                                 : QStringLiteral("日程中的字段");
    columns->view->model()->setHeaderData(1, Qt::Horizontal, heading);
}

void AccessImportWizard::next()
{
    // A step is left only when its work succeeded; otherwise the page stays and the user can
    // choose again. import() moves on by itself, even after a failure, because the last page
    // reports that too. From there the button closes the dialog.
    switch (step()) {
    case 1:
        if (openFile()) showStep(2);
        return;
    case 2:
        if (readColumns()) showStep(3);
        return;
    case 3: import(); return;
    default: accept();
    }
}

bool AccessImportWizard::openFile()
{
    const QString name = chosenFile();
    if (name.isEmpty()) return false;
    // Emptied before the file is opened, so a file that fails does not leave the tables of an
    // earlier one on offer.
    tableBox->clear();
    source_ = TableSource::open(name);
    if (!source_) {
        MsgBox::error(this, QStringLiteral("选择文件不能被打开！"));
        return false;
    }
    const QStringList tables = source_->tables();
    if (tables.isEmpty()) {
        MsgBox::error(this, QStringLiteral("选择文件中不包含数据表！"));
        return false;
    }
    tableBox->addItems(tables);
    tableBox->setCurrentIndex(0);
    return true;
}

bool AccessImportWizard::readColumns()
{
    sourceColumns_.clear();
    shownColumns_.clear();
    if (!source_ || !source_->columns(tableBox->currentText(), sourceColumns_)) {
        MsgBox::error(this, QStringLiteral("选择文件不能被打开！"));
        return false;
    }
    QStringList shown;
    for (int i = 0; i < sourceColumns_.size(); ++i) {
        const QString lower = sourceColumns_[i].toLower();
        // The task tree's own places are not taken from a file.
        if (importMode == ::ImportMode::Tasks &&
            (lower == QLatin1String("parentid") || lower == QLatin1String("nodelevel") || lower == QLatin1String("nodeindex")))
            continue;
        shown << sourceColumns_[i];
        // Keeps the link to the table once columns are left out: for tasks, "id, ParentID, title"
        // shows "id, title" and stores 0 and 2.
        shownColumns_ << i;
    }
    if (shown.isEmpty()) {
        MsgBox::error(this, QStringLiteral("数据表中不包含任何字段！"));
        return false;
    }
    columns->setSources(shown);
    // Has to follow setSources(), which replaces the rows and with them any earlier mapping.
    columns->mapByCaption();
    columns->view->setCurrentIndex(columns->view->model()->index(0, 0));
    return true;
}

void AccessImportWizard::import()
{
    report_ = ImportReport{};
    QVector<QStringList> table;
    // The rows are read only now. An unreadable table or a missing connection skips the engine and
    // still reaches the result page, with ok false.
    if (!source_ || !source_->rows(tableBox->currentText(), table) || !DataModule::instance() ||
        !DataModule::instance()->isConnected()) {
        report_.ok = false;
    } else {
        const QStringList targets = columns->tickedTargets();
        const QString keyColumn = importMode == ::ImportMode::Contacts ? QStringLiteral("uname") : QStringLiteral("rctitle");
        QList<ImportRow> rows;
        for (int r = 0; r < table.size(); ++r) {
            ImportRow row;
            row.line = r + 1;
            row.key = QString();
            for (int i = 0; i < targets.size(); ++i) {
                const QString target = targets[i].trimmed();
                if (target.isEmpty()) continue;
                // targets has one entry per mapping row, so i also indexes shownColumns_: with 0
                // and 2 stored there, mapping row 1 reads cell 2. value() gives an empty text when
                // the row has fewer cells.
                QString text = table[r].value(shownColumns_[i]).trimmed();
                // Blank cells are left out of the values, but the row itself is still passed on,
                // even with no values at all.
                if (text.isEmpty()) continue;
                if (importMode == ::ImportMode::Contacts && target == QLatin1String("ulevel")) text = accessLevelText(text);
                if (target == keyColumn) row.key = text;
                row.values.append({target, text});
            }
            rows << row;
        }
        // The progress callback below runs the event loop while the import is under way, so the
        // buttons are off until it ends.
        for (QPushButton* b : {backButton, nextButton, cancelButton}) b->setEnabled(false);
        // Every row comes in: this import has no duplicate rule.
        CsvImport engine(Db(), importMode);
        engine.duplicates = DuplicateRule::Allow;
        engine.parentGroup = parentGroupKey;
        // Events are handled once in 64 rows, without user input, so the window repaints but no
        // click can start a second action. The constant true means the import is never stopped
        // from here.
        report_ = engine.run(rows, [](int done) {
            if (done % 64 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
        // Back and cancel are not switched on again here, since the run is over; next is needed to
        // close the dialog.
        nextButton->setEnabled(true);
    }
    finished_ = true;
    showResult(CsvImport::summaryText(importMode, report_), report_.ok ? report_.lines() : QStringList(), report_.ok,
               report_.cancelled);
    showStep(4);
}

void AccessImportWizard::run(QWidget* parent, ::ImportMode mode, qint64 group)
{
    AccessImportWizard wizard(parent);
    wizard.importMode = mode;
    // Tasks and schedule items get 0 whatever group the caller passed.
    wizard.parentGroupKey = mode == ::ImportMode::Contacts ? group : 0;
    wizard.exec();
}
