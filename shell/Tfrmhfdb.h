#pragma once
// The restore dialog "恢复账户数据": the copies in the default backup folder,
// 恢复 for the selected one, 恢复其它备份 for any file, 取消.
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
    // Asks, restores and reports; true when the dialog should close.
    void restoreFrom(const QString& path);

    QStringListModel* model_;
    AccountUi* ui_ = nullptr;
};
