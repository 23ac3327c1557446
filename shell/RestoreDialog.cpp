/*
 * Lists the backup copies that can replace the open account and carries out the restore. run lends
 * the dialog the account hooks while it is open, and fillList sorts the copies by owner and date.
 * Both buttons then take the same path: unlock opens the file, confirmOtherAccount asks about a
 * foreign copy, and restoreFrom asks once more, restores and reports. ownerOf decides whose copy a
 * file is, for the list and for the question alike.
 */
#include "shell/RestoreDialog.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "gtd/Gtd.h"
#include "platform/AppDir.h"
#include "platform/ChosenRow.h"
#include "platform/MsgBox.h"
#include "shell/BackupCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <algorithm>
#include <QVBoxLayout>

namespace {
// Becomes null when the dialog is deleted, for instance together with the parent that run gave it,
// and shared() then makes a new one.
QPointer<RestoreDialog> g_sharedRestoreWindow;

// The marks of the files the list showed, by path, while the file stays as
// it was: opening a keyed file derives its key, which takes a while.
struct SeenMark {
    QDateTime modified;
    // No real file has size -1, so a new entry differs from its file and the mark is read.
    qint64 size = -1;
    QString mark;
};
QHash<QString, SeenMark>& seenMarks()
{
    static QHash<QString, SeenMark> marks;
    return marks;
}

QString markOf(const QFileInfo& fi)
{
    // operator[] adds an empty entry for a path not met before, and the reference lets the lines
    // below fill it in place.
    SeenMark& seen = seenMarks()[fi.absoluteFilePath()];
    // A change of size or of modification time makes the remembered mark stale. An empty mark is
    // remembered too, so a copy without one is not opened again at each refresh.
    if (seen.size != fi.size() || seen.modified != fi.lastModified()) {
        seen.mark = Backup::markOfCopy(fi.absoluteFilePath());
        seen.size = fi.size();
        seen.modified = fi.lastModified();
    }
    return seen.mark;
}

const QString kOpenAlready = QStringLiteral("该帐户数据已经打开!");
const QString kNotAnAccount = QStringLiteral("无法打开该帐户!");
// The full path of an entry's copy.
constexpr int kPathRole = Qt::UserRole + 1;

// The program's account hooks during a restore, except that the collector
// comes back only when one was shown before: a restore reopens the same
// account and leaves the collector as it was.
class RestoreKeepsCollector : public AccountUi {
public:
    // Must be built before the restore starts: it notes here whether a collector is visible, and
    // the restore may free it through freeCollector.
    explicit RestoreKeepsCollector(AccountUi& inner) : inner_(inner)
    {
        const QWidget* first = Gtd::FirstCollector(false);
        shownBefore_ = first && first->isVisible();
    }
    QWidget* messageParent() override { return inner_.messageParent(); }
    bool askPassword(const QString& groupCaption, QString& entry) override { return inner_.askPassword(groupCaption, entry); }
    void setStartCaption() override { inner_.setStartCaption(); }
    void showMainWindow() override { inner_.showMainWindow(); }
    void closeMainWindow() override { inner_.closeMainWindow(); }
    void accountConnected() override { inner_.accountConnected(); }
    void freeCollector() override { inner_.freeCollector(); }
    void showStartupCollector() override
    {
        // Makes no second collector when one already exists.
        if (shownBefore_ && !Gtd::HasCollectors()) Gtd::NewCollector();
    }
    void accountOpened() override { inner_.accountOpened(); }
    void freeModuleViews() override { inner_.freeModuleViews(); }
    void openStartView() override { inner_.openStartView(); }
    void startUpdateCheck() override { inner_.startUpdateCheck(); }

private:
    // Only referred to, so the wrapped hooks must outlive this object.
    AccountUi& inner_;
    bool shownBefore_ = false;
};
} // namespace

RestoreDialog::RestoreDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhfdb"));
    setWindowTitle(QStringLiteral("恢复账户数据"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* note = new QLabel(QStringLiteral("将备份的帐户数据恢复到当前打开帐户。"), this);
    auto* caption = new QLabel(QStringLiteral("默认备份文件夹数据："), this);
    model_ = new QStandardItemModel(this);
    backupList = new QListView(this);
    backupList->setObjectName(QStringLiteral("ListBox1"));
    backupList->setModel(model_);
    backupList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    backupList->setSelectionMode(QAbstractItemView::SingleSelection);
    ChooseCurrentRow(backupList);
    caption->setBuddy(backupList);
    auto* restore = new QPushButton(QStringLiteral("恢复"), this);
    auto* other = new QPushButton(QStringLiteral("恢复其它备份"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    restore->setDefault(true);
    connect(restore, &QPushButton::clicked, this, &RestoreDialog::btnRestoreClick);
    connect(other, &QPushButton::clicked, this, &RestoreDialog::btnOtherClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(backupList, &QListView::doubleClicked, this, &RestoreDialog::btnRestoreClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(other);
    buttons->addStretch();
    buttons->addWidget(restore);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(caption);
    layout->addWidget(backupList, 1);
    layout->addLayout(buttons);
    // Wide enough for a name, its full date and whose copy it is.
    resize(560, 340);
    fillList();
}

RestoreDialog* RestoreDialog::shared()
{
    // Made without a parent; run attaches it to the window it is shown above.
    if (!g_sharedRestoreWindow) g_sharedRestoreWindow = new RestoreDialog(nullptr);
    return g_sharedRestoreWindow;
}

void RestoreDialog::fillList()
{
    // The copies of the open account come first, then those of other
    // accounts and other files, each group newest first; every entry shows
    // the full date its copy was written, since the names carry no year.
    const QString account = FileNameOf(Account().currentDbFile);
    const QString accountMark = Backup::openAccountMark();
    QDir dir(Backup::defaultBackupDir());
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*.lmz")}, QDir::Files, QDir::Name);
    // QDir matches name filters without regard to case, so "a.LMZ" passes the filter above; this
    // keeps only names whose suffix is exactly "lmz".
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QFileInfo& fi) { return fi.suffix() != QLatin1String("lmz"); }),
                files.end());
    // A copy is the account's by the mark it carries, whatever its name; only
    // a copy without one (older, or keyed with a password) goes by its name.
    QHash<QString, Owner> owners;
    // Ownership is worked out once for each file here, so that the comparisons of the sort below
    // need only a lookup.
    for (const QFileInfo& fi : std::as_const(files))
        owners.insert(fi.absoluteFilePath(), ownerOf(fi.fileName(), markOf(fi), accountMark));
    // The copies of this account that 备份数据库 made where it proposes them.
    QSet<QString> manual;
    for (const QFileInfo& fi : QDir(AppDir()).entryInfoList({QStringLiteral("*.lmz")}, QDir::Files, QDir::Name)) {
        // The open account's own file may lie in this folder too; it is the target of a restore
        // and not a copy.
        if (fi.suffix() != QLatin1String("lmz") || AccountService::samePath(fi.absoluteFilePath(), Account().currentDbFile))
            continue;
        // Other accounts keep their files in the data folder as well, so from here only copies
        // known to be this account's are listed.
        if (ownerOf(fi.fileName(), markOf(fi), accountMark) != Owner::Mine) continue;
        files << fi;
        owners.insert(fi.absoluteFilePath(), Owner::Mine);
        manual.insert(fi.absoluteFilePath());
    }
    // Each listed file must have an entry in owners: a missing key would give the enum's zero
    // value, which is Mine.
    auto mine = [&owners](const QFileInfo& fi) { return owners.value(fi.absoluteFilePath()) == Owner::Mine; };
    // The sort is stable, so copies of the same group with the same time keep the order in which
    // they were gathered, by name within a folder.
    std::stable_sort(files.begin(), files.end(), [&mine](const QFileInfo& a, const QFileInfo& b) {
        if (mine(a) != mine(b)) return mine(a);
        return a.lastModified() > b.lastModified();
    });
    model_->clear();
    for (const QFileInfo& fi : std::as_const(files)) {
        QString text = fi.completeBaseName() + QStringLiteral("    ") +
                       fi.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!mine(fi)) {
            QString other = Backup::accountOfCopy(fi.fileName());
            // The name claims the open account although ownerOf decided otherwise, so it cannot
            // tell whose copy this is and the general wording is used.
            if (other == account) other.clear();
            text += other.isEmpty() ? QStringLiteral("    （不是当前账户的备份）")
                                    : QStringLiteral("    （账户“%1”）").arg(QFileInfo(other).completeBaseName());
        }
        if (manual.contains(fi.absoluteFilePath())) text += QStringLiteral("    （备份数据库所作，在数据文件夹中）");
        auto* item = new QStandardItem(text);
        // The shown text also carries date and owner, so the plain name is kept apart for
        // entries() and selectEntry.
        item->setData(fi.completeBaseName(), Qt::UserRole);
        item->setData(fi.absoluteFilePath(), kPathRole);
        item->setEditable(false);
        model_->appendRow(item);
    }
}

QStringList RestoreDialog::entries() const
{
    QStringList out;
    for (int row = 0; row < model_->rowCount(); ++row) out << model_->item(row)->data(Qt::UserRole).toString();
    return out;
}

QStringList RestoreDialog::shownTexts() const
{
    QStringList out;
    for (int row = 0; row < model_->rowCount(); ++row) out << model_->item(row)->text();
    return out;
}

void RestoreDialog::selectEntry(const QString& name)
{
    // Two folders feed the list, so a name can occur twice; the first row with it is chosen.
    const int row = int(entries().indexOf(name));
    if (row >= 0) backupList->setCurrentIndex(model_->index(row, 0));
    else backupList->clearSelection();
}

void RestoreDialog::run(QWidget* parent, AccountUi& ui)
{
    // ui_ is set only while exec runs. unlock and restoreFrom test it, since the button slots are
    // public and can be called outside run.
    ui_ = &ui;
    // Passing the window flags keeps the dialog a window of its own; setParent without them would
    // clear the window type and embed it in the parent.
    if (parentWidget() != parent) setParent(parent, windowFlags());
    // Modality has to be set before the dialog is shown to take effect.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Copies come and go while the program runs; the list shows them as they are now.
    fillList();
    exec();
    ui_ = nullptr;
}

void RestoreDialog::btnRestoreClick()
{
    const QModelIndex current = backupList->currentIndex();
    // clearSelection leaves the current row in place, so a valid current index alone does not mean
    // that an entry is chosen.
    if (!current.isValid() || !backupList->selectionModel()->isSelected(current)) return;
    const QString path = current.data(kPathRole).toString();
    if (AccountService::samePath(path, Account().currentDbFile)) {
        MsgBox::warn(this, kOpenAlready);
        return;
    }
    QString password;
    switch (unlock(path, password)) {
    case AccountKey::BackupAccess::Readable:
        restoreFrom(path, password);
        break;
    case AccountKey::BackupAccess::Refused:
        MsgBox::warn(this, kNotAnAccount);
        break;
    case AccountKey::BackupAccess::Cancelled:
        break;
    }
    // Reached after each outcome of the switch, so a refused file or a cancelled password closes
    // the dialog too. btnOtherClick differs: it stays open in these two cases, and another file
    // can be chosen.
    accept();
}

void RestoreDialog::btnOtherClick()
{
    const QString path = BackupFileDialogs::open(this, QStringLiteral("选择墨舟数据"), QStringLiteral("墨舟(*.lmz)"),
                                                 Backup::defaultBackupDir());
    if (path.isEmpty()) return;
    if (AccountService::samePath(path, Account().currentDbFile)) {
        MsgBox::warn(this, kOpenAlready);
        return;
    }
    QString password;
    switch (unlock(path, password)) {
    case AccountKey::BackupAccess::Readable:
        restoreFrom(path, password);
        accept();
        break;
    case AccountKey::BackupAccess::Refused:
        MsgBox::warn(this, kNotAnAccount);
        break;
    case AccountKey::BackupAccess::Cancelled:
        break;
    }
}

AccountKey::BackupAccess RestoreDialog::unlock(const QString& path, QString& password)
{
    password.clear();
    // With hooks the user can be asked for a password; without them only a copy that opens as it
    // is counts as readable, and password stays empty.
    if (ui_) return AccountKey::unlockBackup(path, *ui_, password);
    return Backup::opensAsAccount(path) ? AccountKey::BackupAccess::Readable : AccountKey::BackupAccess::Refused;
}

RestoreDialog::Owner RestoreDialog::ownerOf(const QString& fileName, const QString& copyMark, const QString& accountMark)
{
    // When both marks are known they decide alone: a copy renamed to look like this account's is
    // still Other, and one of this account's under a foreign name is Mine.
    if (!copyMark.isEmpty() && !accountMark.isEmpty()) return copyMark == accountMark ? Owner::Mine : Owner::Other;
    const QString account = FileNameOf(Account().currentDbFile);
    if (Backup::isCopyOf(fileName, account) || fileName == account) return Owner::Mine;
    // Neither mark nor name shows this account. A copy without a mark gives Unknown; one with a
    // mark, while the open account has none to compare, gives Other.
    return copyMark.isEmpty() ? Owner::Unknown : Owner::Other;
}

bool RestoreDialog::confirmOtherAccount(const QString& path, const QString& password)
{
    const QString account = FileNameOf(Account().currentDbFile);
    const QString fileName = FileNameOf(path);
    // The mark is read anew with the password that opened the file. The list reads marks without a
    // password, so a copy shown there as foreign can prove to be Mine here.
    const Owner owner =
        ownerOf(fileName, Backup::markOfCopy(path, AccountKey::forPassword(password)), Backup::openAccountMark());
    if (owner == Owner::Mine) return true;
    const QString current = QFileInfo(account).completeBaseName();
    // The name says whose copy it is only when it does not name this account.
    QString other = Backup::accountOfCopy(fileName);
    if (other == account) other.clear();
    QString what;
    if (!other.isEmpty())
        what = QStringLiteral("“%1”是账户“%2”的备份，不是当前账户“%3”的备份。")
                   .arg(fileName, QFileInfo(other).completeBaseName(), current);
    else if (owner == Owner::Other)
        what = QStringLiteral("“%1”是另一个账户的备份，不是当前账户“%2”的备份。").arg(fileName, current);
    else
        what = QStringLiteral("无法确认“%1”是当前账户“%2”的备份。").arg(fileName, current);
    // 否 is the default button, so Enter does not replace the account with a foreign copy.
    const auto answer = MsgBox::show(this, what + QStringLiteral("\n恢复后当前账户的数据将被它替换，确定要恢复吗？"),
                                     QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void RestoreDialog::restoreFrom(const QString& path, const QString& password)
{
    // The question about a foreign copy comes first; the general warning below follows for the
    // account's own copies too.
    if (!confirmOtherAccount(path, password)) return;
    const auto answer = MsgBox::show(this, QStringLiteral("软件将关闭当前账户并恢复备份，\n当前账户将被覆盖，继续吗？"),
                                     QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok || !ui_) return;
    // A long restore shows its progress; 取消 stops it only while the chosen
    // copy is checked and the current account kept, before anything changed.
    LongWork work(this, QStringLiteral("正在恢复数据..."), 0, true);
    work.showNowIfLongFile(QFileInfo(path).size());
    // Built before Backup::restoreFrom runs, while the collector is still as the user left it.
    RestoreKeepsCollector ui(*ui_);
    // Called back during the restore. Once canStop is false the work can no longer be cancelled,
    // and nothing here turns cancelling on again; the result of step tells the restore whether to
    // go on.
    const auto result = Backup::restoreFrom(path, ui, password, [&work](bool canStop) {
        if (!canStop) work.setCancellable(false);
        return work.step(0);
    });
    // The progress ends before a result box opens.
    work.finish();
    switch (result) {
    case Backup::RestoreResult::Cancelled:
        break;
    case Backup::RestoreResult::Restored:
        MsgBox::info(this, QStringLiteral("数据恢复完成！"));
        break;
    case Backup::RestoreResult::SameFile:
        MsgBox::warn(this, kOpenAlready);
        break;
    case Backup::RestoreResult::NotAnAccount:
    case Backup::RestoreResult::NoAccount:
        MsgBox::warn(this, kNotAnAccount);
        break;
    case Backup::RestoreResult::KeepCopyFailed:
        MsgBox::warn(this, QStringLiteral("无法备份当前帐户，恢复已取消。"));
        break;
    case Backup::RestoreResult::CopyFailed:
    case Backup::RestoreResult::OpenFailed:
        MsgBox::warn(this, QStringLiteral("恢复失败，已重新打开原帐户。"));
        break;
    }
}
