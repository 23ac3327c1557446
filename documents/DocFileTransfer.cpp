/*
 * Carries documents between the store and files on disk. An export writes the stored page bytes as
 * they are, then unpacks the picture bundle into a temporary folder and copies the pictures beside
 * the page. A Word import converts the file in a folder of its own, makes the picture addresses
 * absolute, encodes the page again and passes it to importHtml, which opens it as the start page
 * of a new document. Both importers thus end in the same step.
 */
#include "documents/DocFileTransfer.h"

#include "core/Bundle.h"
#include "core/LongWork.h"
#include "core/DataModule.h"
#include "documents/DocumentPageFormat.h"
#include "documents/DocumentStore.h"
#include "documents/Documents.h"
#include "platform/DocConverter.h"
#include "platform/MsgBox.h"
#include "platform/TempDir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

namespace {
// Numbers the conversion folders, docimport-1/ being the first, so that imports within one run do
// not write into each other's output.
int gTransferCount = 0;

QByteArray readTransferFile(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    // An empty file and an unreadable one both give empty bytes; only ok tells them apart.
    return *ok ? f.readAll() : QByteArray();
}

bool writeTransferFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Writes are buffered, so a full disk may show only at the flush; checking the byte count
    // alone could report success too early.
    return f.write(bytes) == bytes.size() && f.flush();
}
} // namespace

QString DocFileTransfer::exportFileName(const QString& chosen)
{
    // Only the part after the last dot counts: "a.HTML" stays as it is, while "notes.txt" becomes
    // "notes.txt.htm" and "v1.2" becomes "v1.2.htm".
    const QString ext = QFileInfo(chosen).suffix().toLower();
    if (ext == QLatin1String("html") || ext == QLatin1String("htm")) return chosen;
    return chosen + QStringLiteral(".htm");
}

bool DocFileTransfer::exportDocument(QWidget* parent, qint64 id, const QString& chosen)
{
    const QString file = exportFileName(chosen);
    // Read as the editor reads it: a sealed page opened with the documents
    // key, which the caller's password prompt holds.
    const std::optional<DocumentRecord> r = DocumentStore(Db()).load(id);
    if (!r) return false;
    // Checked before the target is opened, because opening truncates it: a refused export leaves
    // an existing file as it was.
    if (r->sealed) {
        MsgBox::warn(parent, QStringLiteral("这篇资料已加密，请先输入日记资料密码。"));
        return false;
    }
    const QByteArray& page = r->page;
    const QByteArray& pictures = r->pictures;
    if (!writeTransferFile(file, page)) {
        MsgBox::warn(parent, QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    // The page is already on disk here. A failure from now on returns false but does not take the
    // page away again.
    if (pictures.isEmpty()) return true;
    // The pictures are unpacked privately first, then placed one by one.
    QTemporaryDir work(TempDir() + QStringLiteral("docexport-XXXXXX"));
    // The temporary folder is deleted when work goes out of scope, so all copying has to happen
    // before the return.
    const QString bundle = work.path() + QStringLiteral("/tem.img");
    const QString unpacked = work.path() + QStringLiteral("/template.files/");
    if (!writeTransferFile(bundle, pictures) || !ExtractBundle(bundle, unpacked)) {
        MsgBox::warn(parent, QStringLiteral("无法导出资料中的图片。"));
        return false;
    }
    const QString target = QFileInfo(file).absolutePath() + QStringLiteral("/template.files/");
    if (!QDir().mkpath(target)) {
        MsgBox::warn(parent, QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    bool allOk = true;
    const QStringList names = QDir(unpacked).entryList(QDir::Files);
    for (const QString& name : names) {
        // Only pictures leave: a file an older save packed that is none
        // stays inside.
        if (!PagePictures::isPicture(unpacked + name)) continue;
        bool ok = false;
        const QByteArray bytes = readTransferFile(unpacked + name, &ok);
        if (!ok) {
            allOk = false;
            continue;
        }
        const QString dest = target + name;
        // A file with the same bytes is skipped without a question; one that differs or cannot be
        // read is asked about. Refusing leaves allOk untouched: with one identical, one refused
        // and one new picture, one file is written and the export still returns true.
        if (QFileInfo::exists(dest)) {
            bool same = false;
            const QByteArray there = readTransferFile(dest, &same);
            if (same && there == bytes) continue;
            if (!MsgBox::ask(parent, QStringLiteral("文件已经存在是否覆盖？") + QStringLiteral("\n") + name,
                             QMessageBox::No))
                continue;
        }
        // A failed picture does not stop the others; the failures are reported together in one
        // message after the loop.
        if (!writeTransferFile(dest, bytes)) allOk = false;
    }
    if (!allOk) MsgBox::warn(parent, QStringLiteral("部分图片无法导出到：%1").arg(QDir::toNativeSeparators(target)));
    return allOk;
}

bool DocFileTransfer::importHtml(const QString& file)
{
    if (!QFileInfo(file).isFile()) return false;
    Documents::NewDocumentPresets p;
    p.docMode = 0;
    // Made absolute so that the path no longer depends on the working directory.
    p.startPage = QFileInfo(file).absoluteFilePath();
    return Documents::NewDocumentWith(p) != nullptr;
}

QString DocFileTransfer::absolutePictures(const QString& html, const QString& folder)
{
    // Group 1 is everything up to the value, group 2 the quote and group 3 the value. The closing
    // quote must equal the opening one, and unquoted values are not matched.
    static const QRegularExpression src(QStringLiteral("(<img\\b[^>]*?\\bsrc\\s*=\\s*)([\"'])([^\"']*)\\2"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = src.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(3);
        const QString path = QUrl::fromPercentEncoding(value.toUtf8());
        // A scheme of one letter is taken for a drive: "C:/a.png" parses with the scheme "c",
        // whereas "http" or "data" leaves the address alone.
        const bool hasScheme = QUrl(value).scheme().size() > 1;
        if (!value.isEmpty() && !hasScheme && !QFileInfo(path).isAbsolute()) {
            // The lookup uses the decoded name, so "my%20pic.png" finds "my pic.png". An address
            // whose file does not exist keeps its original spelling.
            const QString full = QDir(folder).absoluteFilePath(path);
            if (QFileInfo::exists(full)) value = full;
        }
        // Copies the text since the previous match and then the rebuilt tag start, so nothing but
        // the address changes.
        out += html.mid(last, m.capturedStart(0) - last) + m.captured(1) + m.captured(2) + value + m.captured(2);
        last = m.capturedEnd(0);
    }
    out += html.mid(last);
    return out;
}

bool DocFileTransfer::importWord(QWidget* parent, const QString& file)
{
    // The folder is left in place on return, because the start page given to importHtml lies in
    // it.
    const QString outDir = TempDir() + QStringLiteral("docimport-%1/").arg(++gTransferCount);
    QDir().mkpath(outDir);
    QString error;
    QString html;
    {
        LongWork work(parent, QStringLiteral("正在转换文件..."), 0, true);
        // A conversion starts another program: long from its start.
        work.showNow();
        html = DocConverter::toHtml(file, outDir, &error, [&work] { return work.step(0); });
        work.finish();
    }
    // An empty path means there is no result. Without an error text the import ends quietly.
    if (html.isEmpty()) {
        if (!error.isEmpty()) MsgBox::warn(parent, error);
        return false;
    }
    bool ok = false;
    const QByteArray bytes = readTransferFile(html, &ok);
    if (!ok) {
        MsgBox::warn(parent, QStringLiteral("无法读取转换后的文件。"));
        return false;
    }
    // The decoder follows a byte order mark or the charset the page declares; if that charset is
    // not supported, the bytes are read as UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    const QString text = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
    // Relative addresses are resolved against the folder of the converted file, which need not be
    // outDir itself.
    const QString fixed = absolutePictures(text, QFileInfo(html).absolutePath());
    const QString page = outDir + QStringLiteral("tep.htm");
    // Stored form: code page 936 declared as such, like every saved page.
    if (!writeTransferFile(page, DocumentPage::EncodePage(fixed))) {
        MsgBox::warn(parent, QStringLiteral("无法写入临时文件。"));
        return false;
    }
    return importHtml(page);
}
