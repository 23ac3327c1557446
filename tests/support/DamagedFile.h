#pragma once
// Overwrites 600 bytes in the middle of an account file, on a page boundary
// plus 100, as a disk fault would, and gives the file's bytes afterwards
// (empty when the file could not be written or read).
#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray DamageMiddleOfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return {};
    f.seek((f.size() / 2 / 1024) * 1024 + 100);
    f.write(QByteArray(600, '\x5a'));
    f.close();
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
