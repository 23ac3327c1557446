/*
 * Runs poppler's command-line tools as child processes and turns their output into text or images.
 * Each call blocks until the tool ends or its time limit passes, and a failed run gives a null or
 * empty result. Drawn pages pass through PPM files written beside the PDF, so that folder must be
 * writable, and the files stay there. Images are converted to RGB32, whose four-byte pixels the
 * comparison relies on.
 */
#include "support/PdfPages.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstring>

namespace PdfPages {

QString text(const QString& path, bool keepLayout, int first, int last)
{
    QStringList args;
    if (keepLayout) args << QStringLiteral("-layout");
    if (first > 0) args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    // The dash sends the text to standard output instead of a file.
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pageTexts(const QString& path, bool keepLayout)
{
    // pdftotext ends each page with a form feed.
    QStringList pages = text(path, keepLayout).split(QLatin1Char('\f'));
    // Two pages split into three pieces, the last one empty; a failed run gives a single empty
    // piece and so an empty list.
    if (!pages.isEmpty() && pages.last().isEmpty()) pages.removeLast();
    for (QString& page : pages) page += QLatin1Char('\f');
    return pages;
}

// Pages are written as PPM: nothing to compress and to unpack again.
QImage image(const QString& path, int page, int dpi)
{
    const QString prefix = path + QStringLiteral("-page");
    QProcess p;
    // With -singlefile the name carries no page number, so the result is exactly prefix.ppm.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), path,
                                         prefix});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QImage();
    return QImage(prefix + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
}

QList<QImage> images(const QString& path, int first, int last, int dpi)
{
    const QString prefix = path + QStringLiteral("-pages");
    const QFileInfo where(prefix);
    const QString pattern = where.fileName() + QStringLiteral("-*.ppm");
    QDir dir = where.dir();
    // Pages left by an earlier run would match the pattern and be counted with the new ones.
    for (const QString& old : dir.entryList({pattern}, QDir::Files)) dir.remove(old);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(first),
                                         QStringLiteral("-l"), QString::number(last), path, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    // Files prefix-N.ppm, N as wide as the document's last page number:
    // in page order once sorted by length, then by name.
    QStringList files = dir.entryList({pattern}, QDir::Files);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    QList<QImage> out;
    for (const QString& f : files) out << QImage(dir.filePath(f)).convertToFormat(QImage::Format_RGB32);
    // Pages 3 to 5 must give 5 - 3 + 1 = 3 images; any other count fails the whole call.
    if (out.size() != last - first + 1) return {};
    return out;
}

qint64 differingPixels(const QImage& a, const QImage& b)
{
    // Pixels cannot be paired here, so the larger area is returned: 10 x 10 against 10 x 12 gives
    // 120.
    if (a.size() != b.size() || a.format() != b.format())
        return qint64(std::max(a.width() * a.height(), b.width() * b.height()));
    qint64 n = 0;
    const size_t rowBytes = size_t(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        // Only rows that differ somewhere are compared pixel by pixel.
        if (std::memcmp(ra, rb, rowBytes) == 0) continue;
        for (int x = 0; x < a.width(); ++x)
            if (ra[x] != rb[x]) ++n;
    }
    return n;
}

} // namespace PdfPages
