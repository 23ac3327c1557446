#pragma once
// The image bundle: the picture files of a document packed into one file, so
// that they fit one database column and can be unpacked next to the page.
//
// Layout (no index; entries follow each other to the end of the file):
//   header, 10 bytes:  "FILE2" 00 00 00 FF FF
//   entry header, 285 bytes:
//      0  magic        07 "KESTREL" + 2 unused bytes
//     10  stored path  length byte n (0..254), n bytes in code page 936,
//                      254 - n unused bytes
//    265  size         length byte n (1..19), n ASCII decimal digits,
//                      19 - n unused bytes
//    285  content      size bytes of the file
// Unused bytes are written as zeros and ignored when read.
#include <QString>
#include <stdexcept>

class QIODevice;

// An input or output error while a bundle is written.
class BundleError : public std::runtime_error {
public:
    explicit BundleError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

namespace BundleFormat {
constexpr int kHeaderSize = 10;
constexpr int kMagicSize = 10;
constexpr int kPathSize = 255;
constexpr int kSizeSize = 20;
constexpr int kEntryHeaderSize = kMagicSize + kPathSize + kSizeSize; // 285
constexpr int kMaxStoredPathBytes = 254;
} // namespace BundleFormat

// Writes the 10-byte header at the device's position. Throws BundleError.
void WriteBundleHeader(QIODevice& bundle);

// Appends one entry for the file at path to the bundle (open for writing,
// positioned at its end). The stored path is storedFolder (trimmed, a "\"
// added when it ends in neither "\" nor "/") followed by the file name, cut to
// 254 bytes without splitting a character. Does nothing when path is no
// existing file. Throws BundleError on a read or write error.
void AddFileToBundle(QIODevice& bundle, const QString& path, const QString& storedFolder = {});

// Unpacks every entry of the bundle file into targetFolder, each under the
// file-name part of its stored path alone (after the last "/" or "\"); an
// existing file of that name is replaced, and a later entry of the same name
// wins. Nothing is ever written outside targetFolder: entries whose name is
// empty, "." or ".." are skipped.
//
// Unpacking ends quietly at the end of the file, at an entry header cut
// short, or at an entry whose magic is wrong; a last entry cut short gives a
// shorter file. Files written so far stay in every case.
//
// Never throws. False when the bundle is missing or unreadable, when
// targetFolder is blank (refused; nothing is unpacked), when the folder cannot
// be created, when an entry's size field holds no decimal number (unpacking
// stops there), or when an entry could not be written (it is skipped).
bool ExtractBundle(const QString& bundlePath, const QString& targetFolder);
