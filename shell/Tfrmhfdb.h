#pragma once
// The restore dialog "恢复账户数据": the copies in the default backup folder,
// 恢复 for the selected one, 恢复其它备份 for any file, 取消.
#include "core/AccountKey.h"

#include <QDialog>

class AccountUi;
class QListView;
class QStringListModel;

class Tfrmhfdb : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhfdb(QWidget* parent = nullptr);

    // The one dialog of this run, made on first use.
    static Tfrmhfdb* shared();

    // Shows the dialog modally above parent; restores go through ui.
    void run(QWidget* parent, AccountUi& ui);
    // Reads the list of copies again.
    void fillList();
    QStringList entries() const;
    void selectEntry(const QString& name);

    QListView* ListBox1;

public Q_SLOTS:
    void btnRestoreClick();
    void btnOtherClick();

private:
    // Whether the copy opens: with the default key, else with the password
    // the user gives for it (which password receives).
    AccountKey::BackupAccess unlock(const QString& path, QString& password);
    // Asks, restores and reports.
    void restoreFrom(const QString& path, const QString& password);

    QStringListModel* model_;
    AccountUi* ui_ = nullptr;
};
