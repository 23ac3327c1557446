#pragma once
// Why a file operation failed, in words for the user: the common causes of a
// system error number (a full disk, no permission, a read-only disk) in
// Chinese, any other as the system words it.
#include <QString>

QString SystemErrorText(int err);
// The same for the system's own words of a failure (a text that holds
// strerror's, as a file's errorString gives it): the Chinese of a common
// cause, any other after a Chinese word that says it is the system's
// ("系统提示：…").
QString SystemReasonText(const QString& systemWords);
