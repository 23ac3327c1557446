/*
 * Leads the user through an export on the pages of one stacked widget, then runs it with progress
 * and a cancel. After prepare has set kind and format, nextButtonClicked and backButtonClicked
 * move through the pages: contacts go Page1, Page4, Page3, schedule items Page1, Page2, Page3. On
 * Page3 the next button starts exportContacts or exportSchedule, which read their choices from the
 * widgets. Both run inside the click handler between beginRun and endRun and report steps to
 * keepGoing, which lets pending events through. A cancel thus arrives in the middle of an export,
 * sets cancelled_, and takes effect at the next test of it.
 */
#include "exchange/VcardExportWizard.h"

#include "contacts/Contacts.h"
#include "exchange/CardFolderBatch.h"
#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "core/ProgramSettings.h"
#include "core/SaveFailureCause.h"
#include "core/DataModule.h"
#include "exchange/ExchangeDialogFrame.h"
#include "exchange/ICalWriter.h"
#include "exchange/VcardCodec.h"
#include "exchange/VcardRows.h"
#include "platform/MessagesBesideWork.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "platform/SafeWrite.h"
#include "platform/Shell.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString exportSaveDialog(QWidget* parent, const QString& title, const QString& filter)
{
    // The dialog's own overwrite question is off because chooseFile may still append ".ics": only
    // after that is the final name known, and chooseFile asks about that one.
    return QFileDialog::getSaveFileName(parent, title, QString(), ExchangeFileFilter(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

} // namespace

VcardExportWizard::PickSave VcardExportWizard::pickSave = exportSaveDialog;

// pickSave is static, so a replacement stays in force for later wizards until this puts the real
// dialog back.
void VcardExportWizard::resetPicker() { pickSave = exportSaveDialog; }

VcardExportWizard::VcardExportWizard(QWidget* parent)
    : QDialog(parent)
{
    const ExchangeDialogFrame frame = BuildExchangeDialog(this, QStringLiteral("导出..."), QStringLiteral("退出(&E)"));
    setFixedSize(408, 298);
    pages = frame.pages;
    backButton = frame.back;
    nextButton = frame.next;
    exitButton = frame.close;

    // page1: the target.
    auto* page1 = new QWidget;
    auto* l1 = new QVBoxLayout(page1);
    AddExchangeFileRow(page1, l1, QStringLiteral("导出文件另存为："), fileEdit, fileButton);
    folders = new QFileSystemModel(this);
    // Folders only, hidden ones included, as in chooseFolder, so that both ways of picking offer
    // the same choice.
    folders->setFilter(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    folderTree = new QTreeView(page1);
    folderTree->setObjectName(QStringLiteral("ShellTreeView1"));
    folderTree->setModel(folders);
    // Column 0 holds the folder's name; the model's other columns (size, type, date) are hidden,
    // and the header with them.
    for (int c = 1; c < folders->columnCount(); ++c) folderTree->hideColumn(c);
    folderTree->header()->hide();
    l1->addWidget(folderTree, 100);
    l1->addStretch(1);  // keeps the target at the top while the tree is hidden
    // The order in which the pages are added has to match enum Page (Page1 = 0 to Page4 = 3):
    // showPage and currentPage use the stack's index as it is.
    pages->addWidget(page1);

    // page2: the period.
    auto* page2 = new QWidget;
    auto* l2 = new QGridLayout(page2);
    allRecords = new QCheckBox(QStringLiteral("全部记录"), page2);
    startDate = new QDateEdit(page2);
    endDate = new QDateEdit(page2);
    for (QDateEdit* e : {startDate, endDate}) {
        // Quoted parts are literal text and single M and d drop leading zeros: 7 March 2024 shows
        // as 2024年3月7日.
        e->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
        e->setCalendarPopup(true);
    }
    l2->addWidget(allRecords, 0, 0, 1, 2);
    l2->addWidget(new QLabel(QStringLiteral("开始日期："), page2), 1, 0);
    l2->addWidget(startDate, 1, 1);
    l2->addWidget(new QLabel(QStringLiteral("结束日期："), page2), 2, 0);
    l2->addWidget(endDate, 2, 1);
    l2->setRowStretch(3, 1);
    pages->addWidget(page2);

    // page3: the progress.
    auto* page3 = new QWidget;
    auto* l3 = new QVBoxLayout(page3);
    l3->addWidget(new QLabel(QStringLiteral("导出进度："), page3));
    progressBar = new QProgressBar(page3);
    progressBar->setValue(0);
    l3->addWidget(progressBar);
    showResultButton = new QPushButton(QStringLiteral("察看结果"), page3);
    l3->addWidget(showResultButton, 0, Qt::AlignLeft);
    l3->addStretch(1);
    pages->addWidget(page3);

    // page4: which contacts.
    auto* page4 = new QWidget;
    auto* l4 = new QVBoxLayout(page4);
    selectedOnly = new QRadioButton(QStringLiteral("只导出选择用户"), page4);
    allContacts = new QRadioButton(QStringLiteral("导出所有用户"), page4);
    allContacts->setChecked(true);
    l4->addWidget(selectedOnly);
    l4->addWidget(allContacts);
    fieldList = new QListWidget(page4);
    l4->addWidget(fieldList, 1);
    auto* fieldButtons = new QHBoxLayout;
    selectAllFields = new QPushButton(QStringLiteral("全选"), page4);
    selectNoFields = new QPushButton(QStringLiteral("全不选"), page4);
    fieldButtons->addWidget(selectAllFields);
    fieldButtons->addWidget(selectNoFields);
    fieldButtons->addStretch(1);
    l4->addLayout(fieldButtons);
    pages->addWidget(page4);

    connect(backButton, &QPushButton::clicked, this, &VcardExportWizard::backButtonClicked);
    connect(nextButton, &QPushButton::clicked, this, &VcardExportWizard::nextButtonClicked);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(fileButton, &QPushButton::clicked, this, &VcardExportWizard::chooseFile);
    connect(showResultButton, &QPushButton::clicked, this, [this] {
        // The path is read at the click, so this opens what the box names at that moment: a folder
        // for vCard, the .ics file for iCalendar.
        const QString target = fileEdit->text().trimmed();
        if (!target.isEmpty()) ShellOpen(target);
    });
    connect(allRecords, &QCheckBox::toggled, this, [this](bool on) {
        startDate->setEnabled(!on);
        endDate->setEnabled(!on);
    });
    // The selection model exists only since setModel above, and another setModel would replace it
    // and lose this connection. currentChanged also follows the keyboard, so moving through the
    // tree with the arrow keys fills the path box too.
    connect(folderTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &VcardExportWizard::folderChosen);
    connect(selectAllFields, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < fieldList->count(); ++i) fieldList->item(i)->setCheckState(Qt::Checked);
    });
    connect(selectNoFields, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < fieldList->count(); ++i) fieldList->item(i)->setCheckState(Qt::Unchecked);
    });
}

// Defined here and not in the header, because destroying the unique_ptr work_ needs the complete
// type LongWork, which the header only declares.
VcardExportWizard::~VcardExportWizard() = default;

void VcardExportWizard::prepare(int kind, int format)
{
    exportKind = kind;
    fileFormat = format;
    const bool vcard = fileFormat == VCard;
    folderTree->setVisible(vcard);
    if (vcard) {
        const QString home = QDir::homePath();
        // setRootPath returns the index of the home folder; without handing it to the tree, the
        // view would start at the top of the file system.
        folderTree->setRootIndex(folders->setRootPath(home));
    }
    // vCard: any folder, typed or chosen with 文件...; iCalendar: a file
    // chosen with 文件....
    fileEdit->setReadOnly(!vcard);
    fieldList->setVisible(!vcard);
    selectAllFields->setVisible(!vcard);
    selectNoFields->setVisible(!vcard);
    const QDate today = Clock::today();
    startDate->setDate(today);
    endDate->setDate(today);
    fileEdit->clear();
    showPage(Page1);
    backButton->setEnabled(false);
}

void VcardExportWizard::run(QWidget* parent, int exportKind, int fileFormat)
{
    VcardExportWizard dialog(parent);
    // Must be set before exec, which otherwise makes the dialog application-modal.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.prepare(exportKind, fileFormat);
    dialog.exec();
}

int VcardExportWizard::currentPage() const { return pages->currentIndex(); }

void VcardExportWizard::showPage(int page) { pages->setCurrentIndex(page); }

void VcardExportWizard::folderChosen()
{
    const QModelIndex i = folderTree->currentIndex();
    // The current index can become invalid, as when the model drops the folder; the path box then
    // keeps its text.
    if (i.isValid()) fileEdit->setText(folders->filePath(i));
}

// The standard folder dialog, hidden folders shown; its path goes into the
// path box.
void VcardExportWizard::chooseFolder()
{
    QFileDialog dialog(this, QStringLiteral("选择文件夹"));
    dialog.setObjectName(QStringLiteral("folderDialog"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    const QString typed = fileEdit->text().trimmed();
    // Starts in the folder already typed if it exists, else in the home folder, so pressing 文件...
    // again continues from the last choice.
    dialog.setDirectory(!typed.isEmpty() && QFileInfo(typed).isDir() ? typed : QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    fileEdit->setText(QDir::cleanPath(dialog.selectedFiles().first()));
}

// Whether the path box names a folder the cards can go into; says what is
// wrong otherwise.
bool VcardExportWizard::folderReady()
{
    const QString folder = fileEdit->text().trimmed();
    QString problem;
    // The tests go from the general to the particular, and the first that fails gives the message.
    // A relative path such as "cards" is refused even if it exists, because it would depend on the
    // program's working directory.
    const QFileInfo info(folder);
    if (folder.isEmpty()) problem = QStringLiteral("请选择导出名片的文件夹：在路径框中输入，或者按“文件...”选择。");
    else if (!info.isAbsolute() || !info.isDir()) problem = QStringLiteral("文件夹不存在：") + QDir::toNativeSeparators(folder);
    else if (!info.isWritable()) problem = QStringLiteral("文件夹不能写入：") + QDir::toNativeSeparators(folder);
    if (problem.isEmpty()) return true;
    MsgBox::show(this, problem, QMessageBox::Warning, QMessageBox::Ok);
    fileEdit->setFocus();
    return false;
}

void VcardExportWizard::chooseFile()
{
    if (fileFormat == VCard) {
        chooseFolder();
        return;
    }
    QString name = pickSave(this, QStringLiteral("另存为..."), QStringLiteral("iCalendar|*.ics"));
    if (name.isEmpty()) return;
    // "plan" becomes "plan.ics" and "plan.txt" becomes "plan.txt.ics". This comes before the
    // exists test, so the question below concerns the file that will really be written.
    if (FileExtOf(name) != QLatin1String("ics")) name += QStringLiteral(".ics");
    if (QFileInfo::exists(name) &&
        MsgBox::show(this, QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Reached only with a new name or a confirmed overwrite; after Cancel or No the box keeps its
    // earlier path. The export itself does not ask again.
    fileEdit->setText(name);
}

void VcardExportWizard::backButtonClicked()
{
    const int page = currentPage();
    if (exportKind == Contacts) {
        if (page == Page3) showPage(Page4);
        else if (page == Page4) showPage(Page1);
    } else if (exportKind == Schedule) {
        if (page == Page3) showPage(Page2);
        else if (page == Page2) showPage(Page1);
    } else if (page > Page1) {
        showPage(page - 1);
    }
    backButton->setEnabled(false);
    nextButton->setEnabled(true);
    // Page3 had changed the caption to 导出, which does not fit the page stepped back to.
    nextButton->setText(QStringLiteral("下一步(&N)"));
}

void VcardExportWizard::nextButtonClicked()
{
    const int page = currentPage();
    if (exportKind == Contacts) {
        if (page == Page1) {
            if (!folderReady()) return;
            // Page1 can be left more than once after stepping back; without clearing, the captions
            // would be listed twice.
            fieldList->clear();
            for (const auto& f : Settings().userFieldCaptions) {
                auto* item = new QListWidgetItem(f.second, fieldList);
                item->setCheckState(Qt::Checked);
            }
            showPage(Page4);
            backButton->setEnabled(true);
            nextButton->setText(QStringLiteral("下一步(&N)"));
        } else if (page == Page4) {
            showPage(Page3);
            nextButton->setText(QStringLiteral("导出"));
        } else if (page == Page3) {
            // The caption is the state here: 完成 is set below only after a successful export, and
            // the next press closes the dialog instead of exporting again. Changing the text in
            // one place alone breaks this.
            if (nextButton->text() == QStringLiteral("完成")) {
                accept();
                return;
            }
            backButton->setEnabled(false);
            if (exportContacts()) nextButton->setText(QStringLiteral("完成"));
        }
        return;
    }
    if (exportKind == Schedule) {
        if (page == Page1) {
            // For iCalendar the box is read-only, so an empty one means that no file has been
            // chosen with 文件... yet.
            if (fileEdit->text().trimmed().isEmpty()) return;
            showPage(Page2);
            backButton->setEnabled(true);
            nextButton->setEnabled(true);
            nextButton->setText(QStringLiteral("下一步(&N)"));
        } else if (page == Page2) {
            nextButton->setText(QStringLiteral("导出"));
            showPage(Page3);
        } else if (page == Page3) {
            // Equal dates pass, giving a period of one day; with 全部记录 checked the dates are not
            // compared.
            if (!allRecords->isChecked() && endDate->date() < startDate->date()) {
                MsgBox::show(this, QStringLiteral("时间选择错误！"), QMessageBox::Information, QMessageBox::Ok);
                return;
            }
            backButton->setEnabled(false);
            nextButton->setEnabled(false);
            // Set after exportSchedule has returned, since endRun puts the saved caption back and
            // would overwrite 完成. The button still leads to reject, which closes the dialog now
            // that no run is active.
            if (exportSchedule()) exitButton->setText(QStringLiteral("完成"));
        }
    }
    // Tasks: nothing is exported.
}

void VcardExportWizard::reject()
{
    // The export is still on the call stack below this event, so the dialog stays open and only
    // the flag is set; the export sees it at its next test. Closing the window comes here as well,
    // since QDialog turns a close into reject.
    if (running_) {
        cancelled_ = true;
        return;
    }
    QDialog::reject();
}

void VcardExportWizard::beginRun(int steps, int rows)
{
    // The flag and the disabled buttons must be in place before processEvents below: a click
    // delivered there can then only cancel this run, not start a second one.
    running_ = true;
    cancelled_ = false;
    backButton->setEnabled(false);
    nextButton->setEnabled(false);
    exitText_ = exitButton->text();
    exitButton->setText(QStringLiteral("取消"));
    // At least 1, because a QProgressBar with the range 0 to 0 shows a busy indicator instead of
    // an empty bar.
    progressBar->setRange(0, std::max(steps, 1));
    progressBar->setValue(0);
    work_ = std::make_unique<LongWork>(this, QStringLiteral("正在导出..."), std::max(steps, 1), true);
    // The bar and 取消 show before the first row is read; a long run's
    // progress dialog too.
    work_->showNowIfLong(rows);
    const MessagesBesideWork inside;
    QCoreApplication::processEvents();
    sinceEvents_.start();
}

void VcardExportWizard::endRun()
{
    // Releases the progress object first, so it is gone before a caller shows a message or the
    // buttons work again.
    work_.reset();
    running_ = false;
    exitButton->setText(exitText_);
    // Contacts: the next button goes on to 完成 (or stays 导出 after a
    // failure); schedule items keep it disabled after their run.
    if (exportKind == Contacts) nextButton->setEnabled(true);
    if (cancelled_) {
        // Back on the page as it was before 导出: export again or step back.
        progressBar->setValue(0);
        backButton->setEnabled(true);
        nextButton->setEnabled(true);
    }
}

bool VcardExportWizard::keepGoing(int done)
{
    // Painting and event handling are limited by time, not by step, so that many quick rows are
    // not slowed by them.
    if (sinceEvents_.elapsed() >= LongWork::eventsEveryMs) {
        // Limited to the maximum because QProgressBar ignores values outside its range; this can
        // matter when more rows are read than were counted.
        progressBar->setValue(std::min(done, progressBar->maximum()));
        // Until the progress dialog shows, the wizard's own 取消 answers.
        if (!work_ || !work_->dialogShown()) {
            const MessagesBesideWork inside;
            QCoreApplication::processEvents();
        }
        sinceEvents_.restart();
    }
    // The flag is only ever set here, not cleared, so a cancel from either button holds for the
    // rest of the run.
    if (work_ && !work_->step(done)) cancelled_ = true;
    return !cancelled_;
}

bool VcardExportWizard::exportContacts()
{
    QString where = QStringLiteral("nodetype=2");
    QVariantList params;
    if (selectedOnly->isChecked()) {
        // Before "::" the compiler looks only for namespaces and types, so this is the Contacts of
        // contacts/Contacts.h and not the enumerator Contacts of this class.
        const std::optional<Contacts::SelectedContactNode> node = Contacts::SelectedNode();
        if (!node) {
            MsgBox::show(this, QStringLiteral("请在人脉窗口选择用户！"), QMessageBox::Information, QMessageBox::Ok);
            return false;
        }
        // A group with keyid 7 exports the contacts whose nodeparentkey is 7, without those of
        // groups below it; a contact exports itself. A node whose keyid is 0 or less leaves the
        // condition as it was, which takes all contacts.
        if (node->keyid > 0 && node->isGroup) {
            where = QStringLiteral("nodetype=2 and nodeparentkey=?");
            params << node->keyid;
        } else if (node->keyid > 0) {
            where = QStringLiteral("nodetype=2 and keyid=?");
            params << node->keyid;
        }
    }
    return writeVCards(where, params, fileEdit->text().trimmed());
}

bool VcardExportWizard::writeVCards(const QString& where, const QVariantList& params, const QString& folder)
{
    // Ends the run before the message, so the wizard is back in its idle state while the message
    // is open. Returning false lets callers end with "return failed(...)".
    const auto failed = [this](const QString& message) {
        endRun();
        MsgBox::show(this, message, QMessageBox::Warning, QMessageBox::Ok);
        return false;
    };
    // Three steps a contact: read, written, moved into the folder.
    const int total = VcardRows::count(Db(), where, params);
    // Begun even when the count failed (total below 0): failed calls endRun, which restores the
    // exit caption that beginRun saves.
    beginRun(3 * std::max(total, 0), total);
    if (total < 0) return failed(QStringLiteral("导出失败！"));
    int done = 0;
    QVector<VcardContact> rows;
    const bool read = VcardRows::read(Db(), where, params, rows, QStringLiteral("nodetype,kzfield1,keyid"),
                                      [&] { return keepGoing(++done); });
    // Tested before read, so that a reading stopped by the user is not reported as a failure. The
    // comma runs endRun first and then returns false.
    if (cancelled_) return endRun(), false;
    if (!read) return failed(QStringLiteral("导出失败！"));
    // The cards go complete into a staging folder and into place together:
    // a cancelled or failed run leaves the folder as it was.
    CardFolderBatch cards(folder);
    if (!cards.isValid())
        return failed(QStringLiteral("导出失败！无法写入文件（%1）：").arg(FileWriteFailureCause(folder + QStringLiteral("/x"))) +
                      QDir::toNativeSeparators(folder));
    // With 10 contacts, reading reports steps 1 to 10, writing 11 to 20 and moving 21 to 30.
    const int moveFrom = total + int(rows.size());
    QSet<QString> used;
    for (int i = 0; i < rows.size(); ++i) {
        // The path is the final one in folder, although the card is only staged for now. Two
        // contacts of one name cannot yet be told apart by the files in folder, so used keeps them
        // apart: name.vcf, then name(2).vcf.
        const QString path = VcardCodec::uniqueCardPath(folder, rows[i].uname, used);
        QString error;
        if (!cards.add(path, VcardCodec::write21(rows[i]), &error)) {
            qWarning("vCard export: %s", qPrintable(error));
            return failed(QStringLiteral("导出失败！无法写入文件（%1）：").arg(FileWriteFailureCause(path)) +
                          QDir::toNativeSeparators(path));
        }
        if (!keepGoing(total + i + 1)) return endRun(), false;
    }
    // From here the cards go into place: the run ends by itself.
    exitButton->setEnabled(false);
    // The progress dialog has its own 取消, which has to be switched off along with the wizard's
    // button.
    if (work_) work_->setCancellable(false);
    QString error;
    // The result of keepGoing is dropped on purpose: here it only moves the bar and cannot stop
    // the moving halfway.
    const bool moved = cards.commit(&error, [&](int n) { keepGoing(moveFrom + n); });
    exitButton->setEnabled(true);
    // Esc still reaches reject while the exit button is disabled and may have set the flag.
    // Cleared, so that endRun does not treat a finished run as cancelled and empty the bar.
    cancelled_ = false;
    if (!moved) {
        qWarning("vCard export: %s", qPrintable(error));
        return failed(QStringLiteral("导出失败！无法写入文件（%1）：").arg(FileWriteFailureCause(folder + QStringLiteral("/x"))) +
                      QDir::toNativeSeparators(folder));
    }
    endRun();
    // keepGoing skips bar updates between its time limits, so the last steps may not have been
    // shown; this fills the bar.
    progressBar->setValue(progressBar->maximum());
    return true;
}

bool VcardExportWizard::exportSchedule()
{
    ICalPeriod period;
    period.all = allRecords->isChecked();
    period.from = startDate->date();
    period.to = endDate->date();
    const QString target = fileEdit->text().trimmed();
    const auto failed = [this](const QString& message) {
        endRun();
        MsgBox::show(this, message, QMessageBox::Warning, QMessageBox::Ok);
        return false;
    };
    // A cheap count sets the bar; each row is a step as it is read and
    // another as it is written.
    const int total = ICalWriter::rowCount(Db(), period);
    // With 20 rows the bar runs to 40. As in writeVCards, the run begins before the count is
    // tested, because failed ends it.
    beginRun(2 * std::max(total, 0), total);
    if (total < 0) return failed(QStringLiteral("导出失败！"));
    QByteArray bytes;
    int done = 0;
    const bool written =
        ICalWriter::writeICalendar(Db(), period, Clock::now(), bytes, nullptr, [&] { return keepGoing(++done); });
    // Up to here the calendar exists only in bytes, so a cancel leaves the target file untouched.
    // Past this point the run can no longer be cancelled.
    if (cancelled_) return endRun(), false;
    if (!written) return failed(QStringLiteral("导出失败！"));
    // The file is written whole or not at all; an older file stays as it was
    // until then.
    QString error;
    if (!SafeWrite::wholeFile(target, bytes, &error, SafeWrite::Access::Shared)) {
        qWarning("iCalendar export: %s", qPrintable(error));
        return failed(QStringLiteral("导出失败！无法写入文件（%1）：").arg(FileWriteFailureCause(target)) +
                      QDir::toNativeSeparators(target));
    }
    endRun();
    progressBar->setValue(progressBar->maximum());
    return true;
}
