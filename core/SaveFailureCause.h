#pragma once
// Why a write into the open account failed, in the user's words, for the
// message of a failed save: "磁盘已满" when the account's disk has no room,
// "账户文件不可写" when the file or its folder refuses writing, and both named
// when neither can be told apart.
#include <QString>

QString SaveFailureCause();
// The same for a file the program writes (config.ini, an export): "磁盘已满",
// "文件不可写", or both named.
QString FileWriteFailureCause(const QString& path);
