#pragma once
// Where an account file lies, and who has it open. A data folder touches
// nothing outside itself unasked: an account file that leaves the data
// folder (by "..", through a link, or by an absolute path elsewhere, such as
// the account of another data folder that a copied config.ini still names)
// is shown with its real place and opened only once the user said so; the
// answer holds for that file in this data folder at its present place
// (config.ini [SYS] OutsideAccount and OutsideAccountHome), so a copied or
// moved data folder asks again. And one program per account file: the
// program that opens an account holds its lock (platform/FileLock.h) until
// it closes it; another program is told which program holds it.
#include <QString>
#include <memory>

class FileLock;
class QWidget;

class AccountPlace {
public:
    // Whether the account file at path really lies in the data folder.
    static bool isInDataFolder(const QString& path);
    // Whether the user said in this data folder that the account at path,
    // outside it, may be opened.
    static bool outsideConfirmed(const QString& path);
    // Writes that answer.
    static void confirmOutside(const QString& path);
    // Whether the account at path may be opened: one in the data folder or
    // confirmed before, else what the user answers when shown its place
    // (never, when silent: no one is asked).
    static bool mayOpen(QWidget* parent, const QString& path, bool silent);

    // Takes the lock of the account file at path for this program (already
    // held by it: the same lock). Null with ok true when the lock file
    // cannot be made (the account then opens without it); null with ok
    // false when another program holds it, which is said (unless silent)
    // with that program's process and data folder.
    static std::shared_ptr<FileLock> lock(QWidget* parent, const QString& path, bool silent, bool* ok);
    // The text that says who holds the account at path.
    static QString heldText(const QString& path, qint64 pid, const QString& host, const QString& dataFolder);
};
