#pragma once
// A home read the way an outsider with this installation's built-in keys
// reads it: every file under the folder, byte for byte, and every page of
// every encrypted database in it (free pages and the pages a rollback
// journal or write-ahead log holds included) deciphered with DbPassword the
// way the engine does (PBKDF2-HMAC-SHA1 over the file's salt, AES-256-CBC
// per page). In all of it, and in every run of upper-case hex deciphered
// with the text cipher's DesKey, a secret is looked for as UTF-8, UTF-16,
// code page 936 and the hex of those bytes.
//
//   QCOMPARE(SecretFinder::find(TestHome::path(), "pw-1"), QStringList());
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace SecretFinder {

// Where secret was found: "<file relative to home>: <how it was read>", one
// line per place; empty when nowhere.
QStringList find(const QString& home, const QString& secret);

// The home read once, for many secrets.
class Reading {
public:
    explicit Reading(const QString& home);
    QStringList find(const QString& secret) const;

private:
    // Each view of a file as an outsider reads it: where, and its bytes.
    QList<QPair<QString, QByteArray>> views_;
};

// The files of the home that deciphered as databases with DbPassword
// (relative paths): a check that the finder read what it was meant to.
QStringList decipheredFiles(const QString& home);

} // namespace SecretFinder
