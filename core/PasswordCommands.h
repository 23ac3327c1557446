#pragma once
// The main menu's 密码保护 and 取消密码保护, and the unlock check that the
// lock, the tray and the hot keys share.
class QWidget;
class QString;

// 密码保护: sets the account password, asking the current one first.
void ProtectWithPassword(QWidget* parent);
// 取消密码保护: removes the account password after asking for it.
void RemovePasswordProtection(QWidget* parent);
// Removes the open account's password: the file is written anew under the
// installation's key beside the windows, with a progress and 取消 above
// parent. A failure says "密码保存失败！"; a cancel says nothing. True when
// removed.
bool DropAccountPassword(QWidget* parent);
// True when the input is the open account's password (always true when it has none).
bool VerifyAccountPassword(const QString& input);
// Asks for the open account's password with the shared prompt; true when the
// right one was given. A wrong one says "密码错误,不能取消保护!".
bool AskAccountPassword(QWidget* parent);
