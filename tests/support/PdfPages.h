#pragma once
// Reading printed PDFs back the way a reader sees them: the text poppler's
// pdftotext extracts and the pages pdftoppm draws.
#include <QImage>
#include <QString>

namespace PdfPages {

// The text of pages first..last (0 for all) as extracted, not normalised;
// keepLayout keeps the columns in place (-layout). Empty when the tool fails.
QString text(const QString& path, bool keepLayout = true, int first = 0, int last = 0);
// One page drawn at dpi dots per inch; null when the tool fails.
QImage image(const QString& path, int page, int dpi);

} // namespace PdfPages
