/*
 * Moves portrait pictures between the account's usermsg row and files in the portrait folder.
 * storePortrait() puts a file's bytes and lower-case suffix into the row; loadAccountPortrait()
 * reads them back, writes them out as a file and returns its path, or the default picture's path
 * when a check or the write fails. It doesn't test that the default file exists, so
 * prepareFolder() should have run before.
 */
#include "gtd/PortraitStore.h"

#include "core/FileRoutines.h"
#include "platform/SafeWrite.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

QString PortraitStore::portraitDir() { return AppDir() + QStringLiteral("res/portrait/"); }

QString PortraitStore::defaultPortrait() { return portraitDir() + QStringLiteral("default.bmp"); }

QImage PortraitStore::drawDefaultPortrait()
{
    QImage img(64, 64, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 64);
    sky.setColorAt(0, QColor(0xDD, 0xEE, 0xFA));
    sky.setColorAt(1, QColor(0x9F, 0xC5, 0xE8));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0x6E, 0x9E));
    p.drawEllipse(QRectF(8, 40, 48, 40));   // shoulders
    p.setBrush(QColor(0xF6, 0xD7, 0xB8));
    p.drawEllipse(QRectF(20, 12, 24, 26));  // face
    p.setBrush(QColor(0x4A, 0x3A, 0x2E));
    // Chord angles count in sixteenths of a degree, so this spans 180 degrees, the upper half of
    // the ellipse.
    p.drawChord(QRectF(19, 9, 26, 22), 0, 180 * 16); // hair
    p.end();
    return img;
}

void PortraitStore::prepareFolder()
{
    ForceFolderOf(portraitDir());
    if (!QFileInfo::exists(defaultPortrait()) && drawDefaultPortrait().save(defaultPortrait(), "BMP"))
        SafeWrite::makePrivate(defaultPortrait());
}

bool PortraitStore::isPlainExtension(const QString& ext)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    return re.match(ext).hasMatch();
}

QString PortraitStore::loadAccountPortrait(Database& db, const QString& accountFile)
{
    QString path = defaultPortrait();
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select portrait,portrait_type from usermsg")) || q.eof()) return path;
    const QByteArray bytes = q.blob(QStringLiteral("portrait"));
    const QString type = q.str(QStringLiteral("portrait_type")).trimmed().toLower();
    // The type becomes part of a file name, so only letters and digits may pass; 50 bytes or fewer
    // count as no picture.
    if (bytes.size() <= 50 || !isPlainExtension(type)) return path;
    QString account = QFileInfo(accountFile).fileName();
    // Cuts four characters whatever they are: "a.lmz" leaves "a", and a name of four or fewer
    // leaves nothing, which selects the default picture.
    account.chop(4); // ".lmz"
    if (account.isEmpty() || account.startsWith(QLatin1Char('.'))) return path;
    const QString copy = portraitDir() + account + QLatin1Char('.') + type;
    ForceFolderOf(portraitDir());
    return WriteBinaryFile(copy, bytes) ? copy : path;
}

bool PortraitStore::storePortrait(Database& db, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    const QString type = QFileInfo(path).suffix().toLower();
    SqlQuery q(&db);
    // The row with the lowest id is the one updated; an empty table gets its first row instead.
    if (!RunSql(q, QStringLiteral("select id from usermsg order by id limit 1"))) return false;
    if (q.eof())
        return RunSql(q, QStringLiteral("insert into usermsg (portrait,portrait_type) values (?,?)"), {bytes, type});
    const qint64 id = q.toInt64(QStringLiteral("id"));
    return RunSql(q, QStringLiteral("update usermsg set portrait=?,portrait_type=? where id=?"), {bytes, type, id});
}
