/*
 * Records in the account's database which kinds of change its copies have yet to follow, and takes
 * them up again when the account is opened. mark() writes a row for a kind; clear() and unmark()
 * remove it. finishAtOpen() goes through the rows and runs the steps that setResume() registered
 * for each kind, so those must be registered first. A cancel or an unsettled failure leaves the
 * row, and the next open tries again.
 */
#include "core/PendingFollow.h"

#include "core/FollowCopies.h"
#include "core/LongWork.h"
#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <QDebug>
#include <QDir>
#include <QHash>

namespace {

// The statements below spell the table name out as well, so a new name has to be put in both
// places.
const QString kFollowTable = QStringLiteral("followpending");

QHash<QString, PendingFollow::Resume>& resumes()
{
    static QHash<QString, PendingFollow::Resume> all;
    return all;
}

QString namesOf(const QStringList& files)
{
    QStringList names;
    for (const QString& f : files) names << QDir::toNativeSeparators(f);
    return names.join(QLatin1Char('\n'));
}

} // namespace

// The kind is the primary key, so marking it twice renews the time in its one row.
bool PendingFollow::mark(Database& db, const QString& kind)
{
    SqlQuery q(&db);
    return RunSql(q, QStringLiteral("create table if not exists followpending (kind varchar(20) primary key, marked text)")) &&
           RunSql(q, QStringLiteral("insert or replace into followpending (kind, marked) values (?, ?)"), {kind, Clock::now()});
}

void PendingFollow::clear(const QString& kind)
{
    DataModule* data = DataModule::instance();
    // Works on the open account only; without a connection or the table there is no row to take
    // out.
    if (!data || !data->isConnected() || !data->dbConnection.hasTable(kFollowTable)) return;
    SqlQuery q(&data->dbConnection);
    // Left, the next open looks for the copies once more and finds them done.
    if (!RunSql(q, QStringLiteral("delete from followpending where kind=?"), {kind})) {
        qWarning() << "the end of a follow of the account's copies cannot be written";
        return;
    }
    // With nothing left to follow, the account holds no record of it, as
    // one that never had a follow.
    if (data->dbConnection.scalar(QStringLiteral("select count(*) from followpending")).toLongLong() == 0 &&
        !RunSql(q, QStringLiteral("drop table followpending")))
        qWarning() << "the empty record of the copies' follow stays in the account";
}

// Unlike clear(), this takes any database, reports a failure to the caller and leaves an emptied
// table in place. A missing table counts as success.
bool PendingFollow::unmark(Database& db, const QString& kind)
{
    if (!db.hasTable(kFollowTable)) return true;
    SqlQuery q(&db);
    return RunSql(q, QStringLiteral("delete from followpending where kind=?"), {kind});
}

QStringList PendingFollow::marked(Database& db)
{
    QStringList kinds;
    if (!db.isOpen() || !db.hasTable(kFollowTable)) return kinds;
    SqlCursor c(db, QStringLiteral("select kind from followpending order by marked, kind"));
    while (c.next()) kinds << c.textOr(0);
    return kinds;
}

void PendingFollow::setResume(const QString& kind, Resume resume) { resumes().insert(kind, std::move(resume)); }

QStringList PendingFollow::kinds()
{
    QStringList kinds = resumes().keys();
    // A QHash gives its keys in no fixed order.
    kinds.sort();
    return kinds;
}

void PendingFollow::finishAtOpen(QWidget* parent)
{
    DataModule* data = DataModule::instance();
    if (!data || !data->isConnected()) return;
    // marked() has read all rows into a list by now, so clear() may delete rows and even drop the
    // table during the loop.
    for (const QString& kind : marked(data->dbConnection)) {
        const auto it = resumes().constFind(kind);
        // A kind with no registered steps is passed over and keeps its row.
        if (it == resumes().constEnd()) continue;
        // A copy, because the steps below open windows, and a setResume() meanwhile could make the
        // iterator invalid.
        const Resume resume = *it;
        // Either finish alone or find and unlock together are needed; with find but no unlock, for
        // example, the kind is skipped.
        if (!resume.finish && (!resume.find || !resume.unlock)) continue;
        qInfo().noquote() << "account open: the copies did not all follow the last change of" << kind;
        if (resume.finish) {
            // finish does the whole job itself and takes precedence over the other steps; an empty
            // result means nothing is left to follow.
            if (resume.finish(parent).isEmpty()) clear(kind);
            continue;
        }
        // Has three outcomes: no value when the search was cancelled, an empty list when no copy
        // needs the change, otherwise the copies to change.
        std::optional<QStringList> copies;
        {
            // The inner block ends the search's progress before the message below comes up.
            LongWork work(parent, QStringLiteral("正在查找账户的备份..."), 0, true);
            copies = FollowSteps::find(work, parent, resume.find(), resume.what);
            work.finish();
        }
        // 取消: the next open looks again.
        if (!copies) continue;
        if (copies->isEmpty()) {
            clear(kind);
            continue;
        }
        MsgBox::info(parent, resume.explanation.arg(namesOf(*copies)));
        // No value means the change can't be made now: the user is told which copies keep their
        // old protection, and the row stays.
        const std::optional<Backup::CopyChange> change = resume.unlock(parent);
        if (!change) {
            MsgBox::warn(parent, QStringLiteral("以下备份还没有随%1更新，它们仍保留原来的保护；"
                                                "下次打开账户时将再次提示：\n")
                                         .arg(resume.what) +
                                     namesOf(*copies));
            continue;
        }
        QStringList left;
        {
            LongWork work(parent, QStringLiteral("正在更新账户的备份..."), int(copies->size()), true);
            left = FollowSteps::change(work, *copies, *change);
        }
        // A copy that could not follow (a full disk) keeps the mark, unless
        // the user keeps it as it is.
        if (FollowSteps::nameLeft(parent, resume.what, left)) clear(kind);
    }
}
