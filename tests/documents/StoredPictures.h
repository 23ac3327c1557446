/*
 * Copies the blob to a scratch folder, unpacks it there and reads the files into a map, since
 * ExtractBundle() works on paths. The folder goes when the function returns, so the map holds the
 * bytes themselves.
 */
#pragma once
// The pictures a stored document's bundle (dydoc.imgfiles) holds, by file
// name, read back through the program's own bundle reader.
#include "core/Bundle.h"
#include "core/DataModule.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

inline QMap<QString, QByteArray> storedPictures(qint64 documentId)
{
    QMap<QString, QByteArray> files;
    const QByteArray bundle = Db().scalar(QStringLiteral("select imgfiles from dydoc where id=?"), {documentId}).toByteArray();
    if (bundle.isEmpty()) return files;
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/b.img"));
    if (!f.open(QIODevice::WriteOnly) || f.write(bundle) != bundle.size()) return files;
    f.close();
    if (!ExtractBundle(dir.path() + QStringLiteral("/b.img"), dir.path() + QStringLiteral("/out/"))) {
        // Tells a bundle that does not unpack from a document without pictures, which gives an
        // empty map.
        files.insert(QStringLiteral("<unreadable>"), {});
        return files;
    }
    for (const QString& name : QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files)) {
        QFile p(dir.path() + QStringLiteral("/out/") + name);
        files.insert(name, p.open(QIODevice::ReadOnly) ? p.readAll() : QByteArray());
    }
    return files;
}
