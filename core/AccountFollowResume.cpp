/*
 * Builds the resume step that brings an account's older backups under its password. The returned
 * closure runs later against whichever account is then open, taking the key from its connection,
 * so nobody is asked for a password. It looks for copies still on the installation's key, re-keys
 * them, reports the outcome and returns the paths that remain.
 */
#include "core/AccountFollowResume.h"

#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/DataModule.h"
#include "core/InstallSettings.h"
#include "core/LongWork.h"
#include "core/SaveFailureCause.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"

#include <QDebug>
#include <QDir>

QString UnprotectedCopiesText(const QStringList& left)
{
    // The cause shown is worked out from the first path only, though every path is listed.
    QStringList names;
    for (const QString& f : left) names << QDir::toNativeSeparators(f);
    return QStringLiteral("密码已设置，但以下旧备份未能加密（%1），它们未能随之更新，仍可不用密码打开。"
                          "下次打开账户时将再次加密它们；也可以删除它们：\n")
               .arg(left.isEmpty() ? QString() : FileWriteFailureCause(left.first())) +
           names.join(QLatin1Char('\n'));
}

PendingFollow::Resume AccountFollowResume()
{
    PendingFollow::Resume r;
    r.what = QStringLiteral("账户密码");
    r.finish = [](QWidget* parent) {
        DataModule* data = DataModule::instance();
        if (!data || !data->isConnected()) return QStringList();
        const QByteArray key = data->dbConnection.key();
        // No password now: no copy is weaker than the account itself.
        if (key.isEmpty() || key == DbPassword()) return QStringList();
        QStringList open, left;
        {
            LongWork work(parent, QStringLiteral("正在加密账户的备份..."), 0, false);
            Backup::CopyChange keyed;
            keyed.needed = [](Database& copy) { return copy.key() == DbPassword(); };
            // Listed before re-keying, because afterwards these copies no longer match; the
            // success message needs their names.
            open = Backup::copiesNeeding(keyed, [&work] { return work.step(0); });
            if (!open.isEmpty())
                left = Backup::protectCopies(Account().currentDbFile, key, [&work] { work.step(0); });
            work.finish();
        }
        // A partial success shows only this warning: with three found and one left, the two
        // re-keyed are not mentioned.
        if (!left.isEmpty()) {
            qWarning() << "account open: earlier copies still open without the password:" << left.size();
            MsgBox::warn(parent, UnprotectedCopiesText(left));
        } else if (!open.isEmpty()) {
            QStringList names;
            for (const QString& f : std::as_const(open)) names << QDir::toNativeSeparators(f);
            MsgBox::info(parent, QStringLiteral("上次设置账户密码时未能加密的以下备份，现已用账户密码加密：\n") +
                                     names.join(QLatin1Char('\n')));
        }
        return left;
    };
    return r;
}
