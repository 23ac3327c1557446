#pragma once
// The rules of a document's page as it is stored: the blank page a new
// document starts from, the page bytes (code page 936, declared GB2312,
// characters outside it as numeric references), the title a save gives a
// document, and where the pictures of a page go (PagePictures).
#include <QByteArray>
#include <QDate>
#include <QFileInfo>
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

// Which pictures from outside an editor's own folder its page may take in.
// The program's own places (its working folder, its resources) always; a
// picture the user picked (插入图像, a background) or agreed to once; never
// one the user declined.
class PictureAdmission {
public:
    enum class Verdict { Admitted, Refused, Undecided };
    // The program's working folder or the resources of the data folder.
    static bool isOwnPlace(const QString& path);
    void admit(const QString& path);
    void refuse(const QString& path);
    Verdict verdict(const QString& path) const;

private:
    QStringList admitted_;
    QStringList refused_;
};

// The pictures of a page brought in from a folder (导入, or a page started
// from a file there): it takes its pictures from its own folder and below;
// the pictures it names elsewhere only when the user agrees, asked once
// with all of them. Every picture taken is admitted for the save.
class BroughtInPictures {
public:
    BroughtInPictures(const QString& pageFolder, PictureAdmission& admission);
    // The first pass: notes what a reference names.
    void note(const QString& ref);
    // The pictures from elsewhere that were noted (existing files that read
    // as pictures, outside the page's folder and the program's own places).
    QStringList others() const { return others_; }
    // Takes them, or not (they are then dropped from the page).
    void decide(bool takeOthers);
    // The second pass: the reference as the editor's page keeps it: a file
    // of the page's folder, or an agreed one, as an absolute path (a file
    // address when asUrl); a declined one empty; anything else unchanged.
    QString mapped(const QString& ref, bool asUrl) const;

private:
    QString fileOf(const QString& ref) const;
    QString folder_;
    PictureAdmission& admission_;
    QStringList others_;
    bool takeOthers_ = false;
};

// Where the pictures of one editor's page go when it is saved. The page
// lives in the editor's own folder; its pictures in the sub-folder
// "template.files" there. A picture from elsewhere is copied in (under a
// free name when its name is taken by other bytes) and referred to
// relatively; web pictures stay links. Every picture kept is listed once for
// the bundle, by its bare file name. Only a file that reads as a picture is
// ever taken: a reference to anything else, or to a file that is gone, is
// dropped from the page (and listed in dropped()); with an admission, a
// picture from outside the editor's folder that it does not admit is
// dropped as well.
class PagePictures {
public:
    explicit PagePictures(const QString& editorFolder, const PictureAdmission* admission = nullptr);
    QString pictureFolder() const { return pictures_; }

    // The new src of an img whose src attribute reads src (unchanged when
    // the picture stays where it is, empty when it was dropped). False when
    // a picture could not be copied.
    bool place(const QString& src, QString& newSrc);
    // The body's background attribute: a picture from elsewhere is copied in
    // as <docId>background<name>.
    bool placeBackground(const QString& attribute, qint64 docId, QString& newAttribute);
    // The references dropped because their file is gone or is no picture.
    QStringList dropped() const { return dropped_; }

    // The file a reference names (absolute, cleaned; a relative one from
    // the editor's folder); empty for a web address, a data: address or none.
    QString sourceOf(const QString& attribute) const;
    // Whether path lies in the editor's own folder (or below it).
    bool isOwn(const QString& path) const;
    // Whether the file reads as a picture: a format the program reads, or
    // one its content shows to be a picture.
    static bool isPicture(const QString& path);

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
    // Whether the reference may be taken; false (with the reason noted) when
    // it is dropped.
    bool takes(const QString& attribute, const QString& source, const QFileInfo& info);

    QString folder_;
    QString pictures_;
    QStringList files_;
    QStringList dropped_;
    const PictureAdmission* admission_ = nullptr;
};
