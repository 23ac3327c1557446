/*
 * Carries the program's options as one value object between their storage and the running program.
 * read() fills an object from config.ini, the live Settings() and the open account. save() then
 * takes the edited object through validate(), write() and apply(), stopping at the first that
 * fails, so nothing reaches the running program before it has been stored. apply() also needs the
 * object as it was before the edit, because some effects follow only from a change. The key names
 * in read() and write() form one format and have to be changed together.
 */
#include "core/SysSettings.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/DocPassword.h"
#include "core/HomePath.h"
#include "core/RememberedPassword.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/SafeWrite.h"
#include "platform/VclColor.h"
#include "core/HotKeyTable.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "core/SettingsEvents.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QKeySequence>
#include <optional>

namespace {

const QString SYS = QStringLiteral("SYS");
const QString TASK = QStringLiteral("TASK");
const QString USERSET = QStringLiteral("USERSET");
const QString OTHER = QStringLiteral("other");

// The day runs from 0 to 6, the index of workWeek, so day 3 is stored as WorkWeek3.
QString workWeekKey(int day) { return QStringLiteral("WorkWeek%1").arg(day); }
QString todoOpenKey(int node) { return QStringLiteral("TaskOpenIndex%1").arg(node); }

// The nearest folder of path that exists; empty when none does.
QString existingAncestor(QString path)
{
    // Climbs one folder at a time: for /data/a/b with only /data present, it tries /data/a/b, then
    // /data/a, and returns /data. A file met on the way gives an empty result, since no folder can
    // be made beneath it.
    while (!path.isEmpty()) {
        QFileInfo fi(path);
        if (fi.exists()) return fi.isDir() ? fi.absoluteFilePath() : QString();
        const QString up = fi.absolutePath();
        // The root is its own parent; without this test a root that does not exist would keep the
        // loop going for ever.
        if (up == path || up == fi.absoluteFilePath()) return {};
        path = up;
    }
    return {};
}

} // namespace

// Text that is no whole number counts as 0 and so ends at the lower bound: "abc" gives 10, " 40 "
// gives 40 and "250" gives 100.
int SysSettings::parseSubjectLength(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return qBound(10, ok ? n : 0, 100);
}

// The field may be empty, which stands for the default folder; code that needs a real path asks
// here instead of reading the field.
QString SysSettings::resolvedBackupFolder() const
{
    return Backup::backupFolderFor(backupFolder);
}

// The last argument of each ini read is the value for a missing key. Where that is the field
// itself, the default is the one the class gives the new object.
SysSettings SysSettings::read()
{
    SysSettings s;
    // Some options come from the running program's settings instead of the file: subject length,
    // backup folder, automatic backup, contact dates, holidays and the alarm sound.
    const ProgramSettings& p = Settings();
    IniFile ini(ConfigIniPath());

    s.autoStart = ini.readBool(SYS, QStringLiteral("SysAutStart"), false);
    s.remindAfterPassword = ini.readBool(SYS, QStringLiteral("SysPsdOff"), false);
    s.showCollectorAtStart = ini.readBool(SYS, QStringLiteral("showTopfrm"), true);
    s.showStatusInfo = ini.readBool(SYS, QStringLiteral("ShowStatusInfo"), true);
    s.minimizeToTray = ini.readBool(SYS, QStringLiteral("mintoico"), true);
    s.exitOnClose = ini.readBool(SYS, QStringLiteral("ExitSoft"), true);
    s.allowManyInstances = ini.readBool(SYS, QStringLiteral("startall"), false);
    s.showInfoGrid = ini.readBool(SYS, QStringLiteral("ShowInfoGrid"), true);
    s.startView = ini.readInteger(QStringLiteral("MainWindow"), QStringLiteral("WinViewIndex"), 0);
    s.listBgColor = ini.readString(SYS, QStringLiteral("ListbgColor"), s.listBgColor);
    s.navBarColor = ini.readString(SYS, QStringLiteral("LeftBarColor"), s.navBarColor);
    s.autoStartMinimized = ini.readBool(SYS, QStringLiteral("AutStMin"), true);
    s.subjectLengthText = QString::number(p.subjectLength);

    const QString current = p.backupDir.trimmed();
    // The default folder is turned into an empty text, so that an unchanged default is written
    // back as "no own choice" rather than as a fixed path.
    s.backupFolder = current.isEmpty() || AccountService::samePath(current, Backup::defaultBackupDir()) ? QString() : current;
    s.backupMinutes = ini.readInteger(SYS, QStringLiteral("BakTime"), 30);
    s.backupKeepCount = ini.readInteger(SYS, QStringLiteral("BakCount"), 5);
    s.autoBackup = p.autoBackupOn;

    s.todayPage = ini.readInteger(SYS, QStringLiteral("TABPAGEINDEX"), 1);
    // Kept within 0 to 6 whatever the file holds: a stored 9 becomes 6. write() applies the same
    // bounds.
    s.todayDayCount = qBound(0, ini.readInteger(USERSET, QStringLiteral("daycount"), 0), 6);

    s.inBasketFontName = ini.readString(OTHER, QStringLiteral("Name3"), s.inBasketFontName);
    // The spelling "Szie" belongs to the stored format; correcting it in one place alone would
    // lose the user's font sizes.
    s.inBasketFontSize = ini.readInteger(OTHER, QStringLiteral("Szie3"), s.inBasketFontSize);
    s.docFontName = ini.readString(OTHER, QStringLiteral("Name2"), s.docFontName);
    s.docFontSize = ini.readInteger(OTHER, QStringLiteral("Szie2"), s.docFontSize);
    s.memoFontName = ini.readString(OTHER, QStringLiteral("Name4"), s.memoFontName);
    s.memoFontSize = ini.readInteger(OTHER, QStringLiteral("Szie4"), s.memoFontSize);

    s.showChinaDate = ini.readBool(SYS, QStringLiteral("ShowCh"), true);
    s.showContactDates = p.showContactDates;
    s.showHolidays = p.showHolidays;
    s.scheduleView = ini.readInteger(SYS, QStringLiteral("ViewType"), 2);
    s.scheduleBgColor = ini.readString(TASK, QStringLiteral("bgColor"), s.scheduleBgColor);
    s.scheduleMyBgColor = ini.readString(TASK, QStringLiteral("MybgColor"), s.scheduleMyBgColor);
    s.todoDoneFontColor = ini.readString(TASK, QStringLiteral("TodoEndFontColor"), s.todoDoneFontColor);
    // Without stored values the days 1 to 5 are working days, and 0 and 6 are not.
    for (int d = 0; d < 7; ++d) s.workWeek[d] = ini.readBool(TASK, workWeekKey(d), d >= 1 && d <= 5);
    s.dayStart = ini.readTime(TASK, QStringLiteral("TimeDayStart"), s.dayStart);
    s.dayEnd = ini.readTime(TASK, QStringLiteral("TimeDayEnd"), s.dayEnd);
    s.weekStart = ini.readInteger(TASK, QStringLiteral("WeekStart"), 1);

    s.taskPage = ini.readInteger(SYS, QStringLiteral("ShowModeIndex"), 0);
    s.todoOrder = ini.readInteger(TASK, QStringLiteral("OrderByIndex"), 0);
    s.doneFontColor = ini.readString(TASK, QStringLiteral("EndFontColor"), s.doneFontColor);
    for (int n = 0; n < 6; ++n) s.todoOpenNodes[n] = ini.readBool(SYS, todoOpenKey(n), true);
    s.openSummary = ini.readBool(TASK, QStringLiteral("opentab1"), true);
    s.openNotes = ini.readBool(TASK, QStringLiteral("opentab2"), true);
    s.openAttachments = ini.readBool(TASK, QStringLiteral("opentab3"), true);
    s.openDelegates = ini.readBool(TASK, QStringLiteral("opentab4"), true);
    s.autoCheckSubtasks = ini.readBool(TASK, QStringLiteral("autocheck"), true);
    s.printWithoutStrikeOut = ini.readBool(TASK, QStringLiteral("printStyle"), false);

    s.alarmSound = p.reminderSoundFile;
    s.contactQuery = ini.readString(USERSET, QStringLiteral("qvname"), s.contactQuery);

    // This option belongs to the account, not to config.ini; write() stores it through the
    // database.
    s.docNeedsPassword = Account().docNeedsPassword;

    // The stored texts are matched to the table's entries by position, so both must keep the same
    // order. value() gives an empty text where the list is too short.
    const QStringList keyTexts = HotKeyTable::storedTexts();
    for (int i = 0; i < HotKeyTable::entries().size(); ++i)
        s.hotKeys.append({HotKeyTable::entries()[i].name, keyTexts.value(i)});
    return s;
}

// Returns the message of the first rule broken, or an empty text when all hold. It changes
// nothing, so it can be asked before anything is stored.
QString SysSettings::validate() const
{
    // Equal times are refused too: a day from 08:00 to 08:00 would have no length.
    if (!dayStart.isValid() || !dayEnd.isValid() || dayEnd <= dayStart)
        return QStringLiteral("日程表的结束时间必须晚于开始时间！");
    if (backupMinutes < 10 || backupMinutes > 600) return QStringLiteral("备份时间间隔应在10到600分钟之间！");
    if (backupKeepCount < 3 || backupKeepCount > 20) return QStringLiteral("保留备份文件数目应在3到20个之间！");
    const QString folder = QDir::fromNativeSeparators(backupFolder.trimmed());
    if (!folder.isEmpty()) {
        // The folder itself need not exist yet, as apply() makes it: the nearest existing folder
        // above it must be writable. A relative path leaves base empty and is refused; an empty
        // field skips the check and means the default folder.
        const QString base = QDir::isAbsolutePath(folder) ? existingAncestor(QDir::cleanPath(folder)) : QString();
        if (base.isEmpty() || !QFileInfo(base).isWritable())
            return QStringLiteral("备份文件夹“") + backupFolder.trimmed() + QStringLiteral("”无法使用，请重新选择！");
    }
    // A key runs only the first command that holds it: two commands of the
    // list never share one.
    QHash<QKeySequence, QString> holders;
    for (const auto& hk : hotKeys) {
        if (!HotKeyTable::find(hk.first)) return QStringLiteral("快捷键“") + hk.first + QStringLiteral("”不存在！");
        // An empty text means no shortcut, and several commands may have none, so it never enters
        // the search for duplicates.
        if (hk.second.isEmpty()) continue;
        const QKeySequence seq = QKeySequence::fromString(hk.second, QKeySequence::PortableText);
        // Exactly one key combination is accepted: "Ctrl+K, Ctrl+C" parses to a count of 2 and is
        // refused.
        if (seq.count() != 1 || seq[0].key() == Qt::Key_unknown)
            return QStringLiteral("快捷键“") + hk.first + QStringLiteral("：") + hk.second + QStringLiteral("”无法识别！");
        // Duplicates are looked up by the parsed key, not by the text, so two spellings of one key
        // still collide.
        const QKeySequence key = HotKeyTable::parse(hk.second);
        if (const QString other = holders.value(key); !other.isEmpty())
            return QStringLiteral("“%1”和“%2”的快捷键都是 %3，请为其中一个另选快捷键！").arg(other, hk.first, hk.second);
        holders.insert(key, hk.first);
    }
    for (int size : {inBasketFontSize, docFontSize, memoFontSize})
        if (size <= 0) return QStringLiteral("字体大小设置错误！");
    return {};
}

// False means that storing failed at some step; save() then leaves the running settings as they
// were.
bool SysSettings::write() const
{
    // The account's value first, left uncommitted until config.ini is
    // written: both stick or neither.
    std::optional<Transaction> t;
    Database& db = Db();
    // With no account open, t stays empty: docNeedsPassword is not stored, and only config.ini is
    // written.
    if (Account().accountOpen && db.isOpen()) {
        t.emplace(db);
        if (!t->isActive() || !StoreDocNeedsPassword(docNeedsPassword)) return false;
    }

    IniFile ini(ConfigIniPath());
    ini.writeInteger(SYS, QStringLiteral("TABPAGEINDEX"), todayPage);
    ini.writeBool(TASK, QStringLiteral("autocheck"), autoCheckSubtasks);
    ini.writeBool(TASK, QStringLiteral("printStyle"), printWithoutStrikeOut);
    ini.writeInteger(TASK, QStringLiteral("OrderByIndex"), todoOrder);
    ini.writeString(TASK, QStringLiteral("EndFontColor"), doneFontColor);
    ini.writeString(TASK, QStringLiteral("TodoEndFontColor"), todoDoneFontColor);
    ini.writeString(SYS, QStringLiteral("LeftBarColor"), navBarColor);
    ini.writeInteger(QStringLiteral("MainWindow"), QStringLiteral("WinViewIndex"), startView);
    ini.writeBool(SYS, QStringLiteral("showTopfrm"), showCollectorAtStart);
    ini.writeBool(SYS, QStringLiteral("ShowInfoGrid"), showInfoGrid);
    ini.writeBool(SYS, QStringLiteral("ShowStatusInfo"), showStatusInfo);
    ini.writeBool(SYS, QStringLiteral("ExitSoft"), exitOnClose);
    ini.writeBool(SYS, QStringLiteral("AutStMin"), autoStartMinimized);
    ini.writeBool(SYS, QStringLiteral("mintoico"), minimizeToTray);
    ini.writeInteger(SYS, QStringLiteral("ShowModeIndex"), taskPage);
    for (int n = 0; n < 6; ++n) ini.writeBool(SYS, todoOpenKey(n), todoOpenNodes[n]);
    // read() does not use this key but takes the value from Settings(); the same goes for BakPath,
    // vidfilename, show1, show2 and XFontSzie.
    ini.writeBool(SYS, QStringLiteral("AUTOBak"), autoBackup);
    HomePath::write(ini, SYS, QStringLiteral("BakPath"), backupFolder);
    ini.writeInteger(SYS, QStringLiteral("BakTime"), backupMinutes);
    ini.writeInteger(SYS, QStringLiteral("BakCount"), backupKeepCount);
    ini.writeBool(SYS, QStringLiteral("SysAutStart"), autoStart);
    ini.writeBool(SYS, QStringLiteral("SysPsdOff"), remindAfterPassword);
    ini.writeString(USERSET, QStringLiteral("qvname"), contactQuery);
    HomePath::write(ini, USERSET, QStringLiteral("vidfilename"), alarmSound);
    ini.writeBool(SYS, QStringLiteral("show2"), showContactDates);
    ini.writeBool(SYS, QStringLiteral("startall"), allowManyInstances);
    ini.writeBool(SYS, QStringLiteral("show1"), showHolidays);
    ini.writeBool(SYS, QStringLiteral("ShowCh"), showChinaDate);
    ini.writeInteger(SYS, QStringLiteral("ViewType"), scheduleView);
    ini.writeString(TASK, QStringLiteral("bgColor"), scheduleBgColor);
    ini.writeString(SYS, QStringLiteral("ListbgColor"), listBgColor);
    ini.writeString(TASK, QStringLiteral("MybgColor"), scheduleMyBgColor);
    ini.writeTime(TASK, QStringLiteral("TimeDayStart"), dayStart);
    ini.writeTime(TASK, QStringLiteral("TimeDayEnd"), dayEnd);
    ini.writeInteger(TASK, QStringLiteral("WeekStart"), weekStart);
    ini.writeBool(TASK, QStringLiteral("opentab1"), openSummary);
    ini.writeBool(TASK, QStringLiteral("opentab2"), openNotes);
    ini.writeBool(TASK, QStringLiteral("opentab3"), openAttachments);
    ini.writeBool(TASK, QStringLiteral("opentab4"), openDelegates);
    ini.writeString(OTHER, QStringLiteral("Name2"), docFontName);
    // The bounded number is stored, not the text typed: "250" goes to the file as 100.
    ini.writeInteger(SYS, QStringLiteral("XFontSzie"), subjectLength());
    ini.writeInteger(OTHER, QStringLiteral("Szie2"), docFontSize);
    ini.writeString(OTHER, QStringLiteral("Name3"), inBasketFontName);
    ini.writeInteger(OTHER, QStringLiteral("Szie3"), inBasketFontSize);
    ini.writeString(OTHER, QStringLiteral("Name4"), memoFontName);
    ini.writeInteger(OTHER, QStringLiteral("Szie4"), memoFontSize);
    for (int d = 0; d < 7; ++d) ini.writeBool(TASK, workWeekKey(d), workWeek[d]);
    for (const auto& hk : hotKeys) {
        const HotKeyEntry* e = HotKeyTable::find(hk.first);
        // A name the table does not know has no key to be stored under. validate() refuses such a
        // name, so this matters only when write() is called without it.
        if (!e) continue;
        // An earlier version's default that reads as today's stays as stored.
        if (!e->formerDefault.isEmpty() && HotKeyTable::parse(hk.second) == HotKeyTable::parse(e->defaultText) &&
            HotKeyTable::parse(ini.readString(QStringLiteral("HotKey"), e->key)) == HotKeyTable::parse(e->formerDefault))
            continue;
        ini.writeString(QStringLiteral("HotKey"), e->key, hk.second);
    }
    ini.writeInteger(USERSET, QStringLiteral("daycount"), qBound(0, todayDayCount, 6));

    // The file goes first and the commit last: when saving fails, the early return leaves the
    // account's change uncommitted.
    if (!ini.save()) return false;
    if (t && !t->commit()) return false;
    return true;
}

// Expects values that validate() accepted and write() stored. It fills Settings() first and sends
// the signals afterwards, so that receivers reading Settings() already find the new values.
void SysSettings::apply(const SysSettings& before) const
{
    ProgramSettings& p = Settings();
    p.exitOnClose = exitOnClose;
    p.listBgColor = VclColor::decode(listBgColor, p.listBgColor);
    p.navBarColor = VclColor::decode(navBarColor, p.navBarColor);
    p.subjectLength = subjectLength();
    // The hint is derived from the length just set, so it has to follow that line.
    p.subjectHint = ProgramSettings::subjectHintFor(p.subjectLength);
    // The running program gets the real path, never the empty text for the default. The folder is
    // made at once, which is why validate() may accept one that does not exist yet.
    p.backupDir = resolvedBackupFolder();
    SafeWrite::makeFolder(p.backupDir);
    p.backupMinutes = backupMinutes;
    p.backupKeepCount = backupKeepCount;
    p.autoBackupOn = autoBackup;
    p.doneFontColor = VclColor::decode(doneFontColor, p.doneFontColor);
    p.todoDoneFontColor = VclColor::decode(todoDoneFontColor, p.todoDoneFontColor);
    p.showHolidays = showHolidays;
    p.showContactDates = showContactDates;
    const QString sound = alarmSound.trimmed();
    // An empty text or a file that is not there leaves the sound in use unchanged.
    if (!sound.isEmpty() && QFileInfo(sound).isFile()) p.reminderSoundFile = sound;
    p.sysPsdOff = remindAfterPassword;
    // Reminders wait for the password now: the password kept for the
    // auto-start goes.
    if (remindAfterPassword && !before.remindAfterPassword) RememberedPassword::forget();
    p.showTopCollector = showCollectorAtStart;
    p.showModeIndex = taskPage;
    p.winViewIndex = startView;
    p.startView = ModuleRegistry::startViewOfNumber(startView);
    p.minimizeToTray = minimizeToTray;
    p.showStatusInfo = showStatusInfo;
    // Same condition as in write(), apart from the database being open: without an account there
    // is no flag to update.
    if (Account().accountOpen) Account().docNeedsPassword = docNeedsPassword;

    // The data module may not exist, in which case only the setting above changes.
    if (DataModule* d = DataModule::instance()) d->setAutoBackup(autoBackup);
    // The windows apply the rest when told (the main window its colours, the
    // task view its lists and the ticking of subtasks).
    SettingsEvents* events = SettingsEvents::instance();
    // The shortcuts are registered from here after write() has stored their texts; apply() itself
    // copies none of them into Settings().
    events->runRegisterHotKeys();
    Q_EMIT events->applied(*this, before);
    // Only these two options ask for a reload of the schedule; other changes travel with applied()
    // alone.
    if (showHolidays != before.showHolidays || showContactDates != before.showContactDates)
        Q_EMIT events->scheduleReloadNeeded();
}

// The caller passes the settings as they were before the edit, normally from an earlier read(). On
// failure message receives the reason, if given, and apply() is not reached.
bool SysSettings::save(const SysSettings& before, QString* message) const
{
    QString why = validate();
    // write() runs only when validation found nothing, so a refused value never reaches the file
    // or the account.
    if (why.isEmpty() && !write()) why = QStringLiteral("保存错误！");
    if (!why.isEmpty()) {
        if (message) *message = why;
        return false;
    }
    apply(before);
    return true;
}
