#include "core/Backup.h"

#include "core/AccountKey.h"
#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/AccountUpgrade.h"
#include "core/ChangeNotices.h"
#include "core/EditorRegistry.h"
#include "core/WorkSettler.h"
#include "core/FileRoutines.h"
#include "core/HomePath.h"
#include "core/InstallSettings.h"
#include "core/DataModule.h"
#include "core/SteppedCopy.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DebugLog.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"
#include "platform/SafeWrite.h"
#include "platform/SqlCursor.h"
#include "platform/SqlProgress.h"
#include "platform/TempDir.h"
#include "platform/UnfinishedFiles.h"
#include "platform/WorkBeside.h"

#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace {

QDateTime g_lastAutoBackup;
QString g_lastAutoBackupFile;  // the account the last automatic backup was of
int g_busyTicks = 0;           // ticks in a row that found the account busy
QString g_lastRestoreKept;

QString forwardSlashes(QString p)
{
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString canonicalFolder(const QString& folder)
{
    QString c = QFileInfo(folder).canonicalFilePath();
    if (c.isEmpty()) c = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return c;
}

// Whether a failed step met the account locked by another connection (the
// engine's text for SQLITE_BUSY), not a fault of the disk or the file.
bool isBusyFailure(const QString& why) { return why.contains(QLatin1String("database is locked")); }

// Replaces target by source in one step (rename over an existing file).
bool replaceFile(const QString& source, const QString& target)
{
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
}

// The name under which a copy is written before it replaces target.
QString partName(const QString& target) { return target + QStringLiteral(".part"); }

// The file a row of databaklist names: a path inside the data folder is
// kept relative to it, one elsewhere absolute (older rows are absolute).
QString listedFile(const QString& stored) { return HomePath::fromStored(forwardSlashes(stored)); }

// The copy that an unfinished file was written to replace: its name without
// the engine's "-journal" and every ".part" ("x.dat.part.part-journal" is
// of "x.dat").
QString copyOfPart(QString path)
{
    if (path.endsWith(QLatin1String("-journal"))) path.chop(8);
    while (path.endsWith(QLatin1String(".part"))) path.chop(5);
    return path;
}

} // namespace

bool Backup::verifyCopy(const QString& path, const QByteArray& key, const QStringList& expectedTables, QString* why,
                        const std::function<bool()>& keepGoing)
{
    Database db;
    if (!db.open(path, key)) {
        *why = QStringLiteral("the copy does not open: ") + db.lastError();
        return false;
    }
    SqlProgress progress(db.handle(), keepGoing);
    const QVariant check = db.scalar(QStringLiteral("pragma quick_check"));
    if (check.toString() != QLatin1String("ok")) {
        *why = QStringLiteral("the copy fails its check");
        return false;
    }
    if (db.tables() != expectedTables) {
        *why = QStringLiteral("the copy lacks tables of the account");
        return false;
    }
    return true;
}

namespace {

DataModule* dataModule() { return DataModule::instance(); }

QString liveFile()
{
    DataModule* d = dataModule();
    return d && d->isConnected() ? d->dbConnection.path() : QString();
}

// Opens the data module's connection on path again after a close, with the
// key it had.
bool reconnect(const QString& path, const QByteArray& key)
{
    DataModule* d = dataModule();
    if (!d) return false;
    const bool ok = d->dbConnection.open(path, key);
    Q_EMIT d->connectionChanged();
    return ok;
}

void disconnect()
{
    DataModule* d = dataModule();
    if (!d) return;
    d->dbConnection.close();
    Q_EMIT d->connectionChanged();
}

// The files of the automatic backups the list of the account at
// accountPath names (nothing when it is not the open account).
QStringList listedCopies(const QString& accountPath)
{
    QStringList out;
    if (liveFile().isEmpty() || !AccountService::samePath(liveFile(), accountPath)) return out;
    SqlCursor c(Db(), QStringLiteral("select sfilename from databaklist"), {});
    const int cName = c.column(QLatin1StringView("sfilename"));
    while (c.next()) out << listedFile(c.text(cName));
    return out;
}

// Deletes the automatic copies (and their rows) beyond the newest keep.
void pruneAutoBackups(int keep, const QString& backupDir, const QString& accountFileName)
{
    SqlQuery q(&Db());
    if (!RunSql(q, QStringLiteral("select id, sfilename from databaklist order by id desc"))) return;
    if (q.recordCount() <= keep) return;

    QSet<QString> keptFiles;
    QList<qint64> dropIds;
    QStringList dropFiles;
    for (int row = 0; !q.eof(); q.next(), ++row) {
        const QString name = listedFile(q.str(QStringLiteral("sfilename")));
        if (row < keep) {
            keptFiles.insert(QFileInfo(name).absoluteFilePath());
            continue;
        }
        dropIds << q.toInt64(QStringLiteral("id"));
        dropFiles << name;
    }

    // Only copies that this program made, in a backup folder, ever go.
    const QSet<QString> folders = {canonicalFolder(backupDir), canonicalFolder(Backup::defaultBackupDir())};
    for (const QString& name : std::as_const(dropFiles)) {
        QString file = name;
        if (!QFileInfo(file).isFile()) file = Backup::defaultBackupDir() + FileNameOf(name);
        const QFileInfo fi(file);
        if (!fi.isFile() || fi.isSymLink()) continue;
        if (!folders.contains(canonicalFolder(fi.absolutePath()))) continue;
        if (!Backup::isAutoBackupName(fi.fileName(), accountFileName)) continue;
        if (keptFiles.contains(fi.absoluteFilePath())) continue;
        if (!QFile::remove(fi.absoluteFilePath())) qWarning() << "automatic backup: cannot delete an old copy";
    }

    Transaction t(Db());
    SqlQuery del(&Db());
    for (qint64 id : std::as_const(dropIds))
        if (!RunSql(del, QStringLiteral("delete from databaklist where id=?"), {id})) return;
    t.commit();
}

} // namespace

// ---- Settings ---------------------------------------------------------------

BackupSettings BackupSettings::read()
{
    IniFile ini(ConfigIniPath());
    BackupSettings s;
    s.autoOn = ini.readBool(QStringLiteral("SYS"), QStringLiteral("AUTOBak"), true);
    s.minutes = Backup::effectiveMinutes(ini.readInteger(QStringLiteral("SYS"), QStringLiteral("BakTime"), 30));
    s.keepCount = Backup::effectiveKeepCount(ini.readInteger(QStringLiteral("SYS"), QStringLiteral("BakCount"), 3));
    s.dir = Backup::resolveBackupDir(&s.unusable);
    return s;
}

QString Backup::defaultBackupDir() { return AppDir() + QStringLiteral("data/backup/"); }

QString Backup::backupFolderFor(const QString& bakPath)
{
    QString p = forwardSlashes(bakPath).trimmed();
    if (p.isEmpty()) return defaultBackupDir();
    if (QDir::isRelativePath(p)) p = AppDir() + p;
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

QString Backup::resolveBackupDir(QString* unusable)
{
    IniFile ini(ConfigIniPath());
    const QString raw = ini.readString(QStringLiteral("SYS"), QStringLiteral("BakPath")).trimmed();
    QString dir;
    if (unusable) unusable->clear();
    // A value too short to name a folder of its own falls back to the default.
    if (raw.size() >= 3) {
        dir = backupFolderFor(raw);
        if (!SafeWrite::makeFolder(dir)) {
            if (unusable) *unusable = dir;
            dir.clear();
        }
    }
    if (dir.isEmpty()) {
        dir = defaultBackupDir();
        SafeWrite::makeFolder(dir);
    }
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

QString Backup::autoBackupName(const QString& dir, const QDateTime& moment, const QString& accountFile)
{
    QString d = forwardSlashes(dir);
    if (!d.isEmpty() && !d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
    return d + moment.toString(QStringLiteral("MMddHHmmss")) + QLatin1Char('_') + FileNameOf(accountFile);
}

bool Backup::isAutoBackupName(const QString& fileName, const QString& accountFileName)
{
    if (accountFileName.isEmpty() || fileName.size() != accountFileName.size() + 11) return false;
    for (int i = 0; i < 10; ++i)
        if (fileName[i] < QLatin1Char('0') || fileName[i] > QLatin1Char('9')) return false;
    return fileName[10] == QLatin1Char('_') && fileName.mid(11) == accountFileName;
}

// ---- Copies -----------------------------------------------------------------

bool Backup::copyOpenAccount(const QString& target, QString* error, const std::function<bool()>& keepGoing)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QString live = liveFile();
    if (live.isEmpty()) return fail(QStringLiteral("no account is open"));
    if (AccountService::samePath(target, live)) return fail(QStringLiteral("the target is the open account"));
    if (!ForceFolderOf(target)) return fail(QStringLiteral("the target folder cannot be made"));
    // The engine's online backup, stepped on the account's own connection:
    // between the steps the windows get their turn, and a save made
    // meanwhile is stored at once and goes into the copy as well. What the
    // data module has not committed is not part of the copy. The copy keeps
    // the key the account has now.
    Database& db = dataModule()->dbConnection;
    const QByteArray key = db.key();
    const QString part = partName(target);
    // Known as this program's wherever the user put the target: a kill
    // meanwhile leaves nothing the next start does not remove.
    const UnfinishedFiles::Claim claim(part);
    auto dropPart = [&part] {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-journal"));
    };
    const auto stoppedHere = [&keepGoing] { return keepGoing && !keepGoing(); };
    QString why;
    QStringList tables;
    // Deriving the copy's key takes a while: beside the windows, when they
    // are to keep painting.
    QByteArray partKey;
    if (keepGoing) {
        auto derived = std::make_shared<QByteArray>();
        if (!RunBesideUnlessStopped([key, derived](const std::atomic<bool>&) { *derived = Database::keyForNewFile(key); },
                                    keepGoing))
            return fail(QStringLiteral("stopped by the user"));
        partKey = *derived;
    }
    {
        SteppedCopy copy(db, part);
        if (!copy.begin(&why, partKey)) {
            dropPart();
            return fail(why);
        }
        QElapsedTimer busyFor;
        for (bool done = false; !done;) {
            switch (copy.step()) {
            case SteppedCopy::Step::Done:
                done = true;
                break;
            case SteppedCopy::Step::Going:
                busyFor.invalidate();
                break;
            case SteppedCopy::Step::Busy:
                // Another connection writing the account goes first, for as
                // long as a save would wait for it.
                if (!busyFor.isValid()) busyFor.start();
                if (busyFor.elapsed() > Database::kDefaultBusyTimeoutMs) why = QStringLiteral("database is locked");
                else QThread::msleep(5);
                break;
            case SteppedCopy::Step::Waiting:
                QThread::msleep(2);
                break;
            case SteppedCopy::Step::Failed:
                why = copy.error();
                break;
            }
            // Another program writing the account all the time would make
            // the copy start again for ever.
            if (why.isEmpty() && copy.restarts() > SteppedCopy::kMaxRestarts)
                why = QStringLiteral("the account changed too often during the copy");
            if (why.isEmpty() && stoppedHere()) why = QStringLiteral("stopped by the user");
            if (!why.isEmpty()) break;
            if (!done && SteppedCopy::pauseMs > 0) QThread::msleep(SteppedCopy::pauseMs);
        }
        if (why.isEmpty() && !copy.end(&why) && why.isEmpty()) why = copy.error();
        tables = copy.tables();
    }
    if (!why.isEmpty()) {
        dropPart();
        return fail(why);
    }
    // Flushing and proving a large copy take a while: beside the windows,
    // which keep painting; 取消 is answered at once.
    bool proved = false;
    if (keepGoing) {
        auto result = std::make_shared<std::pair<bool, QString>>(false, QString());
        const bool ended = RunBesideUnlessStopped(
            [part, key, tables, result](const std::atomic<bool>& stop) {
                result->first = SteppedCopy::prove(part, key, tables, &result->second, [&stop] { return !stop.load(); });
            },
            keepGoing);
        // Stopped: the part goes now; the proof still reading it ends on
        // its own.
        proved = ended && result->first;
        why = ended ? result->second : QStringLiteral("stopped by the user");
    } else {
        proved = SteppedCopy::prove(part, key, tables, &why);
    }
    if (!proved) {
        dropPart();
        return fail(why);
    }
    if (!replaceFile(part, target)) {
        dropPart();
        return fail(QStringLiteral("the copy cannot be put in place"));
    }
    return true;
}

namespace {

// The copy itself, on the calling thread: it touches only connections and
// files of its own, so it may run on a worker.
bool copyDatabaseOnThisThread(const QString& source, const QByteArray& sourceKey, const QString& target,
                              const QByteArray& targetKey, QString* error, const std::function<bool()>& keepGoing)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!ForceFolderOf(target)) return fail(QStringLiteral("the target folder cannot be made"));

    const QString part = partName(target);
    const UnfinishedFiles::Claim claim(part);
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));

    // Opening a keyed file derives its key, which takes a while: the
    // windows get their turn between the steps that do not report.
    const auto stoppedHere = [&keepGoing] { return keepGoing && !keepGoing(); };
    if (stoppedHere()) return fail(QStringLiteral("stopped by the user"));
    Database src;
    if (!src.open(source, sourceKey)) return fail(src.lastError());
    sqlite3_busy_timeout(src.handle(), 1000);
    if (stoppedHere()) return fail(QStringLiteral("stopped by the user"));
    const QStringList tables = src.tables();
    // An account always has tables: a list that cannot be read (the file
    // locked past the wait) is said as the engine says it, never taken as
    // the list a copy must hold.
    if (tables.isEmpty()) return fail(QString::fromUtf8(sqlite3_errmsg(src.handle())));
    // The connection does not create files, so the copy starts as an empty one.
    {
        QFile empty(part);
        if (!empty.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return fail(QStringLiteral("the copy cannot be written: ") + empty.errorString());
    }
    SafeWrite::makePrivate(part);
    if (!src.exec(QStringLiteral("attach database ? as bak key ?"), {part, Database::keyForNewFile(targetKey)})) {
        const QString why = src.lastError();
        QFile::remove(part);
        return fail(why);
    }
    // A deferred transaction: the read lock taken by its first read holds
    // for the whole export, so the copy shows one moment's rows.
    bool ok = src.exec(QStringLiteral("begin"));
    bool inTransaction = ok;
    ok = ok && src.scalar(QStringLiteral("select count(*) from main.sqlite_master")).isValid();
    bool stopped = false;
    {
        SqlProgress progress(src.handle(), keepGoing);
        ok = ok && src.exec(QStringLiteral("select sqlcipher_export('bak')"));
        stopped = progress.stopped();
    }
    // The export leaves the file's version mark behind (what the account's
    // upgrade has done to it): the copy takes it along.
    const QVariant version = ok ? src.scalar(QStringLiteral("pragma main.user_version")) : QVariant();
    ok = ok && version.isValid() && src.exec(QStringLiteral("pragma bak.user_version=%1").arg(version.toLongLong()));
    ok = ok && src.exec(QStringLiteral("commit"));
    if (ok) inTransaction = false;
    QString why = ok ? QString() : stopped ? QStringLiteral("stopped by the user") : src.lastError();
    if (inTransaction) src.exec(QStringLiteral("rollback"));
    src.exec(QStringLiteral("detach database bak"));
    src.close();
    if (ok && stoppedHere()) {
        ok = false;
        why = QStringLiteral("stopped by the user");
    }
    if (!ok) {
        QFile::remove(part);
        return fail(why);
    }
    if (!Backup::verifyCopy(part, targetKey, tables, &why, keepGoing)) {
        QFile::remove(part);
        return fail(why);
    }
    if (!replaceFile(part, target)) {
        QFile::remove(part);
        return fail(QStringLiteral("the copy cannot be put in place"));
    }
    return true;
}

} // namespace

bool Backup::copyDatabase(const QString& source, const QByteArray& sourceKey, const QString& target,
                          const QByteArray& targetKey, QString* error, const std::function<bool()>& keepGoing)
{
    if (!keepGoing) return copyDatabaseOnThisThread(source, sourceKey, target, targetKey, error, {});
    // Deriving the keys, writing the copy's pages at its commit and checking
    // it are long single steps of the engine: the copy runs on a worker of
    // its own. Each time it would ask keepGoing, it asks this thread and
    // waits for the answer; while it asks nothing for a while, this thread
    // asks keepGoing anyway, so the windows keep painting. Once keepGoing
    // has answered false it is not asked again and the copy ends at its
    // next step.
    struct Asking {
        QMutex lock;
        QWaitCondition asked;
        QWaitCondition answered;
        bool question = false;
        bool haveAnswer = false;
        bool answer = true;
        bool stop = false;
        bool done = false;
    } a;
    bool ok = false;
    QString why;
    const std::function<bool()> askCaller = [&a] {
        QMutexLocker hold(&a.lock);
        if (a.stop) return false;
        a.question = true;
        a.asked.wakeOne();
        while (!a.haveAnswer) a.answered.wait(&a.lock);
        a.haveAnswer = false;
        return a.answer;
    };
    std::unique_ptr<QThread> worker(QThread::create([&] {
        ok = copyDatabaseOnThisThread(source, sourceKey, target, targetKey, &why, askCaller);
        QMutexLocker hold(&a.lock);
        a.done = true;
        a.asked.wakeOne();
    }));
    worker->setObjectName(QStringLiteral("database copy"));
    worker->start();
    constexpr int kAskEveryMs = 25;
    {
        QMutexLocker hold(&a.lock);
        while (!a.done) {
            if (!a.question) a.asked.wait(&a.lock, kAskEveryMs);
            if (a.done) break;
            const bool fromWorker = a.question;
            a.question = false;
            bool go = false;
            if (!a.stop) {
                hold.unlock();
                go = keepGoing();
                hold.relock();
            }
            if (!go) a.stop = true;
            if (fromWorker) {
                a.answer = go;
                a.haveAnswer = true;
                a.answered.wakeOne();
            }
        }
    }
    worker->wait();
    if (!ok && error) *error = why;
    return ok;
}

// ---- Automatic backup -------------------------------------------------------

QDateTime Backup::lastAutoBackupTime() { return g_lastAutoBackup; }

void Backup::resetAutoBackupTime()
{
    g_lastAutoBackup = QDateTime();
    g_lastAutoBackupFile.clear();
    g_busyTicks = 0;
}

std::optional<Backup::AutoBackupPlan> Backup::beginAutoBackup()
{
    const QString live = liveFile();
    const QString current = Account().currentDbFile;
    if (live.isEmpty() || current.isEmpty() || !QFileInfo::exists(current)) return std::nullopt;

    const BackupSettings s = BackupSettings::read();
    if (!s.autoOn) return std::nullopt;
    // The account is being written anew: a copy waits for the new file.
    if (AccountRebuild::running()) return std::nullopt;

    // While the account is being written (a long import keeps one
    // transaction open and writes its pages to the file as it goes), the
    // file is locked for other readers and a listing row written now would
    // belong to that transaction: the backup waits for a tick after it.
    if (Db().transactionDepth() != 0) return std::nullopt;

    const QDateTime now = Clock::now();
    // The first tick after an account was opened backs up at once.
    if (g_lastAutoBackup.isValid() && AccountService::samePath(g_lastAutoBackupFile, current)) {
        const qint64 elapsed = g_lastAutoBackup.secsTo(now) / 60;
        if (elapsed <= s.minutes) return std::nullopt;
    }

    AutoBackupPlan plan{current, live, autoBackupName(s.dir, now, current), now, s, g_lastAutoBackup,
                        g_lastAutoBackupFile};
    g_lastAutoBackup = now;
    g_lastAutoBackupFile = current;
    // The chosen folder cannot be made (a stick taken out): the backup
    // fails as any failed backup does, and never goes elsewhere unsaid.
    if (!s.unusable.isEmpty()) {
        plan.settings.dir = s.unusable;
        endAutoBackup(plan, false, QStringLiteral("the backup folder cannot be made"));
        return std::nullopt;
    }
    removeStaleParts(s.dir, FileNameOf(current));
    return plan;
}

void Backup::giveBackAutoBackup(const AutoBackupPlan& plan)
{
    g_lastAutoBackup = plan.lastBefore;
    g_lastAutoBackupFile = plan.lastFileBefore;
}

Backup::Listing Backup::listAutoBackup(const AutoBackupPlan& plan, QString* why)
{
    SqlQuery q(&Db());
    if (RunSql(q, QStringLiteral("insert into databaklist (sfilename, createtime) values (?, ?)"),
               {HomePath::toStored(plan.target), plan.moment}))
        return Listing::Listed;
    const QString engine = QString::fromUtf8(sqlite3_errmsg(Db().handle()));
    if (why) *why = QStringLiteral("the copy could not be listed in the account: ") + engine;
    return isBusyFailure(engine) ? Listing::Busy : Listing::Failed;
}

bool Backup::unlistAutoBackup(const AutoBackupPlan& plan)
{
    SqlQuery q(&Db());
    return RunSql(q, QStringLiteral("delete from databaklist where sfilename=? and createtime=?"),
                  {HomePath::toStored(plan.target), plan.moment});
}

bool Backup::endAutoBackup(const AutoBackupPlan& plan, bool copied, QString why, bool listed)
{
    // Another connection writing the account (an import in another copy of
    // the program, a tool) holds it for a while: the backup waits for the
    // next tick and tries again, and says the account is busy only when it
    // stayed so for kBusyTicks ticks in a row.
    auto failed = [&](const QString& why) {
        qWarning().noquote() << "automatic backup failed:" << why;
        const bool busy = isBusyFailure(why);
        if (busy && ++g_busyTicks < kBusyTicks) {
            giveBackAutoBackup(plan);
            return false;
        }
        g_busyTicks = 0;
        if (DataModule* d = dataModule()) Q_EMIT d->autoBackupFailed(plan.settings.dir, why, busy);
        return false;
    };
    // The copies made before stay: nothing is pruned after a failure.
    if (!copied) return failed(why);
    const QString& target = plan.target;
    if (!listed && listAutoBackup(plan, &why) != Listing::Listed) {
        // Without its row the copy would never be pruned: it goes, the older
        // ones stay, and the backup is said as failed.
        if (!QFile::remove(target)) qWarning() << "automatic backup: the unlisted copy cannot be removed";
        return failed(why);
    }
    g_busyTicks = 0;
    // One more than the count: the new copy and the number kept before it.
    pruneAutoBackups(plan.settings.keepCount + 1, plan.settings.dir, FileNameOf(plan.account));
    if (DataModule* d = dataModule()) Q_EMIT d->autoBackupMade(target);
    return true;
}

bool Backup::autoBackupTick(const std::function<bool()>& keepGoing)
{
    const std::optional<AutoBackupPlan> plan = beginAutoBackup();
    if (!plan) return false;
    QString why;
    bool stopped = false;
    const std::function<bool()> watched = keepGoing ? std::function<bool()>([&] {
        stopped = !keepGoing();
        return !stopped;
    })
                                                    : std::function<bool()>();
    const bool copied = copyOpenAccount(plan->target, &why, watched);
    if (!copied && stopped) return false;
    return endAutoBackup(*plan, copied, why);
}

int Backup::storeBackupListRelative()
{
    if (liveFile().isEmpty()) return 0;
    QList<QPair<qint64, QString>> changes;
    {
        SqlCursor c(Db(), QStringLiteral("select id, sfilename from databaklist"), {});
        const int cId = c.column(QLatin1StringView("id")), cName = c.column(QLatin1StringView("sfilename"));
        while (c.next()) {
            const QString raw = forwardSlashes(c.text(cName)).trimmed();
            if (raw.isEmpty() || QDir::isRelativePath(raw)) continue;
            const QString stored = HomePath::storedHere(raw);
            if (QDir::isRelativePath(stored)) changes.append({c.integer(cId), stored});
        }
    }
    if (changes.isEmpty()) return 0;
    Transaction t(Db());
    SqlQuery q(&Db());
    for (const auto& [id, stored] : std::as_const(changes))
        if (!RunSql(q, QStringLiteral("update databaklist set sfilename=? where id=?"), {stored, id})) return 0;
    return t.commit() ? int(changes.size()) : 0;
}

int Backup::removeStaleParts(const QString& dir, const QString& accountFileName, int olderThanSeconds)
{
    // Only the unfinished copies of this program's own naming of this
    // account go, with the journal the engine keeps beside each.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-olderThanSeconds);
    int removed = 0;
    const QDir folder(dir);
    const auto parts = folder.entryInfoList({QStringLiteral("*.part"), QStringLiteral("*.part-journal")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : parts) {
        if (fi.isSymLink() || fi.lastModified() > before) continue;
        const QString name = FileNameOf(copyOfPart(fi.fileName()));
        const bool ours = isCopyOf(name, accountFileName) || name == accountFileName;
        if (ours && QFile::remove(fi.absoluteFilePath())) ++removed;
    }
    return removed;
}

namespace {

// The folders where copies of the account at accountPath may lie, each once,
// and only this data folder's: the data folder and the backup folders in it
// with every folder below them (walked), the account's own folder and those
// of the automatic backups its list names inside the data folder (only the
// folder itself). A folder that leaves the data folder (by a link, or a
// backup folder elsewhere) may hold another data folder's copies, which a
// copied data folder's list still names: it is never looked into.
struct CopyFolders {
    QStringList walked, flat;
};
CopyFolders copyFolders(const QString& accountPath)
{
    CopyFolders out;
    QSet<QString> seen;
    auto add = [&seen](QStringList& list, const QString& dir, bool ownFolder) {
        const QString c = canonicalFolder(dir);
        if (c.isEmpty() || seen.contains(c) || !QFileInfo(c).isDir()) return;
        if (!ownFolder && !HomePath::isInside(c)) return;
        seen.insert(c);
        list << c;
    };
    for (const QString& root : {AppDir(), Backup::resolveBackupDir(), Backup::defaultBackupDir()})
        add(out.walked, root, false);
    add(out.flat, FolderOf(accountPath), true);
    for (const QString& listed : listedCopies(accountPath)) add(out.flat, QFileInfo(listed).absolutePath(), false);
    return out;
}

// Whether the database at path opens with the open account's key or the
// installation's.
bool opensAsDatabase(const QString& path)
{
    if (!QFileInfo(path).isFile()) return false;
    QList<QByteArray> keys;
    if (DataModule* d = dataModule(); d && d->isConnected()) keys << d->dbConnection.key();
    if (!keys.contains(DbPassword())) keys << DbPassword();
    for (const QByteArray& key : std::as_const(keys)) {
        Database db;
        if (db.open(path, key, Database::Mode::ReadOnly) && db.hasTable(QStringLiteral("usermsg"))) return true;
    }
    return false;
}

// Removes the unfinished copies (".part", and the "-journal" beside one)
// that a killed or failed write left in the folders of copies, whatever the
// copy's name, the parts of a part included ("x.dat.part.part-journal", left
// by a change of a copy that the disk could not take): a part is ours when
// the copy it was to replace is a database of ours, or it is one itself. A
// file of the user's that merely ends so is left alone.
int removeLeftoverPartsOfCopies(const QString& accountPath)
{
    const CopyFolders folders = copyFolders(accountPath);
    const QStringList filters = {QStringLiteral("*.part"), QStringLiteral("*.part-journal")};
    QStringList found;
    for (const QString& root : folders.walked) {
        QDirIterator all(root, filters, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
        while (all.hasNext()) found << all.next();
    }
    for (const QString& dir : folders.flat)
        for (const QFileInfo& fi : QDir(dir).entryInfoList(filters, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
            found << fi.absoluteFilePath();
    // Whether a file is a database of ours, asked once per file.
    QHash<QString, bool> ours;
    const auto isOurs = [&ours](const QString& path) {
        const auto it = ours.constFind(path);
        if (it != ours.constEnd()) return *it;
        const bool db = opensAsDatabase(path);
        ours.insert(path, db);
        return db;
    };
    int removed = 0;
    QSet<QString> done;
    for (const QString& path : std::as_const(found)) {
        if (done.contains(path)) continue;
        done.insert(path);
        // The copy, then each unfinished file written to replace it.
        bool leftover = false;
        for (QString step = copyOfPart(path); !leftover; step = partName(step)) {
            if (step.size() > path.size()) break;
            leftover = isOurs(step);
        }
        if (!leftover) continue;
        if (QFile::remove(path)) ++removed;
        else qWarning() << "account open: an unfinished copy cannot be removed";
    }
    return removed;
}

} // namespace

int Backup::removeLeftoverParts(const QString& accountPath)
{
    const QString file = FileNameOf(accountPath);
    if (file.isEmpty()) return 0;
    QSet<QString> folders;
    int removed = 0;
    for (const QString& dir : {resolveBackupDir(), defaultBackupDir(), AppDir(), FolderOf(accountPath)}) {
        const QString c = canonicalFolder(dir);
        if (c.isEmpty() || folders.contains(c)) continue;
        if (dir != FolderOf(accountPath) && !HomePath::isInside(c)) continue;
        folders.insert(c);
        removed += removeStaleParts(dir, file, 0);
    }
    return removed + removeLeftoverPartsOfCopies(accountPath);
}

namespace {
// "MMddHHmmss" with an optional "-n", then "_" and an optional kind, or
// "yyyyMMdd" directly followed by the account's name.
const QRegularExpression& copyNamePrefix()
{
    static const QRegularExpression re(
        QStringLiteral("^(?:\\d{10}(?:-\\d+)?_(?:restore_|password_|replaced_)?|\\d{8})"));
    return re;
}
} // namespace

bool Backup::isCopyOf(const QString& fileName, const QString& accountFileName)
{
    if (accountFileName.isEmpty() || !fileName.endsWith(accountFileName) || fileName.size() == accountFileName.size())
        return false;
    const QString prefix = fileName.left(fileName.size() - accountFileName.size());
    const QRegularExpressionMatch m = copyNamePrefix().match(prefix);
    return m.hasMatch() && m.capturedLength() == prefix.size();
}

QString Backup::accountOfCopy(const QString& fileName)
{
    const QRegularExpressionMatch m = copyNamePrefix().match(fileName);
    if (!m.hasMatch() || m.capturedLength() >= fileName.size()) return QString();
    const QString rest = fileName.mid(m.capturedLength());
    return isCopyOf(fileName, rest) ? rest : QString();
}

QString Backup::markOfCopy(const QString& path, const QByteArray& key)
{
    if (!QFileInfo(path).isFile()) return {};
    Database db;
    if (!db.open(path, key.isEmpty() ? DbPassword() : key, Database::Mode::ReadOnly)) return {};
    return AccountMarkOf(db);
}

QString Backup::openAccountMark() { return liveFile().isEmpty() ? QString() : AccountMarkOf(Db()); }

QStringList Backup::copiesOf(const QString& accountPath)
{
    const QString file = FileNameOf(accountPath);
    QStringList out;
    if (file.isEmpty()) return out;
    QSet<QString> seen;
    auto take = [&](const QFileInfo& fi) {
        if (!fi.isFile() || fi.isSymLink() || !isCopyOf(fi.fileName(), file)) return;
        const QString path = fi.absoluteFilePath();
        if (seen.contains(path) || AccountService::samePath(path, accountPath)) return;
        seen.insert(path);
        out << path;
    };
    for (const QString& dir : {resolveBackupDir(), defaultBackupDir(), AppDir(), FolderOf(accountPath)}) {
        if (dir != FolderOf(accountPath) && !HomePath::isInside(dir)) continue;
        const auto files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& fi : files) take(fi);
    }
    // Automatic backups made while BakPath named another folder of this one.
    for (const QString& listed : listedCopies(accountPath))
        if (HomePath::isInside(listed)) take(QFileInfo(listed));
    return out;
}

namespace {

// Whether a file is worth opening as a possible copy of an account: a
// regular file whose size is a whole number of the account's pages, whose
// first bytes are not a plain (unkeyed) database's, and that is no
// unfinished copy or journal. Only its size and first bytes are read, so a
// large file of anything else is never opened as a database.
bool mayBeAccountCopy(const QFileInfo& fi, qint64 pageSize)
{
    const QString name = fi.fileName();
    if (name.endsWith(QLatin1String(".part")) || name.endsWith(QLatin1String("-journal"))) return false;
    const qint64 size = fi.size();
    if (size < 2 * pageSize || size % pageSize != 0) return false;
    QFile f(fi.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly)) return false;
    // A keyed file starts with its random salt; a plain database with this
    // text, and an account is never plain.
    return f.read(16) != QByteArrayView("SQLite format 3\0", 16);
}

// The page size of the open account (that of its copies), else the engine's
// own for keyed files.
qint64 accountPageSize()
{
    const qint64 size = liveFile().isEmpty() ? 0 : Db().scalar(QStringLiteral("pragma page_size")).toLongLong();
    return size >= 512 ? size : 1024;
}

// The files that may be copies of the account, whatever their names: every
// such file under the data folder and the backup folder (at any depth),
// beside the account, and the automatic backups its list names.
QStringList possibleCopies(const QString& accountPath)
{
    const qint64 pageSize = accountPageSize();
    QStringList out;
    QSet<QString> seen;
    auto take = [&](const QFileInfo& fi) {
        if (!fi.isFile() || fi.isSymLink()) return;
        const QString path = fi.absoluteFilePath();
        if (seen.contains(path) || AccountService::samePath(path, accountPath)) return;
        seen.insert(path);
        if (mayBeAccountCopy(fi, pageSize)) out << path;
    };
    const CopyFolders folders = copyFolders(accountPath);
    for (const QString& root : folders.walked) {
        QDirIterator all(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (all.hasNext()) take(QFileInfo(all.next()));
    }
    const auto beside = QDir(FolderOf(accountPath)).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& fi : beside) take(fi);
    for (const QString& listed : listedCopies(accountPath))
        if (HomePath::isInside(listed)) take(QFileInfo(listed));
    return out;
}

// The account's identity mark, read from the open account or the file.
QString markOfAccount(const QString& accountPath, const QByteArray& key)
{
    if (!liveFile().isEmpty() && AccountService::samePath(liveFile(), accountPath)) return AccountMarkOf(Db());
    Database account;
    return account.open(accountPath, key, Database::Mode::ReadOnly) ? AccountMarkOf(account) : QString();
}

// Whether the database open in probe is a copy of the account whose mark
// and file name are given: by the mark it carries, or, for a copy older
// than marks, by this program's naming.
bool isCopyOfAccount(Database& probe, const QString& copyPath, const QString& mark, const QString& accountFile)
{
    const QString copyMark = AccountMarkOf(probe);
    return copyMark.isEmpty() ? Backup::isCopyOf(FileNameOf(copyPath), accountFile) : !mark.isEmpty() && copyMark == mark;
}

// Opens a copy of the open account read-only with the key it has now, else
// the installation's key; the key that opened it.
std::optional<QByteArray> openCopy(Database& db, const QString& path, Database::Mode mode)
{
    QList<QByteArray> keys;
    DataModule* d = dataModule();
    if (d && d->isConnected()) keys << d->dbConnection.key();
    if (!keys.contains(DbPassword())) keys << DbPassword();
    for (const QByteArray& key : std::as_const(keys))
        if (db.open(path, key, mode)) return key;
    return std::nullopt;
}

} // namespace

QStringList Backup::protectCopies(const QString& accountPath, const QByteArray& newKey,
                                  const std::function<void()>& tick, const QStringList& except)
{
    QStringList failed;
    const std::function<bool()> keepGoing = tick ? std::function<bool()>([&tick] {
        tick();
        return true;
    })
                                                 : std::function<bool()>();
    // The account's identity, which every copy of it carries.
    const QString mark = markOfAccount(accountPath, newKey);
    const QString accountFile = FileNameOf(accountPath);
    for (const QString& copy : possibleCopies(accountPath)) {
        if (tick) tick();
        if (except.contains(copy)) continue;
        {
            // Only what opens with the installation's key needs it; and of
            // that only the account's own copies: by the identity they carry,
            // or, for a copy older than identities, by this program's naming.
            Database probe;
            if (!probe.open(copy, DbPassword(), Database::Mode::ReadOnly)) continue;
            if (!isCopyOfAccount(probe, copy, mark, accountFile)) continue;
        }
        // The copy keeps the moment it was made: lists show it by that.
        const QDateTime made = QFileInfo(copy).lastModified();
        QString why;
        if (!copyDatabase(copy, DbPassword(), copy, newKey, &why, keepGoing)) {
            qWarning().noquote() << "a copy of the account could not be re-keyed:" << why;
            failed << copy;
            continue;
        }
        QFile file(copy);
        if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(made, QFileDevice::FileModificationTime))
            qWarning() << "a re-keyed copy keeps the time of its re-keying";
    }
    return failed;
}

QStringList Backup::copiesNeeding(const CopyChange& change, const std::function<bool()>& keepGoing)
{
    const QString live = liveFile();
    QStringList out;
    if (live.isEmpty()) return out;
    const QString mark = AccountMarkOf(Db());
    const QString accountFile = FileNameOf(live);
    for (const QString& copy : possibleCopies(live)) {
        if (keepGoing && !keepGoing()) break;
        Database probe;
        if (!openCopy(probe, copy, Database::Mode::ReadOnly)) continue;
        if (isCopyOfAccount(probe, copy, mark, accountFile) && change.needed(probe)) out << copy;
    }
    return out;
}

bool Backup::changeCopy(const QString& copy, const CopyChange& change, QString* error,
                        const std::function<bool()>& keepGoing)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    std::optional<QByteArray> key;
    {
        Database probe;
        key = openCopy(probe, copy, Database::Mode::ReadOnly);
    }
    if (!key) return fail(QStringLiteral("the copy does not open"));
    // The copy is written anew beside itself, changed and proved, and only
    // then put in its place: a failure or a stop leaves it as it was.
    const QString fresh = partName(copy);
    const UnfinishedFiles::Claim claim(fresh);
    const QDateTime made = QFileInfo(copy).lastModified();
    QString why;
    // What a failed write leaves beside the copy goes with it: the new file,
    // the file written to replace it, and the engine's journal of each.
    const auto removeFresh = [&fresh] {
        for (const QString& f : {fresh, partName(fresh)})
            for (const QString& g : {f, f + QStringLiteral("-journal")}) QFile::remove(g);
    };
    if (!copyDatabase(copy, *key, fresh, *key, &why, keepGoing)) {
        removeFresh();
        return fail(why);
    }
    bool ok = false;
    QStringList tables;
    {
        Database db;
        if (db.open(fresh, *key)) {
            tables = db.tables();
            {
                Transaction t(db);
                ok = t.isActive() && change.apply(db) && t.commit();
            }
            why = ok ? QString() : QStringLiteral("the copy could not be changed: ") + db.lastError();
            // Proved: what the change seals is sealed in the new file.
            if (ok && change.needed(db)) {
                ok = false;
                why = QStringLiteral("the changed copy still needs the change");
            }
        } else {
            why = db.lastError();
        }
    }
    ok = ok && Backup::verifyCopy(fresh, *key, tables, &why, keepGoing);
    if (ok) {
        QFile file(fresh);
        if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(made, QFileDevice::FileModificationTime))
            qWarning() << "a changed copy keeps the time of its change";
    }
    if (!ok || !replaceFile(fresh, copy)) {
        removeFresh();
        return fail(ok ? QStringLiteral("the changed copy cannot be put in place") : why);
    }
    return true;
}

void InstallAutoBackup(DataModule& data)
{
    data.onAutoBackup = [] { Backup::autoBackupTick(); };
}

// ---- Restore ----------------------------------------------------------------

QStringList Backup::requiredAccountTables()
{
    static QStringList required;
    if (!required.isEmpty()) return required;
    // The template's own tables, read from the built-in template itself.
    QTemporaryDir dir(TempDir() + QStringLiteral("tpl-XXXXXX"));
    const QString copy = dir.path() + QStringLiteral("/template.lmz");
    if (!dir.isValid() || !QFile::copy(QStringLiteral(":/db/template.lmz"), copy)) return {};
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Database db;
    if (!db.open(copy, DbPassword(), Database::Mode::ReadOnly)) return {};
    const QStringList upgraded = UpgradeCreatedTables();
    QStringList out;
    for (const QString& t : db.tables())
        if (!upgraded.contains(t, Qt::CaseInsensitive) && !t.startsWith(QLatin1String("sqlite_"))) out << t.toLower();
    db.close();
    required = out;
    return required;
}

bool Backup::passesQuickCheck(Database& db)
{
    return db.scalar(QStringLiteral("pragma quick_check")).toString() == QLatin1String("ok");
}

namespace {
QMutex g_backgroundChecksLock;
QList<QPointer<QThread>> g_backgroundChecks;
} // namespace

void Backup::quickCheckInBackground(const QString& path, const QByteArray& key, QObject* context,
                                    std::function<void(bool passed)> done)
{
    auto passed = std::make_shared<std::atomic<bool>>(false);
    QThread* worker = QThread::create([path, key, passed] {
        Database db;
        passed->store(db.open(path, key, Database::Mode::ReadOnly) && passesQuickCheck(db));
    });
    worker->setObjectName(QStringLiteral("quick check"));
    // finished is queued to context's thread; the connection goes with context.
    QObject::connect(worker, &QThread::finished, context, [passed, done = std::move(done)] { done(passed->load()); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    {
        QMutexLocker lock(&g_backgroundChecksLock);
        g_backgroundChecks.removeAll(nullptr);
        g_backgroundChecks.append(worker);
    }
    worker->start(QThread::LowPriority);
}

void Backup::waitForBackgroundChecks()
{
    QList<QPointer<QThread>> running;
    {
        QMutexLocker lock(&g_backgroundChecksLock);
        running = g_backgroundChecks;
    }
    for (const QPointer<QThread>& t : running)
        if (t) t->wait();
}

bool Backup::passesQuickCheckBeside(const QString& path, const QByteArray& key, const std::function<bool()>& keepGoing,
                                    bool* stopped)
{
    auto passed = std::make_shared<std::atomic<bool>>(false);
    const bool ended = RunBesideUnlessStopped(
        [path, key, passed](const std::atomic<bool>& stop) {
            Database db;
            if (!db.open(path, key, Database::Mode::ReadOnly)) return;
            const SqlProgress watch(db.handle(), [&stop] { return !stop.load(); });
            passed->store(passesQuickCheck(db) && !watch.stopped());
        },
        keepGoing);
    if (stopped) *stopped = !ended;
    return ended && passed->load();
}

namespace {

// Whether the database at path opens with key, passes the quick check and
// holds every table of required. Touches only a connection of its own.
bool provesAccountCopy(const QString& path, const QByteArray& key, const QStringList& required,
                    const std::function<bool()>& keepGoing, bool check = true)
{
    Database db;
    if (!db.open(path, key, Database::Mode::ReadOnly)) return false;
    // A damaged file, or one that lacks tables every account has, would
    // replace a whole account with less.
    if (check) {
        std::optional<SqlProgress> watch;
        if (keepGoing) watch.emplace(db.handle(), keepGoing);
        if (!Backup::passesQuickCheck(db) || (watch && watch->stopped())) return false;
    }
    if (required.isEmpty()) return false;
    QSet<QString> have;
    for (const QString& t : db.tables()) have.insert(t.toLower());
    for (const QString& t : required)
        if (!have.contains(t)) return false;
    return true;
}

} // namespace

bool Backup::opensAsAccount(const QString& path, const QByteArray& key)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) return false;
    return provesAccountCopy(path, key.isEmpty() ? DbPassword() : key, requiredAccountTables(), {}, false);
}

bool Backup::testOpenBackup(const QString& path, const QByteArray& key, const std::function<bool()>& keepGoing)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) return false;
    const QByteArray usedKey = key.isEmpty() ? DbPassword() : key;
    const QStringList required = requiredAccountTables();
    if (!keepGoing) return provesAccountCopy(path, usedKey, required, {});
    // The engine's check of a large file is one long step: it runs beside
    // the windows, which keep painting, and a stop is answered at once.
    auto passed = std::make_shared<std::atomic<bool>>(false);
    const bool ended = RunBesideUnlessStopped(
        [path, usedKey, required, passed](const std::atomic<bool>& stop) {
            passed->store(provesAccountCopy(path, usedKey, required, [&stop] { return !stop.load(); }));
        },
        keepGoing);
    return ended && passed->load();
}

QString Backup::lastRestoreKeptCopy() { return g_lastRestoreKept; }

Backup::RestoreResult Backup::restoreFrom(const QString& path, AccountUi& ui, const QString& password,
                                          const RestoreProgress& progress)
{
    const QString live = liveFile();
    if (live.isEmpty()) return RestoreResult::NoAccount;
    if (AccountService::samePath(path, live) || AccountService::samePath(path, Account().currentDbFile))
        return RestoreResult::SameFile;
    // Until the current account has been kept nothing has changed: the
    // restore may stop there.
    bool stopped = false;
    const std::function<bool()> keepGoing = progress ? std::function<bool()>([&] {
        stopped = !progress(true);
        return !stopped;
    })
                                                     : std::function<bool()>();
    if (!testOpenBackup(path, AccountKey::forPassword(password), keepGoing))
        return stopped ? RestoreResult::Cancelled : RestoreResult::NotAnAccount;

    // Unsaved work goes into the current account before it is kept; a save
    // that fails stops the restore unless the user throws that text away.
    if (!WorkSettler::settle(ui.messageParent(), WorkSettler::Mode::SaveUnasked))
        return RestoreResult::Cancelled;
    // The current account is kept first, so a restore can always be undone.
    const QString kept = resolveBackupDir() + Clock::now().toString(QStringLiteral("MMddHHmmss")) +
                         QStringLiteral("_restore_") + FileNameOf(live);
    QString why;
    if (!copyOpenAccount(kept, &why, keepGoing)) {
        if (stopped) return RestoreResult::Cancelled;
        qWarning().noquote() << "restore: the current account could not be kept:" << why;
        return RestoreResult::KeepCopyFailed;
    }
    g_lastRestoreKept = kept;
    // From here on the restore runs to its end.
    const std::function<void()> tick = progress ? std::function<void()>([&progress] { progress(false); })
                                                : std::function<void()>();
    if (tick) tick();

    const AccountState before = Account();
    const QByteArray liveKey = dataModule()->dbConnection.key();
    // Windows holding rows of the account save or drop them before it goes.
    ChangeNotices::announceAccountClosing();
    disconnect();

    auto putInPlace = [&](const QString& source) {
        QString why;
        if (!SafeWrite::copyFile(source, live, &why, tick)) {
            qWarning().noquote() << "restore:" << why;
            return false;
        }
        QFile::remove(live + QStringLiteral("-journal"));
        return true;
    };
    auto backToOriginal = [&](bool fileChanged) {
        if (fileChanged && !putInPlace(kept)) qWarning() << "restore: the kept copy could not be put back";
        Account() = before;
        if (!reconnect(live, liveKey)) {
            Account().accountOpen = false;
            qWarning() << "restore: the original account does not open again";
            return;
        }
        ChangeNotices::announceAccountOpened();
    };

    if (!putInPlace(path)) {
        backToOriginal(false);
        return RestoreResult::CopyFailed;
    }
    if (!AccountService::openAccount(live, false, ui, password)) {
        backToOriginal(true);
        return RestoreResult::OpenFailed;
    }
    resetAutoBackupTime();
    return RestoreResult::Restored;
}

// ---- Compaction -------------------------------------------------------------

bool Backup::compact(const AccountRebuild::Progress& progress, AccountRebuild::Result* result)
{
    DataModule* d = dataModule();
    if (!d || !d->isConnected()) {
        if (result) *result = AccountRebuild::Result::Failed;
        return false;
    }
    AccountRebuild::Request request;
    request.newKey = d->dbConnection.key();
    const AccountRebuild::Result r = AccountRebuild::run(request, progress);
    if (result) *result = r;
    return r == AccountRebuild::Result::Done;
}
