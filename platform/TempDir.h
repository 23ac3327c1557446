#pragma once
// The private working folder of this running copy (a QTemporaryDir named
// "quillmarch-XXXXXX" in the system's temporary folder). Working and
// temporary files live here only; it is removed when the program ends.
//
// Each folder is marked as its process's own (a file ".owner" with the
// process id, the process's start time and the boot it started in), so a
// folder that a killed or crashed copy left behind can be told from one in
// use: SweepWorkingFolders removes those whose process is gone.
#include <QString>

// The folder with a trailing "/"; created (and marked) on first use.
QString TempDir();
// Deletes what the folder holds, keeping the folder itself (and its mark).
void ClearTempDir();

// The mark of this process: "pid <n>", "start <ticks since boot>" and
// "boot <boot id>" lines.
QByteArray WorkingFolderMark();
// The same of another running process (empty when there is none).
QByteArray ProcessMark(qint64 pid);
// Whether a mark names a process that still runs (the same id, started at
// the same moment of the same boot, and not killed: a process that ended
// and waits for its parent to reap it, a zombie, runs no more). False for
// text that is no mark.
bool MarkedProcessRuns(const QByteArray& mark);
// Removes the working folders in parent (by default the system's temporary
// folder) that are ours ("quillmarch-" + six characters, a real folder of
// this user, holding a mark) and whose process no longer runs. A folder
// without a mark, another user's, a link or any other name is left alone.
// The number of folders removed.
int SweepWorkingFolders(const QString& parent = QString());
