/*
 * Lets the user pick a backup, from the default folder's list or through a file dialog, and
 * restores it over the open account. Both buttons take the same path: refuse the file that is open
 * now, unlock the copy, ask for confirmation, then run the restore under a progress display and
 * report its result. The account hooks come from the caller of run and are held only while the
 * dialog is open; during a restore they are wrapped so that the collector window ends up as it was
 * before.
 */
#include "shell/Tfrmhfdb.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/LongWork.h"
#include "gtd/Gtd.h"
#include "platform/MsgBox.h"
#include "shell/BackupCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {
// Becomes null by itself when the dialog is deleted, for example along with the parent that run
// gave it; shared() then makes a new one.
QPointer<Tfrmhfdb> g_sharedRestoreWindow;

const QString kOpenAlready = QStringLiteral("该帐户数据已经打开!");
const QString kNotAnAccount = QStringLiteral("无法打开该帐户!");

// The program's account hooks during a restore, except that the collector
// comes back only when one was shown before: a restore reopens the same
// account and leaves the collector as it was.
class RestoreKeepsCollector : public AccountUi {
public:
    // The collector's visibility is read here, so this object must be built before the restore
    // starts and can free the collector through freeCollector. inner is only borrowed and must
    // outlive it.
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
        // A new collector is made only when one was visible before and none is left now, so a
        // surviving one is not doubled.
        if (shownBefore_ && !Gtd::HasCollectors()) Gtd::NewCollector();
    }
    void accountOpened() override { inner_.accountOpened(); }
    void freeModuleViews() override { inner_.freeModuleViews(); }
    void openStartView() override { inner_.openStartView(); }
    void startUpdateCheck() override { inner_.startUpdateCheck(); }

private:
    AccountUi& inner_;
    bool shownBefore_ = false;
};
} // namespace

Tfrmhfdb::Tfrmhfdb(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhfdb"));
    setWindowTitle(QStringLiteral("恢复账户数据"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* note = new QLabel(QStringLiteral("将备份的帐户数据恢复到当前打开帐户。"), this);
    auto* caption = new QLabel(QStringLiteral("默认备份文件夹数据："), this);
    model_ = new QStringListModel(this);
    ListBox1 = new QListView(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setModel(model_);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    caption->setBuddy(ListBox1);
    auto* restore = new QPushButton(QStringLiteral("恢复"), this);
    auto* other = new QPushButton(QStringLiteral("恢复其它备份"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    restore->setDefault(true);
    connect(restore, &QPushButton::clicked, this, &Tfrmhfdb::btnRestoreClick);
    connect(other, &QPushButton::clicked, this, &Tfrmhfdb::btnOtherClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click takes the same path as 恢复; the slot reads the list's current row itself and
    // needs no argument.
    connect(ListBox1, &QListView::doubleClicked, this, &Tfrmhfdb::btnRestoreClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(other);
    buttons->addStretch();
    buttons->addWidget(restore);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(caption);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    resize(380, 320);
    fillList();
}

Tfrmhfdb* Tfrmhfdb::shared()
{
    if (!g_sharedRestoreWindow) g_sharedRestoreWindow = new Tfrmhfdb(nullptr);
    return g_sharedRestoreWindow;
}

void Tfrmhfdb::fillList()
{
    QStringList names;
    QDir dir(Backup::DefaultBackupDir());
    const auto files = dir.entryInfoList({QStringLiteral("*.lmz")}, QDir::Files, QDir::Name);
    // The name filter ignores case, but btnRestoreClick rebuilds the path with a lower-case
    // ".lmz", so other spellings are left out. Only the last suffix is cut: "a.b.lmz" is listed as
    // "a.b" and becomes "a.b.lmz" again.
    for (const QFileInfo& fi : files)
        if (fi.suffix() == QLatin1String("lmz")) names << fi.completeBaseName();
    model_->setStringList(names);
}

QStringList Tfrmhfdb::entries() const { return model_->stringList(); }

// An unknown name clears the selection but leaves the current row as it is, which is why
// btnRestoreClick looks at both.
void Tfrmhfdb::selectEntry(const QString& name)
{
    const int row = int(model_->stringList().indexOf(name));
    if (row >= 0) ListBox1->setCurrentIndex(model_->index(row));
    else ListBox1->clearSelection();
}

void Tfrmhfdb::run(QWidget* parent, AccountUi& ui)
{
    ui_ = &ui;
    // Reparenting without flags would turn the dialog into an embedded child; passing its own
    // flags keeps it a window.
    if (parentWidget() != parent) setParent(parent, windowFlags());
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Copies come and go while the program runs; the list shows them as they are now.
    fillList();
    exec();
    // ui belongs to the caller and may be gone after the modal loop, so the pointer does not
    // outlive it.
    ui_ = nullptr;
}

void Tfrmhfdb::btnRestoreClick()
{
    const QModelIndex current = ListBox1->currentIndex();
    // A row can be current without being selected; restoring it would use a copy that the user
    // does not see marked.
    if (!current.isValid() || !ListBox1->selectionModel()->isSelected(current)) return;
    const QString path = Backup::DefaultBackupDir() + current.data().toString() + QStringLiteral(".lmz");
    // The open account's own file cannot be its source. The dialog stays open for another choice.
    if (AccountService::SamePath(path, Account().CurrentDbFile)) {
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
    // Every outcome of the switch closes the dialog, a refused copy or a cancelled password
    // included; btnOtherClick closes it only after a readable copy.
    accept();
}

void Tfrmhfdb::btnOtherClick()
{
    const QString path = BackupFileDialogs::open(this, QStringLiteral("选择墨舟数据"), QStringLiteral("墨舟(*.lmz)"),
                                                 Backup::DefaultBackupDir());
    if (path.isEmpty()) return;
    if (AccountService::SamePath(path, Account().CurrentDbFile)) {
        MsgBox::warn(this, kOpenAlready);
        return;
    }
    QString password;
    switch (unlock(path, password)) {
    case AccountKey::BackupAccess::Readable:
        restoreFrom(path, password);
        // Closes even when the user declines the question in restoreFrom. A refused or cancelled
        // file leaves the dialog open, so another can be chosen.
        accept();
        break;
    case AccountKey::BackupAccess::Refused:
        MsgBox::warn(this, kNotAnAccount);
        break;
    case AccountKey::BackupAccess::Cancelled:
        break;
    }
}

// Within run the user can be asked for a password through ui_; outside it the copy is only tried
// without one. password is emptied first, so nothing from an earlier attempt reaches restoreFrom.
AccountKey::BackupAccess Tfrmhfdb::unlock(const QString& path, QString& password)
{
    password.clear();
    if (ui_) return AccountKey::UnlockBackup(path, *ui_, password);
    return Backup::TestOpenBackup(path) ? AccountKey::BackupAccess::Readable : AccountKey::BackupAccess::Refused;
}

void Tfrmhfdb::restoreFrom(const QString& path, const QString& password)
{
    const auto answer = MsgBox::show(this, QStringLiteral("软件将关闭当前账户并恢复备份，\n当前账户将被覆盖，继续吗？"),
                                     QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    // ui_ is dereferenced below, so a call made outside run ends here even when the answer was OK.
    if (answer != QMessageBox::Ok || !ui_) return;
    // A long restore shows its progress; 取消 stops it only while the chosen
    // copy is checked and the current account kept, before anything changed.
    LongWork work(this, QStringLiteral("正在恢复数据..."), 0, true);
    RestoreKeepsCollector ui(*ui_);
    // The restore calls this back as it works. Once told that stopping is no longer possible, it
    // withdraws the cancel button, and nothing here gives it back.
    const auto result = Backup::RestoreFrom(path, ui, password, [&work](bool canStop) {
        if (!canStop) work.setCancellable(false);
        return work.step(0);
    });
    work.finish();
    // Cancelled is the one result listed here without a message, as the user asked for it.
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
