#include "core/AccountService.h"

#include "core/AccountKey.h"
#include "core/AccountPlace.h"
#include "core/AccountState.h"
#include "core/AccountUpgrade.h"
#include "core/Backup.h"
#include "core/ChangeNotices.h"
#include "core/EditorRegistry.h"
#include "core/HomePath.h"
#include "core/WorkSettler.h"
#include "core/InstallSettings.h"
#include "core/LongWork.h"
#include "core/PasswordDigest.h"
#include "core/PendingFollow.h"
#include "core/RememberedPassword.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/SafeWrite.h"
#include "platform/UnfinishedFiles.h"
#include "platform/VclColor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QDebug>

namespace {

QString g_userinfoColumns;

struct UsermsgRow {
    bool found = false;
    QString field1, field2, password;
    bool hasOpendocform = false, opendocform = false;
    bool hasDocdefpsd = false;
    QString docdefpsd;
};

// Only a bare file name may come from the database as an icon name.
bool isBareFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QString fileNameOf(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool AccountUi::askPassword(const QString&, QString&) { return false; }

QString AccountService::accountFolder() { return AppDir() + QStringLiteral("data/"); }

QStringList AccountService::listAccountFiles()
{
    QDir dir(accountFolder());
    QStringList out;
    const auto files = dir.entryInfoList({QStringLiteral("*.lmz")}, QDir::Files, QDir::Name);
    for (const QFileInfo& fi : files)
        if (fi.suffix().compare(QLatin1String("lmz"), Qt::CaseInsensitive) == 0) out << fi.completeBaseName();
    return out;
}

QString AccountService::pathForName(const QString& name) { return accountFolder() + name + QStringLiteral(".lmz"); }

bool AccountService::samePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty()) return false;
    QString ca = QFileInfo(a).canonicalFilePath();
    QString cb = QFileInfo(b).canonicalFilePath();
    if (ca.isEmpty()) ca = QFileInfo(a).absoluteFilePath();
    if (cb.isEmpty()) cb = QFileInfo(b).absoluteFilePath();
    return ca == cb;
}

void AccountService::setAccountFolders(const QString& path)
{
    AccountState& acc = Account();
    const QString file = fileNameOf(path);
    const QString n = file.left(file.size() - 4);
    acc.attachDir = AppDir() + QStringLiteral("data/墨舟附件文件夹/");
    acc.attachDirCaption = n + QStringLiteral("的附件");
    acc.photoDir = AppDir() + QStringLiteral("data/墨舟附件文件夹/");
    if (file.size() > 4) {
        acc.attachDir = AppDir() + QStringLiteral("data/") + n + QStringLiteral("的附件/");
        acc.photoDir = AppDir() + QStringLiteral("data/") + n + QStringLiteral("的照片/");
    }
    SafeWrite::makeFolder(acc.attachDir);
    SafeWrite::makeFolder(acc.photoDir);
}

void AccountService::removeEmptyAccountFolders(const QString& path)
{
    const QString file = fileNameOf(path);
    if (file.size() <= 4) return;
    const QString n = file.left(file.size() - 4);
    for (const QString& suffix : {QStringLiteral("的照片"), QStringLiteral("的附件")}) {
        const QString folder = AppDir() + QStringLiteral("data/") + n + suffix;
        const QFileInfo fi(folder);
        if (fi.isDir() && !fi.isSymLink()) QDir().rmdir(folder); // only an empty folder goes
    }
}

bool AccountService::connectAndUpgrade(const QString& path, AccountUi& ui, Database* opened)
{
    DataModule* data = DataModule::instance();
    if (!data) return false;
    if (!QFileInfo::exists(path)) {
        ui.closeMainWindow();
        return false;
    }
    // The new connection is proved before the current one is given up.
    Database fresh;
    if (opened && opened->isOpen() && samePath(opened->path(), path)) fresh.swap(*opened);
    else if (!fresh.open(path, DbPassword())) {
        MsgBox::info(ui.messageParent(), QStringLiteral("无法与数据库建立连接，请检查数据库是否已经存在。"));
        return false;
    }
    // Windows holding rows of the account that goes save or drop them now.
    if (data->isConnected()) ChangeNotices::announceAccountClosing();
    data->dbConnection.swap(fresh);
    fresh.close();
    Q_EMIT data->connectionChanged();
    ui.accountConnected();
    setAccountFolders(path);
    UpgradeAccount(data->dbConnection, Account().storedDataVersion);
    return true;
}

bool AccountService::checkStoredPassword(const QString& input, const QString& stored)
{
    if (IsNoPassword(stored)) return true;
    if (IsPasswordDigest(stored)) return VerifyPassword(input, stored);
    // A file of an older version keeps the enciphered text.
    try {
        return EncryptHex(input, DesKey()) == stored.trimmed();
    } catch (const std::exception&) {
        return false;
    }
}

namespace {
// Asks for the password of a keyed account file, at most three times, and
// opens it in temp with what was typed. False on Cancel or after the third
// wrong password.
bool askForAccountKey(const QString& path, AccountUi& ui, Database& temp, QString& password)
{
    const QString caption = QStringLiteral("选择账户:") + fileNameOf(path);
    for (int attempt = 1;; ++attempt) {
        QString entry;
        if (!ui.askPassword(caption, entry)) return false;
        if (!entry.isEmpty() && temp.open(path, AccountKey::forPassword(entry))) {
            password = entry;
            return true;
        }
        MsgBox::warn(ui.messageParent(), QStringLiteral("密码错误,登陆失败！"));
        if (attempt >= 3) return false;
    }
}
} // namespace

namespace {
// A file opened at start whose quick check failed afterwards: the account is
// closed again, as if it had been refused.
void dropDamagedAccount(const QString& path, AccountUi& ui)
{
    DataModule* data = DataModule::instance();
    AccountState& acc = Account();
    if (!data || !acc.accountOpen || !AccountService::samePath(acc.currentDbFile, path)) return;
    qWarning() << "account file fails its quick check";
    // Unsaved work goes the way every other way out goes: saved, or kept in
    // its window while the user has not given it up (the account then stays
    // open until the next way out).
    if (!WorkSettler::settle(ui.messageParent(), WorkSettler::Mode::SaveUnasked)) {
        MsgBox::warn(ui.messageParent(), QStringLiteral("账户文件未通过检查（数据格式错误），但窗口中还有未能保存的内容，"
                                                        "账户暂不关闭：请复制需要的内容后再切换或关闭账户。"));
        return;
    }
    ChangeNotices::announceAccountClosing();
    ui.freeModuleViews();
    data->alarmTimer.stop();
    data->dbConnection.close();
    acc.accountOpen = false;
    acc.currentDbFile.clear();
    ui.setStartCaption();
    // The window's commands follow the connection, which is gone now.
    ui.accountConnected();
    MsgBox::warn(ui.messageParent(), QStringLiteral("登陆失败,数据格式错误！"));
}
} // namespace

bool AccountService::openAccount(const QString& path, bool silent, AccountUi& ui, const QString& knownPassword)
{
    return openChecked(path, silent, ui, knownPassword, false);
}

bool AccountService::openAccountAtStart(const QString& path, AccountUi& ui)
{
    return openChecked(path, false, ui, QString(), true);
}

bool AccountService::openChecked(const QString& path, bool silent, AccountUi& ui, const QString& knownPassword,
                                 bool checkBesideFirstPaint)
{
    checkBesideFirstPaint = checkBesideFirstPaint && ui.messageParent();
    ui.setStartCaption();
    QWidget* parent = ui.messageParent();
    if (!QFileInfo::exists(path)) {
        if (!silent) ui.showMainWindow();
        MsgBox::warn(parent, QStringLiteral("登陆失败,打开不存在的文件！"));
        return false;
    }
    // An account outside the data folder (by "..", a link, or a path into
    // another data folder that a copied config.ini names) opens only once
    // the user has seen where it lies.
    if (!AccountPlace::mayOpen(parent, path, silent)) return false;
    // One program per account file: another one that holds it is named.
    // Held from here, the lock goes to the data module's connection on the
    // file (DataModule), or goes when the opening fails.
    bool free = true;
    const std::shared_ptr<FileLock> lock = AccountPlace::lock(parent, path, silent, &free);
    if (!free) return false;
    // Windows holding unsaved work of the open account store it first; a
    // save that fails keeps the account (and the text) unless the user
    // throws that text away.
    if (DataModule* d = DataModule::instance();
        d && d->isConnected() && !WorkSettler::settle(parent, WorkSettler::Mode::SaveUnasked))
        return false;
    UsermsgRow row;
    Database temp;
    // The password that keys the file, when DbPassword() does not.
    QString keyPassword;
    bool collectorFreed = false;
    if (!temp.open(path, DbPassword())) {
        if (!AccountKey::mayBeKeyed(path)) {
            MsgBox::warn(parent, QStringLiteral("登陆失败,数据格式错误！"));
            return false;
        }
        if (silent) {
            // Only a password kept in the keyring opens it without asking.
            QString kept;
            if (!RememberedPassword::recall(path, kept) || !temp.open(path, AccountKey::forPassword(kept)))
                return false;
            keyPassword = kept;
        } else if (!knownPassword.isEmpty() && temp.open(path, AccountKey::forPassword(knownPassword))) {
            keyPassword = knownPassword;
        } else {
            ui.freeCollector();
            collectorFreed = true;
            if (!askForAccountKey(path, ui, temp, keyPassword)) return false;
        }
    }
    // A damaged file is refused before anything of it is trusted; the file
    // itself is left as it is. At start the check of a file that opening
    // does not write to (one of this version) runs beside the first paint
    // (below).
    if (checkBesideFirstPaint) {
        SqlQuery q(&temp);
        checkBesideFirstPaint = RunSql(q, QStringLiteral("select field1 from usermsg")) && !q.eof() &&
                                AccountIsUpToDate(temp, q.str(QStringLiteral("field1")));
    }
    if (!checkBesideFirstPaint) {
        // The engine reads the whole file: beside the window, which keeps
        // painting, under its progress with 取消 (shown from the start for a
        // large file). Stopped, the open ends and nothing changed.
        LongWork work(parent, QStringLiteral("正在检查账户文件..."), 0, true);
        work.showNowIfLongFile(QFileInfo(path).size());
        bool stopped = false;
        const bool passed = Backup::passesQuickCheckBeside(path, temp.key(), [&work] { return work.step(0); }, &stopped);
        work.finish();
        if (stopped) return false;
        if (!passed) {
            qWarning() << "account file fails its quick check";
            MsgBox::warn(parent, QStringLiteral("登陆失败,数据格式错误！"));
            return false;
        }
    }
    {
        SqlQuery q(&temp);
        if (!RunSql(q, QStringLiteral("select * from usermsg"))) {
            MsgBox::warn(parent, QStringLiteral("登陆失败,数据格式错误！"));
            return false;
        }
        if (!q.eof()) {
            row.found = true;
            row.field1 = q.str(QStringLiteral("field1"));
            row.field2 = q.str(QStringLiteral("field2")).trimmed();
            row.password = q.str(QStringLiteral("password"));
            row.hasOpendocform = q.fieldIndex(QStringLiteral("opendocform")) >= 0;
            row.opendocform = q.toBool(QStringLiteral("opendocform"));
            row.hasDocdefpsd = q.fieldIndex(QStringLiteral("docdefpsd")) >= 0;
            row.docdefpsd = q.str(QStringLiteral("docdefpsd")).trimmed();
        }
    }
    // A file that a newer version of the program wrote may hold tables and
    // columns this one does not know: it is refused and left as it is.
    if (IsNewerDataVersion(row.field1)) {
        qWarning().noquote() << "account of a newer data version refused:" << row.field1.trimmed();
        MsgBox::warn(parent, QStringLiteral("登陆失败,该账户由更高版本的墨舟写入,本程序不能打开它。\n"
                                            "请升级墨舟后再打开该账户。"));
        return false;
    }
    const bool keyed = !keyPassword.isEmpty();
    const bool hasPassword = keyed || (row.found && !IsNoPassword(row.password));
    bool lockWindow = false;
    if (silent && hasPassword) {
        if (!keyed) {
            IniFile ini(ConfigIniPath());
            if (ini.readBool(QStringLiteral("SYS"), QStringLiteral("SysPsdOff"), false)) return false;
        }
        lockWindow = true;
    }
    if (!collectorFreed) ui.freeCollector();
    // A file still keyed with DbPassword() checks the typed password against
    // the stored one; a keyed file was proved by its key already.
    QString entered = keyPassword;
    if (!silent && hasPassword && !keyed) {
        const QString caption = QStringLiteral("选择账户:") + fileNameOf(path);
        int attempt = 0;
        for (;;) {
            QString entry;
            if (!ui.askPassword(caption, entry)) return false;
            if (checkStoredPassword(entry, row.password)) {
                entered = entry;
                break;
            }
            MsgBox::warn(parent, QStringLiteral("密码错误,登陆失败！"));
            if (++attempt >= 3) return false;
        }
    }

    AccountState& acc = Account();
    const AccountState previous = acc;
    acc.storedDataVersion = row.field1;
    acc.safePasswordDigest = row.field2;
    acc.accountPasswordDigest = hasPassword && !IsNoPassword(row.password) ? row.password.trimmed() : QString();
    acc.docNeedsPassword = row.hasOpendocform && row.opendocform;
    acc.docPassword = row.hasDocdefpsd && !row.docdefpsd.isEmpty() ? row.docdefpsd : DefaultDocPassword();
    if (!connectAndUpgrade(path, ui, &temp)) {
        // Nothing of the new account sticks.
        const bool stillOpen = DataModule::instance() && DataModule::instance()->isConnected() &&
                               samePath(DataModule::instance()->dbConnection.path(), previous.currentDbFile);
        acc = previous;
        acc.accountOpen = stillOpen && previous.accountOpen;
        return false;
    }
    acc.accountOpen = true;
    acc.currentDbFile = path;
    acc.windowLocked = lockWindow;
    {
        IniFile ini(ConfigIniPath());
        HomePath::write(ini, QStringLiteral("SYS"), QStringLiteral("dbfile"), path);
    }
    // The stored password becomes a digest of the one that opened the
    // account: an older enciphered text, or (for a keyed file, whose key is
    // what proves the password) a value that does not match its key.
    const bool refreshDigest =
        !entered.isEmpty() && (keyed ? !VerifyPassword(entered, acc.accountPasswordDigest)
                                     : !IsPasswordDigest(acc.accountPasswordDigest));
    if (refreshDigest) {
        const QString digest = MakePasswordDigest(entered);
        if (!digest.isEmpty() && storeAccountPasswordValue(digest)) acc.accountPasswordDigest = digest;
    }
    if (keyed && !silent) RememberedPassword::remember(path, keyPassword);
    if (!silent) {
        ui.showStartupCollector();
        ui.showMainWindow();
    }
    if (DataModule* data = DataModule::instance()) data->alarmTimer.start();
    // The backup list names this data folder's copies relative to it.
    Backup::storeBackupListRelative();
    // What a killed backup, re-key or restore left half-written goes now:
    // every working file this data folder's programs recorded (wherever
    // the user put it), then those of the copies' own naming.
    UnfinishedFiles::removeLeft();
    Backup::removeLeftoverParts(path);
    AccountKey::finishInterruptedChange(path);
    loadCalendarStyles();
    ui.accountOpened();
    ChangeNotices::announceAccountOpened();
    // Copies that a new secret's follow did not reach before the program
    // ended follow now; after a silent opening (the auto-start), once the
    // user has the window.
    if (!silent) {
        PendingFollow::finishAtOpen(parent);
    } else if (DataModule* data = DataModule::instance(); data && !PendingFollow::marked(data->dbConnection).isEmpty()) {
        ui.whenShownOpen([path, parent] {
            if (Account().accountOpen && samePath(Account().currentDbFile, path)) PendingFollow::finishAtOpen(parent);
        });
    }
    if (checkBesideFirstPaint) {
        Backup::quickCheckInBackground(path, DataModule::instance()->dbConnection.key(), ui.messageParent(),
                                       [path, &ui](bool passed) {
                                           if (!passed) dropDamagedAccount(path, ui);
                                       });
    }
    return true;
}

bool AccountService::loadCalendarStyles()
{
    AccountState& acc = Account();
    acc.calendarStyles.clear();
    SqlQuery q(&Db());
    if (!RunSql(q, QStringLiteral("select * from daystyle order by id"))) return false;
    const QString styleDir = AppDir() + QStringLiteral("res/style/");
    const QString defaultIcon = styleDir + QStringLiteral("默认日历.ico");
    for (; !q.eof(); q.next()) {
        CalendarType s;
        s.id = q.toInt(QStringLiteral("id"));
        s.name = DecryptHex(q.str(QStringLiteral("myname")), DesKey());
        s.color = VclColor::decode(q.str(QStringLiteral("mycolor")), QColor(Qt::white));
        s.iconFile = q.str(QStringLiteral("myimg"));
        s.shown = q.toBool(QStringLiteral("selected"));
        s.builtIn = q.toBool(QStringLiteral("systemdef"));
        s.indexnum = q.toInt(QStringLiteral("indexnum"));
        const bool bare = isBareFileName(s.iconFile);
        const QByteArray img = q.blob(QStringLiteral("img"));
        if (bare && img.size() > 10 && !QFileInfo::exists(styleDir + s.iconFile)) {
            SafeWrite::makeFolder(styleDir);
            SafeWrite::wholeFile(styleDir + s.iconFile, img);
        }
        QString iconPath = bare && QFileInfo::exists(styleDir + s.iconFile) ? styleDir + s.iconFile : defaultIcon;
        if (QFileInfo(iconPath).suffix().compare(QLatin1String("ico"), Qt::CaseInsensitive) == 0) {
            QImageReader reader(iconPath);
            QImage image = reader.read();
            if (!image.isNull()) s.icon = QIcon(QPixmap::fromImage(image));
        }
        acc.calendarStyles.append(s);
    }
    return true;
}

QString AccountService::getUserinfoColumns()
{
    if (!g_userinfoColumns.isEmpty()) return g_userinfoColumns;
    QStringList cols;
    for (const QString& c : Db().columns(QStringLiteral("userinfo"))) {
        const QString l = c.toLower();
        if (l != QLatin1String("mypic")) cols << l;
    }
    g_userinfoColumns = cols.join(QLatin1Char(','));
    return g_userinfoColumns;
}

void AccountService::forgetUserinfoColumns() { g_userinfoColumns.clear(); }

bool AccountService::createAccountFile(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    SafeWrite::makeFolderOf(path);
    if (QFileInfo::exists(path)) {
        const QString dir = Backup::resolveBackupDir();
        const QString kept = dir + Clock::now().toString(QStringLiteral("MMddHHmmss")) + QStringLiteral("_replaced_") +
                             fileNameOf(path);
        if (!QFile::rename(path, kept) && !(QFile::copy(path, kept) && QFile::remove(path)))
            return fail(QStringLiteral("无法保留原有账户文件。"));
    }
    QFile tpl(QStringLiteral(":/db/template.lmz"));
    if (!tpl.open(QIODevice::ReadOnly)) return fail(QStringLiteral("找不到账户模板。"));
    QString why;
    if (!SafeWrite::wholeFile(path, tpl.readAll(), &why)) {
        qWarning().noquote() << "account file not written:" << why;
        return fail(QStringLiteral("无法写入账户文件。"));
    }
    // The template carries this version's stamp (usermsg.field1): the copy
    // is not opened here, which would derive its key once more.
    return true;
}

namespace {
bool writeUsermsgColumn(Database& db, const QString& column, const QString& value)
{
    if (!db.isOpen()) return false;
    Transaction t(db);
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select id from usermsg order by id limit 1"))) return false;
    bool ok;
    // Only the two known columns are ever written here.
    const QString sqlUpdate = column == QLatin1String("password")
                                  ? QStringLiteral("update usermsg set password=? where id=?")
                                  : QStringLiteral("update usermsg set field2=? where id=?");
    const QString sqlInsert = column == QLatin1String("password")
                                  ? QStringLiteral("insert into usermsg (password, field1) values (?, ?)")
                                  : QStringLiteral("insert into usermsg (field2, field1) values (?, ?)");
    if (q.eof()) ok = db.exec(sqlInsert, {value, QLatin1String(DataVersion)});
    else ok = db.exec(sqlUpdate, {value, q.value(QStringLiteral("id"))});
    return ok && t.commit();
}
} // namespace

bool AccountService::storeAccountPasswordValue(const QString& value)
{
    return writeUsermsgColumn(Db(), QStringLiteral("password"), value);
}

bool AccountService::storeAccountPasswordValueIn(Database& db, const QString& value)
{
    return writeUsermsgColumn(db, QStringLiteral("password"), value);
}

bool AccountService::setAccountPassword(const QString& password, const AccountRebuild::Progress& progress, QString* why)
{
    if (password.isEmpty() || !AccountKey::change(password, why, progress)) return false;
    RememberedPassword::follow(Account().currentDbFile, password);
    return true;
}

bool AccountService::removeAccountPassword(const AccountRebuild::Progress& progress, QString* why)
{
    if (!AccountKey::change(QString(), why, progress)) return false;
    RememberedPassword::forget(Account().currentDbFile);
    return true;
}

bool AccountService::setSafePassword(const QString& password)
{
    const QString digest = MakePasswordDigest(password);
    if (digest.isEmpty() || !writeUsermsgColumn(Db(), QStringLiteral("field2"), digest)) return false;
    Account().safePasswordDigest = digest;
    return true;
}
