#pragma once
// Our small RTF reader and writer: the rich text of articles is stored as
// RTF (quillmarchinfo.msgfiles), which Qt neither reads nor writes.
//
// Read: \rtf1 with \ansicpg (936: \'hh pairs are code page 936), the font
// and colour tables, \pard \plain \par \line \tab, \b \i \ul \strike \f \fs
// \cf and their off forms, \uN with \uc, escaped \ { }; destinations we do
// not know (\* groups, stylesheets, pictures, info) are skipped. Data that
// is not RTF loads as plain text (UTF-8, else code page 936).
// Write: the same subset, every character beyond ASCII as \uN? (UTF-16 code
// units, so characters beyond the BMP are two of them).
#include <QByteArray>
#include <QString>

class QTextDocument;

class RtfCodec {
public:
    // Whether data starts (after blanks) with "{\rtf".
    static bool isRtf(const QByteArray& data);
    // Replaces the document's content with data; false when data was not RTF
    // and was loaded as plain text.
    static bool load(const QByteArray& data, QTextDocument& doc);
    // The document as RTF.
    static QByteArray save(const QTextDocument& doc);
    // A plain text as RTF text: \ { } escaped, line breaks \line, tabs \tab,
    // other control characters dropped, beyond ASCII \uN?.
    static QString escapeText(const QString& text);
};
