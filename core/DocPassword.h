#pragma once
// The documents password of the open account (Account().DocPassword).
//
// It is kept as a salted digest in usermsg.docdefpsd. Accounts of earlier
// versions keep it as plain text there (replaced by its digest once it was
// typed right), and an account that has none uses DefaultDocPassword().
// Every check of a typed documents password goes through VerifyDocPassword;
// nothing compares Account().DocPassword with a typed text directly.
//
// A protected document's page (dydoc.filemsg) and pictures (imgfiles) are
// sealed with the key of the documents password (core/SealKey.h) while the
// account has a password of its own; with the installation's default, which
// anyone can read in this program, they are only locked. Titles and the
// tree stay readable. The key is held from the moment the password was
// typed right until the account closes.
#include "core/Backup.h"

#include <QByteArray>
#include <QString>
#include <memory>

class SealKey;

// True when input is the open account's documents password (compared
// exactly; callers trim where their prompt trims). A right password holds
// the documents key (and seals protected documents stored unsealed).
bool VerifyDocPassword(const QString& input);

// The protection marker a protected document carries in dydoc.bhpsd: the
// stored form of the documents password (never the password itself).
QString DocProtectionMarker();

// Makes password the documents password: its digest goes into
// usermsg.docdefpsd (the row is inserted when the table is empty; the
// installation default is kept as no password of the account's own), every
// dydoc row whose bhpsd is not blank gets the new marker, and every
// protected document is sealed anew with the new key (opened with the one
// held), in one transaction that also marks the follow of the account's
// copies (PendingFollow). False when no account is open, a sealed
// document did not open or a statement failed (nothing is changed then).
// replaced, when given, receives the key of the password replaced (kept,
// not wiped, while the caller holds it: the account's copies still sealed
// with it open with it, DocumentsCopyChange).
bool ChangeDocPassword(const QString& password, std::shared_ptr<const SealKey>* replaced = nullptr);

// Writes usermsg.opendocform (the documents view asks the password first).
bool StoreDocNeedsPassword(bool on);

// True when protected documents are sealed: the account has a documents
// password of its own.
bool DocumentsSealed();
// The key of the documents password, held since it was last typed right on
// the open account; null when none is held.
std::shared_ptr<const SealKey> DocumentsKey();

// The change the documents password in force makes in each copy of the
// account (Backup::CopyChange): the copy gets the password's stored form,
// and every document protected in the account or in the copy is marked
// with it and has its page and pictures sealed with the documents key (a
// sealed value opened with that key or with previous). A change that finds
// nothing to do when documents are not sealed; without the key held it finds
// the copies that lack it but cannot make it (its apply fails).
Backup::CopyChange DocumentsCopyChange(std::shared_ptr<const SealKey> previous = nullptr);

// One stored column (filemsg or imgfiles) of a protected document made
// anew: opened with from when it is sealed, then sealed with to, or left
// open without one. False when a sealed value does not open with from.
bool ResealDocumentBytes(QByteArray& bytes, const char* column, const SealKey* from, const SealKey* to);
