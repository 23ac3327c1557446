/*
 * Stores a single JSON object, an account file's path with its password, under one keyring entry.
 * The path stored beside the password decides whether a call for a given account may use, replace
 * or remove it. Nothing is cached here: the ini switch and the keyring are read again when needed.
 */
#include "core/RememberedPassword.h"

#include "core/AccountService.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/Keyring.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kRememberedEntry = QStringLiteral("account-password");

bool passwordsWaitForLogin()
{
    IniFile ini(ConfigIniPath());
    return ini.readBool(QStringLiteral("SYS"), QStringLiteral("SysPsdOff"), false);
}

struct KeptPassword {
    QString file;
    QString password;
};

bool readKept(KeptPassword& kept)
{
    QString secret;
    if (!Keyring::current().read(kRememberedEntry, secret)) return false;
    // Text that is no JSON object gives an empty object, so both fields stay empty and the entry
    // counts as not kept.
    const QJsonObject o = QJsonDocument::fromJson(secret.toUtf8()).object();
    kept.file = o.value(QStringLiteral("file")).toString();
    kept.password = o.value(QStringLiteral("password")).toString();
    return !kept.file.isEmpty() && !kept.password.isEmpty();
}

void writeKept(const QString& path, const QString& password)
{
    QJsonObject o;
    // Made absolute so the entry does not depend on the working directory of a later run.
    o.insert(QStringLiteral("file"), QFileInfo(path).absoluteFilePath());
    o.insert(QStringLiteral("password"), password);
    Keyring::current().write(kRememberedEntry, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

} // namespace

void RememberedPassword::remember(const QString& path, const QString& password)
{
    if (path.isEmpty() || password.isEmpty() || passwordsWaitForLogin()) return;
    writeKept(path, password);
}

bool RememberedPassword::recall(const QString& path, QString& password)
{
    if (passwordsWaitForLogin()) return false;
    KeptPassword kept;
    // On false, the caller's password is left unchanged.
    if (!readKept(kept) || !AccountService::samePath(kept.file, path)) return false;
    password = kept.password;
    return true;
}

void RememberedPassword::follow(const QString& path, const QString& password)
{
    KeptPassword kept;
    if (!readKept(kept) || !AccountService::samePath(kept.file, path)) return;
    // Unlike remember(), which just returns in these cases, this drops the entry, as its password
    // is now outdated.
    if (password.isEmpty() || passwordsWaitForLogin()) Keyring::current().remove(kRememberedEntry);
    else writeKept(path, password);
}

void RememberedPassword::forget(const QString& path)
{
    // An empty path skips the read, so even an unreadable entry is removed.
    if (!path.isEmpty()) {
        KeptPassword kept;
        if (!readKept(kept) || !AccountService::samePath(kept.file, path)) return;
    }
    Keyring::current().remove(kRememberedEntry);
}
