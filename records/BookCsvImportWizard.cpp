/*
 * Walks the user through importing account-book records from a CSV file, one page per step. next()
 * drives the run: readFile fills the column page, readItems scans the file for item texts into
 * mapRows_, mapItem changes one of those rows, and write hands the file, column choices and rows
 * to MoneyCsv::importFile. A step that fails keeps its page on screen. mapRows_ is shared with
 * itemModel_ through a pointer, so the model must be told after each change. Once write has run,
 * writtenOnce_ blocks going back from step 4.
 */
#include "records/BookCsvImportWizard.h"

#include "core/CsvImportRun.h"
#include "core/CsvReader.h"
#include "core/DataModule.h"
#include "exchange/Exchange.h"
#include "platform/MsgBox.h"
#include "records/MoneyMapModel.h"
#include "records/AccountBookMainWindow.h"
#include "records/ItemMappingDialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

std::function<QString(QWidget*)> BookCsvImportWizard::chooseFile = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择文件..."), QString(), QStringLiteral("逗号分割文件 (*.csv)"));
};

BookCsvImportWizard::BookCsvImportWizard(QWidget* parent)
    : ImportWizardDialog(parent, QStringLiteral("frminputmoney"), QStringLiteral("导入 CSV 文件"), 5, chooseFile)
{
    QVBoxLayout* body = nullptr;
    columns = addMappingPage(QStringLiteral("第 2 步：字段映射"), QStringLiteral("墨舟中的字段"), &body);
    columns->setMapping(MoneyCsv::targets());
    body->addWidget(new QLabel(QStringLiteral(" 若无对应映射，建议先在墨舟内创建对应收支项目，否则，将无法导入。"), this));

    body = addPage(QStringLiteral("第 3 步：项目映射"));
    body->addWidget(new QLabel(QStringLiteral("项目映射列表："), this));
    // The model is given the address of mapRows_, not a copy, so the vector has to stay a member
    // that lives as long as the wizard.
    itemModel_ = new MoneyMapModel(this);
    itemModel_->setRows(&mapRows_);
    itemView = new QTreeView(this);
    itemView->setObjectName(QStringLiteral("itemView"));
    itemView->setModel(itemModel_);
    itemView->setRootIsDecorated(false);
    itemView->setUniformRowHeights(true);
    itemView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    itemView->header()->resizeSection(0, 150);
    itemView->header()->resizeSection(1, 80);
    body->addWidget(itemView, 1);
    connect(itemView, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { mapItem(i.row()); });

    body = addPage(QStringLiteral("第 4 步：写入数据"));
    body->addWidget(new QLabel(QStringLiteral("进度："), this));
    progress = new QProgressBar(this);
    body->addWidget(progress);
    writtenLabel = new QLabel(this);
    writtenLabel->setObjectName(QStringLiteral("writtenLabel"));
    body->addWidget(writtenLabel);
    body->addStretch(1);

    addResultPage(QStringLiteral("第 5 步：导入完成"), QStringLiteral("导入完成！"));
    addButtons();
}

// Without a heading the page stays at step 1. Otherwise the heading becomes the list of source
// columns, and mapByCaption makes the first match, which the user can still change in step 2.
bool BookCsvImportWizard::readFile()
{
    // The rows are read for the items and again by the import.
    const std::optional<QStringList> heading = chosenCsvHeading();
    if (!heading) return false;
    columns->setSources(*heading);
    columns->mapByCaption();
    return true;
}

bool BookCsvImportWizard::readItems()
{
    // The position of "xmname" in tickedTargets serves as the field index in each record. If it is
    // the third entry, itemColumn is 2, and a record with just two fields is skipped because 2 > 2
    // is false. next() checks that the entry exists before calling here, so the index is not -1.
    const int itemColumn = int(columns->tickedTargets().indexOf(QStringLiteral("xmname")));
    // The item text of every data row that has the item column, read under
    // the progress (a long file can be stopped with 取消).
    QStringList texts;
    bool cancelled = false;
    const bool read = CsvImportRun::scan(this, fileEdit->text().trimmed(), [&texts, itemColumn](const CsvReader::Record& r) {
        if (!r.unclosed && r.fields.size() > itemColumn) texts << r.fields[itemColumn];
    }, &cancelled);
    if (!read) {
        // A cancelled scan returns without a message, since the user asked for it; other failures
        // are reported.
        if (!cancelled) MsgBox::warn(this, QStringLiteral("文件无法读取！"));
        return false;
    }
    // The rows are rebuilt from scratch, so going back to step 2 and forward again replaces the
    // choices made by hand in step 3.
    mapRows_ = MoneyCsv::mapRows(Db(), texts);
    itemModel_->setRows(&mapRows_);
    return true;
}

void BookCsvImportWizard::mapItem(int row)
{
    // Rejects an invalid index (row -1) as well as a row past the end.
    if (row < 0 || row >= mapRows_.size()) return;
    ItemMappingDialog dialog(this);
    dialog.setSourceItem(mapRows_[row].targetItem, mapRows_[row].itemType);
    if (dialog.exec() != QDialog::Accepted) return;
    mapRows_[row].targetItem = dialog.chosenItem();
    mapRows_[row].itemType = dialog.chosenType();
    itemModel_->rowChanged(row);
}

void BookCsvImportWizard::write()
{
    showStep(4);
    // importFile reports progress while it runs; with these buttons disabled, no click on them can
    // start a second import or change the page meanwhile.
    for (QPushButton* b : {backButton, nextButton, cancelButton}) b->setEnabled(false);
    report_ = MoneyCsv::importFile(this, Db(), fileEdit->text().trimmed(), columns->tickedTargets(), mapRows_,
                                   [this](int done, int total) { followProgress(progress, done, total); });
    writtenOnce_ = true;
    // The rows are read again only by another import.
    mapRows_.clear();
    itemModel_->setRows(&mapRows_);
    const QString summary = MoneyCsv::summaryText(report_);
    writtenLabel->setText(summary);
    // The detail lines are passed on for a successful import alone; otherwise the result page gets
    // an empty list.
    showResult(summary, report_.ok ? report_.lines() : QStringList(), report_.ok, report_.cancelled);
    nextButton->setEnabled(true);
    cancelButton->setEnabled(true);
    // Once the rows are written there is no way back to write them again:
    // 上一步 goes.
    backButton->setVisible(false);
}

void BookCsvImportWizard::next()
{
    // Each case acts on the page being left: 1 the file, 2 the columns, 3 the items, 4 the
    // finished writing. Step 5 falls to default and closes the wizard.
    switch (step()) {
    case 1:
        if (readFile()) showStep(2);
        return;
    case 2: {
        if (!columns->tickedTargets().contains(QStringLiteral("xmname"))) {
            MsgBox::show(this, QStringLiteral("请先映射项目关键字段"), QMessageBox::Information, QMessageBox::Ok);
            return;
        }
        if (readItems()) showStep(3);
        return;
    }
    case 3: write(); return;
    case 4:
        finished_ = true;
        showStep(5);
        // The account book window may be closed, in which case there is no list to reload.
        if (AccountBookMainWindow* w = AccountBookMainWindow::instance()) w->loadRecords();
        return;
    default: accept();
    }
}

void BookCsvImportWizard::back()
{
    if (step() > 1 && !(step() == 4 && writtenOnce_)) showStep(step() - 1);
}
