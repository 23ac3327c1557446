#pragma once
// The options of the settings dialog as one value: read from config.ini
// (and from the values of this run where the dialog shows those), checked,
// written back in one pass and pushed into the running program.
//
// Saving is all or nothing as far as it can be: everything is checked
// before anything is written, the keys go to config.ini in a single write,
// and the running windows change only after that write succeeded.
#include <QPair>
#include <QString>
#include <QTime>
#include <QVector>

struct SysSettings {
    // --- 常规 ([SYS] unless noted)
    bool autoStart = false;          // SysAutStart
    bool remindAfterPassword = false; // SysPsdOff
    bool showCollectorAtStart = true; // showTopfrm
    bool showStatusInfo = true;      // ShowStatusInfo
    bool minimizeToTray = true;      // mintoico
    bool exitOnClose = true;         // ExitSoft (the dialog's box is its inverse)
    bool allowManyInstances = false; // startall
    bool showInfoGrid = true;        // ShowInfoGrid
    int startView = 0;               // [MainWindow] WinViewIndex
    QString listBgColor = QStringLiteral("$00EDEDDC");   // ListbgColor
    QString navBarColor = QStringLiteral("clSilver");    // LeftBarColor
    bool autoStartMinimized = true;  // AutStMin
    QString subjectLengthText;       // XFontSzie as typed

    // --- 备份
    QString backupFolder;            // BakPath: empty for the default folder
    int backupMinutes = 30;          // BakTime 10..600
    int backupKeepCount = 5;         // BakCount 3..20
    bool autoBackup = true;          // AUTOBak

    // --- 墨舟今日
    int todayPage = 1;               // TABPAGEINDEX
    int todayDayCount = 0;           // [USERSET] daycount 0..6

    // --- fonts ([other])
    QString inBasketFontName = QStringLiteral("宋体"); // Name3
    int inBasketFontSize = 9;                          // Szie3
    QString docFontName = QStringLiteral("宋体");      // Name2
    int docFontSize = 12;                              // Szie2
    QString memoFontName = QStringLiteral("宋体");     // Name4
    int memoFontSize = 9;                              // Szie4

    // --- 日程表
    bool showChinaDate = true;       // ShowCh
    bool showContactDates = true;    // show2
    bool showHolidays = true;        // show1
    int scheduleView = 2;            // ViewType
    QString scheduleBgColor = QStringLiteral("$0055D3FD");   // [TASK] bgColor
    QString scheduleMyBgColor = QStringLiteral("$0055D3FD"); // [TASK] MybgColor
    QString todoDoneFontColor = QStringLiteral("$00999999"); // [TASK] TodoEndFontColor
    bool workWeek[7] = {false, true, true, true, true, true, false}; // [TASK] WorkWeek0..6, 0 = Sunday
    QTime dayStart = QTime(8, 0);    // [TASK] TimeDayStart
    QTime dayEnd = QTime(18, 0);     // [TASK] TimeDayEnd
    int weekStart = 1;               // [TASK] WeekStart, 0 = Sunday

    // --- 任务
    int taskPage = 0;                // ShowModeIndex
    int todoOrder = 0;               // [TASK] OrderByIndex
    QString doneFontColor = QStringLiteral("$00999999"); // [TASK] EndFontColor
    bool todoOpenNodes[6] = {true, true, true, true, true, true}; // TaskOpenIndex0..5
    bool openSummary = true;         // [TASK] opentab1 摘要
    bool openNotes = true;           // [TASK] opentab2 行动备注
    bool openAttachments = true;     // [TASK] opentab3 附件
    bool openDelegates = true;       // [TASK] opentab4 委派人
    bool autoCheckSubtasks = true;   // [TASK] autocheck
    bool printWithoutStrikeOut = false; // [TASK] printStyle

    // --- 人脉 ([USERSET])
    QString alarmSound;              // vidfilename
    QString contactQuery = QStringLiteral("姓名"); // qvname

    // --- 日记资料
    bool docNeedsPassword = false;   // usermsg.opendocform

    // --- 快捷键: name and shortcut text of every command of the hot-key table
    QVector<QPair<QString, QString>> hotKeys;

    // Reads everything; values the dialog shows from this run (subject
    // length, backup, calendar reminders, sound, documents password) come
    // from Settings() and Account().
    static SysSettings read();

    // "abc" gives 10 (no number counts as 0), "500" gives 100.
    static int parseSubjectLength(const QString& text);
    int subjectLength() const { return parseSubjectLength(subjectLengthText); }
    // The folder of the automatic backups these values give (ends with "/").
    QString resolvedBackupFolder() const;

    // The message that refuses these values; empty when they may be saved.
    QString validate() const;
    // Writes config.ini in one pass and usermsg.opendocform (when an account
    // is open). False when nothing could be stored.
    bool write() const;
    // Pushes the values into the running program: the values of this run,
    // the backup timer, the hot keys; then tells the windows through
    // SettingsEvents (the main window's colours, the task view's lists and
    // the other modules follow from there). before: the values shown when
    // the dialog opened (or last applied).
    void apply(const SysSettings& before) const;

    // validate, write, apply. False and the message when refused or failed
    // ("保存错误！"); nothing is applied then.
    bool save(const SysSettings& before, QString* message) const;
};
