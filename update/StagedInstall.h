#pragma once
// Putting verified files in place, all or none. Every new file waits in
// ".update/new/"; the install renames each installed file into ".update/old/"
// and its new file into place, and on any failure renames everything back.
#include <QList>
#include <QString>
#include <QStringList>

namespace updater {

class StagedInstall {
public:
    // stagingFolder: the program folder's ".update/".
    explicit StagedInstall(const QString& stagingFolder);

    // Empties the staging folder and makes ".update/new/". False when it
    // cannot be made, or when it still holds replaced files that an earlier
    // install could not put back (they are never thrown away).
    bool prepare();
    // Whether ".update/old/" still holds files an install could not put back.
    bool holdsBackups() const;
    // Where the download of entry `index` is kept.
    QString stagedFile(int index) const;

    struct Item {
        QString staged; // the verified download
        QString target; // the installed file it replaces (or adds)
    };
    // Renames every item into place; on a failure puts every file back as it
    // was (folders made for new files removed again) and returns false. A
    // replaced file's permissions pass to its new file.
    bool install(const QList<Item>& items);
    // Removes the staging folder, unless a rollback left files there.
    void clear();

private:
    QString folder_;
    bool keepBackups_ = false;
};

} // namespace updater
