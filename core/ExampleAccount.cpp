#include "core/ExampleAccount.h"

#include "core/AccountService.h"
#include "core/InstallSettings.h"
#include "platform/Database.h"
#include "platform/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace {

// The date and time columns of the example's rows.
struct DatedColumns {
    const char* table;
    std::initializer_list<const char*> columns;
};
const DatedColumns kExampleDates[] = {
    {"mytask", {"startdtime", "enddtime", "alarmdate", "Achievetime", "inserttime", "updatetime", "activestdate", "activedate"}},
    {"rwtable", {"alarmdate", "startdate", "enddate"}},
    {"useraction", {"createdate"}},
    {"userinfo", {"inserttime"}},
};

bool moveExampleDates(Database& db, int days)
{
    if (days == 0) return true;
    const QString shift = QStringLiteral("%1%2 days").arg(days > 0 ? QStringLiteral("+") : QString()).arg(days);
    Transaction tx(db);
    if (!tx.isActive()) return false;
    for (const DatedColumns& t : kExampleDates) {
        for (const char* c : t.columns) {
            // Table and column names are our own constants; the shift is a parameter.
            const QString sql = QStringLiteral("update %1 set %2=datetime(%2, ?) where %2 is not null and %2<>''")
                                    .arg(QLatin1String(t.table), QLatin1String(c));
            if (!db.exec(sql, {shift})) return false;
        }
    }
    return tx.commit();
}

} // namespace

QString ExampleAccount::name() { return QStringLiteral("例子账户"); }

QDate ExampleAccount::baseDay() { return QDate(2025, 1, 6); }

bool ExampleAccount::copyTo(const QString& path, const QDate& today)
{
    QFile source(QStringLiteral(":/db/example.lmz"));
    if (!source.open(QIODevice::ReadOnly)) return false;
    // An account is the user's alone; a write that fails leaves no part.
    const QString partial = path + QStringLiteral(".part");
    QString why;
    if (!SafeWrite::makeFolderOf(path) || !SafeWrite::wholeFile(partial, source.readAll(), &why)) {
        qWarning().noquote() << "the example account could not be written:" << why;
        return false;
    }
    bool moved = false;
    {
        Database db;
        moved = db.open(partial, DbPassword()) && moveExampleDates(db, int(baseDay().daysTo(today)));
    }
    if (!moved || !QFile::rename(partial, path)) {
        qWarning() << "the example account could not be put into the data folder";
        QFile::remove(partial);
        return false;
    }
    return true;
}

bool ExampleAccount::installIfNoAccount(const QDate& today)
{
    if (!AccountService::listAccountFiles().isEmpty()) return false;
    return copyTo(AccountService::pathForName(name()), today);
}
