#pragma once
// The documents password of the open account (Account().DocPassword).
//
// It is kept as a salted digest in usermsg.docdefpsd. Accounts of earlier
// versions keep it as plain text there, and an account that has none uses
// DefaultDocPassword(); both still verify until the password is changed.
// Every check of a typed documents password goes through VerifyDocPassword;
// nothing compares Account().DocPassword with a typed text directly.
#include <QString>

// True when input is the open account's documents password (compared
// exactly; callers trim where their prompt trims).
bool VerifyDocPassword(const QString& input);

// The protection marker a protected document carries in dydoc.bhpsd: the
// stored form of the documents password (never the password itself).
QString DocProtectionMarker();

// Makes password the documents password: its digest goes into
// usermsg.docdefpsd (the row is inserted when the table is empty) and every
// dydoc row whose bhpsd is not blank gets the new marker, in one
// transaction. False when no account is open or a statement failed
// (nothing is changed then).
bool ChangeDocPassword(const QString& password);

// Writes usermsg.opendocform (the documents view asks the password first).
bool StoreDocNeedsPassword(bool on);
