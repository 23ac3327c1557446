#pragma once
// Why a write into the open account failed, in the user's words, for the
// message of a failed save: "账户正忙" when another connection holds the
// account (a lock, however long it was waited for), "磁盘已满" when the
// account's disk has no room, "账户文件不可写" when the file or its folder
// refuses writing, and both of the last named when neither can be told
// apart.
//
// Every window that stores what the user typed into the account says a
// failed save with SaveFailedText: one message of one form for all,
// "保存失败！<what>未能写入账户（<cause>），<where the text stays>。", its
// cause always from SaveFailureCauseText().
#include <QString>

QString SaveFailureCauseText();
// The same for a file the program writes (config.ini, an export): "磁盘已满",
// "文件不可写", or both named.
QString FileWriteFailureCause(const QString& path);
// The same for work that wrote a file (a copy of the account, the account
// written anew) and failed with why (the engine's or the system's text):
// "磁盘已满" when either the text or the disk says so, "账户正忙" for a
// lock, else as FileWriteFailureCause.
QString WriteFailureCause(const QString& why, const QString& path);
// The message of a new password (the account's, the safe's, the documents')
// that could not be stored, with its cause: the password in force stays.
QString PasswordSaveFailedText(const QString& cause);
// The message of a copy of the account (备份数据库) that could not be
// written, with its cause: nothing of it is left and the account is as it was.
QString BackupFailedText(const QString& cause);

// The places that store the user's typed work in the account and say when
// that failed (a new one goes before Count, with its words in
// SaveFailureCause.cpp).
enum class SaveSite {
    Collector,      // 收集器 (新信息)
    InBasketDetail, // 工作篮's detail panel
    GoalReview,     // 目标's 量化分析 and 总结
    MindSweep,      // 思维清理
    TaskDetails,    // 任务's details panel
    SafeEntry,      // 密码箱's entry window
    BookItem,       // 记帐本's item
    BookRecord,     // 记帐本's record
    Memo,           // 备忘录's window
    ContactRecord,  // a contact's 联系记录
    Article,        // 资料 and 日记's editor
    SettledEditor,  // an editor whose text could neither be saved nor kept at a way out
    Count
};

// What the site's message calls it ("收集器", "备忘录" ...).
QString SaveSiteName(SaveSite site);
// The message of a failed save at site, its cause from SaveFailureCauseText();
// subject names the record where the site's words name one (the editor's
// caption for SettledEditor).
QString SaveFailedText(SaveSite site, const QString& subject = QString());
