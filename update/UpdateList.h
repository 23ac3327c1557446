#pragma once
// What the update host announces: the build in the version file and the
// entries of "UpdateList.xml".
#include <QByteArray>
#include <QList>
#include <QString>

namespace updater {

// One file of the update list: where it lies under the update root, where it
// goes under the program folder, and what it must be. size is -1 and sha256
// empty when the list does not give them (such an entry fails).
struct UpdateEntry {
    QString fileName;
    QString deskFile;
    qint64 size = -1;
    QByteArray sha256; // lower-case hexadecimal
};

// The build a version file announces: its digits in order, everything else
// dropped ("Build 5.4.1" gives 541); no digit, or more than 9, gives 0.
int LatestBuildFromText(const QByteArray& text);
// The installed build handed on the command line; 0 when it is no number.
int InstalledBuildFromArgument(const QString& argument);

// The entries of an update list, in document order: every child element of
// the document element, whatever its name. An entry without a FileName is
// left out; DeskFile defaults to FileName. A document that is not well
// formed gives no entry at all (readable tells it apart from an empty list).
QList<UpdateEntry> ParseUpdateList(const QByteArray& xml, bool* readable = nullptr);

} // namespace updater
