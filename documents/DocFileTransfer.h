#pragma once
// A stored document out to an HTML file with its pictures, and HTML or Word
// files in as the start page of a new article.
#include <QString>

class QWidget;

class DocFileTransfer {
public:
    // The name an export writes: ".htm" appended unless the name ends in
    // .html or .htm (any letter case).
    static QString exportFileName(const QString& chosen);
    // Writes the page of document id to file and its pictures to
    // "template.files/" beside it; a different picture of the same name there
    // is replaced only after "文件已经存在是否覆盖？". False (with a message
    // said) when something could not be written.
    static bool exportDocument(QWidget* parent, qint64 id, const QString& file);
    // A new article editor started from the page file (marked changed).
    static bool importHtml(const QString& file);
    // A Word, RTF or ODT file converted to HTML and imported; false (with the
    // converter's message said) when it could not be converted.
    static bool importWord(QWidget* parent, const QString& file);
    // Relative picture addresses of a page made absolute against folder.
    static QString absolutePictures(const QString& html, const QString& folder);
};
