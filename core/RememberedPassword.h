#pragma once
// The account password kept in the user's desktop keyring, so that the
// silent opening at auto-start can open a password-keyed account and leave
// the window locked. One entry is kept: the password of the account last
// opened with its password. Nothing is kept while [SYS] SysPsdOff is true
// (reminders wait for the password then).
#include <QString>

class RememberedPassword {
public:
    // Keeps password as the one of the account file path, in place of any
    // kept before. Nothing while SysPsdOff is true.
    static void remember(const QString& path, const QString& password);
    // The password kept for path; false when none is kept for it, SysPsdOff
    // is true or no keyring answers.
    static bool recall(const QString& path, QString& password);
    // The password of path changed: a password kept for path follows it.
    static void follow(const QString& path, const QString& password);
    // Removes the kept password; with a path, only when it is that account's.
    static void forget(const QString& path = QString());
};
