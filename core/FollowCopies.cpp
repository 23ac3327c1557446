#include "core/FollowCopies.h"

#include "core/BackgroundBackup.h"
#include "core/LongWork.h"
#include "core/PendingFollow.h"
#include "platform/MsgBox.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

std::optional<QStringList> FollowSteps::find(LongWork& work, QWidget* parent, const Backup::CopyChange& change,
                                             const QString& what)
{
    const QStringList copies = Backup::copiesNeeding(change, [&work] { return work.step(0); });
    if (work.cancelled()) {
        // Not every file was looked at: nothing says which copies are left.
        work.finish();
        MsgBox::warn(parent, QStringLiteral("%1已保存，但查找备份被取消，较早的备份可能仍保留原来的保护；"
                                            "下次打开账户时将再次查找。")
                                 .arg(what));
        return std::nullopt;
    }
    return copies;
}

QStringList FollowSteps::change(LongWork& work, const QStringList& copies, const Backup::CopyChange& change)
{
    QStringList left;
    if (copies.isEmpty()) {
        work.finish();
        return left;
    }
    work.setLabel(QStringLiteral("正在更新账户的备份..."));
    work.setTotal(int(copies.size()));
    qint64 bytes = 0;
    for (const QString& c : copies) bytes += QFileInfo(c).size();
    // Many copies, or large ones, take long from the start.
    if (copies.size() > 1) work.showNow();
    else work.showNowIfLongFile(bytes);
    int done = 0;
    for (const QString& copy : copies) {
        if (work.cancelled() || !work.step(done)) {
            left << copy;
            continue;
        }
        QString why;
        if (!Backup::changeCopy(copy, change, &why, [&work, done] { return work.step(done); })) {
            qWarning().noquote() << "a copy of the account keeps its old protection:" << why;
            left << copy;
        }
        ++done;
    }
    work.finish();
    return left;
}

bool FollowSteps::nameLeft(QWidget* parent, const QString& what, const QStringList& left)
{
    if (left.isEmpty()) return true;
    QStringList names;
    for (const QString& f : left) names << QDir::toNativeSeparators(f);
    // Kept as they are only when the user says so; where no one answers,
    // the next open tries again.
    return MsgBox::ask(parent,
                       QStringLiteral("%1已保存，但以下备份未能随之更新，它们仍保留原来的保护"
                                      "（可用旧的密码或答案打开），请检查后删除：\n")
                               .arg(what) +
                           names.join(QLatin1Char('\n')) +
                           QStringLiteral("\n\n是否保留这些备份原样、不再提示？"
                                          "选“否”，下次打开账户时将再次更新它们。"),
                       QMessageBox::No);
}

QStringList FollowSecretInCopies(QWidget* parent, const Backup::CopyChange& change, const QString& what,
                                 const QString& kind)
{
    // A copy the automatic backup is making may hold the old protection:
    // it is dropped and made anew at a later tick.
    BackgroundBackup::abandonRunning();
    QStringList left;
    bool looked = false;
    {
        LongWork work(parent, QStringLiteral("正在查找账户的备份..."), 0, true);
        const std::optional<QStringList> copies = FollowSteps::find(work, parent, change, what);
        if (copies) {
            looked = true;
            left = FollowSteps::change(work, *copies, change);
        }
    }
    // The follow is over once every copy followed, or the user keeps those
    // left as they are; else the mark stays and the next open goes on.
    if (looked && FollowSteps::nameLeft(parent, what, left)) PendingFollow::clear(kind);
    return left;
}
