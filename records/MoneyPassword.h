#pragma once
// The account book's own password: a salted digest in the moneypassword
// column of the account's usermsg row, or empty for none. An older file may
// hold the password as plain text: it is accepted once and then replaced by
// its digest. The password is trimmed before it is stored or compared.
#include <QString>

class Database;

bool BookPasswordIsSet(Database& db);
bool VerifyBookPassword(Database& db, const QString& input);
// Stores the digest of the trimmed password, or nothing when it is blank.
// False when the row could not be read or written.
bool StoreBookPassword(Database& db, const QString& password);
