#pragma once
// Brings an account file of any older layout up to the current one and
// stamps the data version. Every step tests for its table or column first,
// so running it on an up-to-date file changes nothing.
#include <QString>
#include <QStringList>

class Database;

// Whether a stored data version (usermsg.field1) is newer than DataVersion:
// the file was written by a newer version of the program.
bool IsNewerDataVersion(const QString& storedVersion);

// Runs the upgrade on an open account. A file of a newer data version is
// left as it is. storedVersion is usermsg.field1 as
// it was read at opening.
void UpgradeAccount(Database& db, const QString& storedVersion);

// Whether UpgradeAccount would find nothing to do on the open account: its
// data version is this program's and its moments were normalised. A file
// opened before by this version is; one that is not gets written when it
// opens.
bool AccountIsUpToDate(Database& db, const QString& storedVersion);

// The account's identity mark (usermsg.accountmark): given at its first
// opening by this version and carried by every copy of the file. Empty when
// the file has none (an older copy, or one never opened).
QString AccountMarkOf(Database& db);

// Fills a new gtdnotemain from the built-in mind-sweep list.
void SeedGtdNoteMain(Database& db);

// Rewrites the stored moments that the day lists find by ranges on their
// text (occurrences, contact reminders, tasks, in-basket items) into the
// form "yyyy-MM-dd HH:mm:ss", as SQLite's datetime() reads them: other
// separators and precisions, day-only texts, days past a month's end, the
// 24th hour and zone suffixes. A text datetime() cannot read, and '', hold
// no date: they become NULL. False when a statement failed.
bool NormaliseStoredMoments(Database& db);

// Runs the index list (each statement on its own).
void CreateAccountIndexes(Database& db);

// The tables the upgrade makes when an older account lacks them; every other
// table of the template is in every account this program ever made.
QStringList UpgradeCreatedTables();
