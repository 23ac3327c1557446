#pragma once
// Why a file operation failed, in words for the user: the common causes of a
// system error number (a full disk, no permission, a read-only disk) in
// Chinese, any other as the system words it.
#include <QString>

QString SystemErrorText(int err);
