#pragma once
// Where an update may write and what it may fetch. A file of the update list
// goes only to a relative path inside the program folder, never to the
// user's data (data/, config.ini, the backup folder, the lock file, the
// "portable" mark) nor into the updater's own staging folder ".update/"; it
// is fetched only from under the update root, which is https unless it is a
// loopback address.
#include <QString>
#include <QStringList>
#include <QUrl>

namespace updater {

class UpdatePaths {
public:
    // programFolder: the installation's folder (a trailing "/" is added).
    explicit UpdatePaths(const QString& programFolder);

    const QString& programFolder() const { return programFolder_; }
    // ".update/" in the program folder: downloads wait there until all are
    // verified, and the replaced files until the install has ended.
    QString stagingFolder() const { return programFolder_ + QStringLiteral(".update/"); }

    // The segments of a relative path ("\" reads as "/"); empty when the path
    // is absolute, names a drive, or has an empty, "." or ".." segment.
    static QStringList relativeSegments(const QString& path);
    // The absolute path a DeskFile is installed to; empty when it is refused.
    QString targetFor(const QString& deskFile) const;
    // Why a DeskFile is refused, in the words of the update's log (empty when
    // it is not): not a relative path inside the program folder, the
    // updater's own folder, a way out of the program folder, or the user's
    // data (named).
    QString refusal(const QString& deskFile) const;

    // Whether files may be fetched from under this root.
    static bool isAcceptedRoot(const QUrl& root);
    // The root as given in the settings, with a trailing "/"; invalid when
    // it is not accepted.
    static QUrl rootFromSetting(const QString& setting);
    // root + the FileName's percent-encoded segments; invalid when the name
    // is refused or the address would leave the root.
    static QUrl fileUrl(const QUrl& root, const QString& fileName);

private:
    // A path with its existing part resolved through links.
    static QString resolved(const QString& absolutePath);
    static bool isWithin(const QString& path, const QString& folder);
    // targetFor, with why a refused one is refused.
    QString check(const QString& deskFile, QString* why) const;

    QString programFolder_;
    QString resolvedFolder_;
    QStringList protected_;
};

} // namespace updater
