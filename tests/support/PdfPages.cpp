#include "support/PdfPages.h"

#include <QProcess>

namespace PdfPages {

QString text(const QString& path, bool keepLayout, int first, int last)
{
    QStringList args;
    if (keepLayout) args << QStringLiteral("-layout");
    if (first > 0) args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QImage image(const QString& path, int page, int dpi)
{
    const QString prefix = path + QStringLiteral("-page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                         QStringLiteral("-png"), path, prefix});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QImage();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace PdfPages
