#pragma once
// Reading printed PDFs back the way a reader sees them: the text poppler's
// pdftotext extracts and the pages pdftoppm draws.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace PdfPages {

// The text of pages first..last (0 for all) as extracted, not normalised;
// keepLayout keeps the columns in place (-layout). Empty when the tool fails.
QString text(const QString& path, bool keepLayout = true, int first = 0, int last = 0);
// The text of every page, one entry per page, from one run of the tool
// (the text of page n is what text(path, keepLayout, n, n) gives).
QStringList pageTexts(const QString& path, bool keepLayout = true);
// One page drawn at dpi dots per inch; null when the tool fails.
QImage image(const QString& path, int page, int dpi);
// Pages first..last drawn at dpi, from one run of the tool; empty when it
// fails.
QList<QImage> images(const QString& path, int first, int last, int dpi);
// How many pixels of two drawn pages differ (every pixel when their sizes
// differ).
qint64 differingPixels(const QImage& a, const QImage& b);

} // namespace PdfPages
