#pragma once
// The restore dialog "恢复账户数据": the copies in the default backup folder,
// and those of the open account that 备份数据库 made where it proposes them
// (the data folder), 恢复 for the selected one, 恢复其它备份 for any file, 取消.
#include "core/AccountKey.h"

#include <QDialog>

class AccountUi;
class QListView;
class QStandardItemModel;

class RestoreDialog : public QDialog {
    Q_OBJECT
public:
    explicit RestoreDialog(QWidget* parent = nullptr);

    // The one dialog of this run, made on first use.
    static RestoreDialog* shared();

    // Shows the dialog modally above parent; restores go through ui.
    void run(QWidget* parent, AccountUi& ui);
    // Reads the list of copies again.
    void fillList();
    // The entries' file names (without ".lmz"), in the order shown.
    QStringList entries() const;
    // What each entry shows: the name, the full date of the copy and, for a
    // copy of another account, whose it is.
    QStringList shownTexts() const;
    void selectEntry(const QString& name);

    QListView* backupList;

public Q_SLOTS:
    void btnRestoreClick();
    void btnOtherClick();

private:
    // Whether the copy opens: with the default key, else with the password
    // the user gives for it (which password receives).
    AccountKey::BackupAccess unlock(const QString& path, QString& password);
    // Whose copy a file is: the open account's when it carries the
    // account's mark (whatever its name), another's when it carries another
    // mark; a file without a mark (older, or one that did not open) is the
    // account's only by this program's naming of its copies.
    enum class Owner { Mine, Other, Unknown };
    static Owner ownerOf(const QString& fileName, const QString& copyMark, const QString& accountMark);
    // Before a file that is not a copy of the open account replaces it:
    // whether the user wants that all the same. password opened the file.
    bool confirmOtherAccount(const QString& path, const QString& password);
    // Asks, restores and reports.
    void restoreFrom(const QString& path, const QString& password);

    QStandardItemModel* model_;
    AccountUi* ui_ = nullptr;
};
