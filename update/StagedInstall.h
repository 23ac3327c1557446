#pragma once
// Putting verified files in place, all or none, through the program folder's
// install journal: every new file waits in ".update/new/"; the install keeps
// each installed file under a second name in ".update/old/" and renames its
// new file over it. A run cut off at any moment is finished (forward or back)
// by whoever starts next.
#include "platform/InstallJournal.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace updater {

class StagedInstall {
public:
    explicit StagedInstall(const QString& programFolder);
    ~StagedInstall();

    // Finishes what an earlier run left (note receives a sentence for the
    // user when there was something), then holds the staging folder for this
    // run, empty but for ".update/new/". A staging folder an earlier run left
    // that cannot be finished, or something in its place that is no plain
    // folder (a link, a file), is moved aside (said in note), never in the
    // way. False when the folder cannot be made or another update runs
    // (busy then tells which).
    bool prepare(QString* note = nullptr, bool* busy = nullptr);
    // Where the download of entry `index` is kept.
    QString stagedFile(int index) const;

    struct Item {
        QString staged; // the verified download
        QString target; // the installed file it replaces (or adds)
        qint64 size = 0;
        QByteArray sha256;
    };
    // Renames every item into place; on a failure puts every file back as it
    // was (folders made for new files removed again) and returns false. A
    // replaced file's permissions pass to its new file.
    bool install(const QList<Item>& items, QString* error = nullptr);
    // Removes the staging folder and lets go of it.
    void clear();

private:
    QString program_;
    QString folder_;
    InstallJournal::Hold hold_;
};

} // namespace updater
