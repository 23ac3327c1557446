#pragma once
// Word pages to HTML: LibreOffice, where installed, converts a .doc, .docx,
// .rtf or .odt file headless into an HTML page with its pictures beside it.
// It runs with its own private profile under TempDir() (never the user's
// profile), with a fixed argument list (no shell) and a time limit.
#include <QString>
#include <functional>

namespace DocConverter {
// A LibreOffice binary (soffice / libreoffice) is on PATH, or a test fake is set.
bool available();
// Converts a .doc/.docx/.rtf/.odt file into HTML inside outDir (private);
// returns the HTML file path, or an empty string with *error set to a clear
// Chinese message (engine detail to the debug log only).
QString toHtml(const QString& sourceFile, const QString& outDir, QString* error);
// The same, asking keepGoing now and then while the converter runs (a
// progress dialog answers there); false stops the converter.
QString toHtml(const QString& sourceFile, const QString& outDir, QString* error,
               const std::function<bool()>& keepGoing);
using Fake = std::function<QString(const QString& sourceFile, const QString& outDir, QString* error)>;
void setFakeForTests(Fake fake);  // empty Fake = real converter
// How long the converter may run before it is stopped (milliseconds).
void setTimeoutMs(int ms);
// The file kinds the converter takes, as lower-case suffixes.
bool isConvertible(const QString& fileName);
// The arguments handed to the converter (shown for tests).
QStringList converterArguments(const QString& sourceFile, const QString& outDir, const QString& profileDir);
} // namespace DocConverter
