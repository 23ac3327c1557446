#pragma once
// The rules of a document's page as it is stored: the blank page a new
// document starts from, the page bytes (code page 936, declared GB2312,
// characters outside it as numeric references), the title a save gives a
// document, and where the pictures of a page go (PagePictures).
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QJsonObject>
#include <QStringList>
#include <functional>

namespace DocumentPage {

// The page of a new document, in the font of config.ini [other] Szie2/Name2.
QString DefaultPage(int fontSize, const QString& fontName);
// DefaultPage with the settings of config.ini.
QString DefaultPageFromSettings();

// The stored bytes of a page: its charset declaration made GB2312 (one is
// added to the head when there is none), code page 936, every character
// outside code page 936 as a numeric reference ("&#128512;"), no byte-order
// mark and no final line break.
QByteArray EncodePage(const QString& html);
// The text of stored page bytes (code page 936; GB18030 accepted).
QString DecodePage(const QByteArray& bytes);

// The title a save stores: the typed title when it is not blank, else the
// first 2 x subjectLength bytes of the body text without half a character;
// diary entries (docMode 1 to 3) get the two-digit day and "-" in front,
// always when the title is shorter than 3 bytes, otherwise unless it
// already begins with them.
QString DocumentTitle(const QString& typedTitle, const QString& bodyText, int docMode, const QDate& day,
                      int subjectLength);

// The caption of an editor of a new document: "新资料" or "新日记" + yymmdd.
QString NewDocumentCaption(int docMode, const QDate& today);

// "template.files\" + name, the form a page refers to its pictures by.
QString StoredPictureRef(const QString& name);

// Passes every url(...) reference of a style text (a style attribute or a
// style sheet) through map, which gets the reference unquoted and gives its
// replacement; a changed one is written back as url("..."), an unchanged one
// stays as it was written. False when map failed for one (css is then left
// as it was).
bool MapCssUrls(QString& css, const std::function<bool(const QString& ref, QString& replacement)>& map);

// The picture references of a page as the editor reads them from its
// document (the same order on reading and on writing back): the src of each
// img, the body's background attribute, the background attribute of every
// other element, every style attribute and the text of every style sheet.
struct PageRefs {
    QStringList imgs;
    QString bodyBackground;
    QStringList backgrounds;
    QStringList styles;
    QStringList sheets;

    static PageRefs fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    // Every reference through eachPicture (img src, element backgrounds and
    // the url()s of the styles; those of styles get "/" for "\", as style
    // text reads "\" as an escape), the body's background through
    // bodyBackground. False as soon as one failed.
    bool map(const std::function<bool(const QString& ref, QString& replacement)>& eachPicture,
             const std::function<bool(const QString& ref, QString& replacement)>& bodyBackground);
};

} // namespace DocumentPage

// Where the pictures of one editor's page go when it is saved. The page
// lives in the editor's own folder; its pictures in the sub-folder
// "template.files" there. A picture from elsewhere is copied in (under a
// free name when its name is taken by other bytes) and referred to
// relatively; web pictures stay links. Every picture kept is listed once for
// the bundle, by its bare file name.
class PagePictures {
public:
    explicit PagePictures(const QString& editorFolder);
    QString pictureFolder() const { return pictures_; }

    // The new src of an img whose src attribute reads src (unchanged when
    // the picture stays where it is). False when a picture that exists could
    // not be copied, or a picture named by an absolute path is not there.
    bool place(const QString& src, QString& newSrc);
    // The body's background attribute: a picture from elsewhere is copied in
    // as <docId>background<name>.
    bool placeBackground(const QString& attribute, qint64 docId, QString& newAttribute);

    // The pictures to pack, in the order met.
    QStringList bundleFiles() const { return files_; }
    // The image bundle: the 10-byte header and one entry per picture. False
    // when a picture could not be read.
    bool bundle(QByteArray& out) const;

    // The local path an attribute names: "file://" cut, percent escapes
    // undone, "\" made "/"; relative paths stay relative. Empty for web
    // addresses.
    static QString localPath(const QString& attribute);
    // A name in folder that is name itself when free, else "a(1).jpg", ...
    static QString freeName(const QString& folder, const QString& name);

private:
    bool adopt(const QString& source, const QString& wantedName, QString& name);
    void keep(const QString& path);

    QString folder_;
    QString pictures_;
    QStringList files_;
};
