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
    const QStringList copies = Backup::CopiesNeeding(change, [&work] { return work.step(0); });
    if (work.cancelled()) {
        // Not every file was looked at: nothing says which copies are left.
        work.finish();
        MsgBox::warn(parent, QStringLiteral("%1已保存，但查找备份被取消，较早的备份可能仍保留原来的保护。").arg(what));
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
        if (!Backup::ChangeCopy(copy, change, &why, [&work, done] { return work.step(done); })) {
            qWarning().noquote() << "a copy of the account keeps its old protection:" << why;
            left << copy;
        }
        ++done;
    }
    work.finish();
    return left;
}

void FollowSteps::nameLeft(QWidget* parent, const QString& what, const QStringList& left)
{
    if (left.isEmpty()) return;
    QStringList names;
    for (const QString& f : left) names << QDir::toNativeSeparators(f);
    MsgBox::warn(parent, QStringLiteral("%1已保存，但以下备份未能随之更新，它们仍保留原来的保护"
                                        "（可用旧的密码或答案打开），请检查后删除：\n")
                                 .arg(what) +
                             names.join(QLatin1Char('\n')));
}

QStringList FollowSecretInCopies(QWidget* parent, const Backup::CopyChange& change, const QString& what,
                                 const QString& kind)
{
    // A copy the automatic backup is making may hold the old protection:
    // it is dropped and made anew at a later tick.
    BackgroundBackup::abandonRunning();
    QStringList left;
    {
        LongWork work(parent, QStringLiteral("正在查找账户的备份..."), 0, true);
        const std::optional<QStringList> copies = FollowSteps::find(work, parent, change, what);
        if (copies) left = FollowSteps::change(work, *copies, change);
    }
    // The follow ended: what it could not do was said (or 取消 chosen).
    PendingFollow::Clear(kind);
    FollowSteps::nameLeft(parent, what, left);
    return left;
}
