/*
 * Turns an editor's page into the bytes that are stored and back, and settles where each picture
 * of the page is kept. PageRefs carries the references as lists and runs them through callbacks
 * shaped like PagePictures::place(). For a page brought in from elsewhere, BroughtInPictures first
 * collects outside files with note(), then decide() records one answer for all of them, and
 * mapped() rewrites the references accordingly. PagePictures asks the PictureAdmission it was
 * given before it copies an outside file, and lists what it keeps, so bundle() belongs after the
 * last place() or placeBackground().
 */
#include "documents/DocumentPageFormat.h"

#include "core/Bundle.h"
#include "core/TextRoutines.h"
#include "platform/AppDir.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/TempDir.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>

namespace DocumentPage {

QString DefaultPage(int fontSize, const QString& fontName)
{
    return QStringLiteral("<HTML><HEAD><TITLE>墨舟</TITLE><META name=GENERATOR content=\"Quillmarch\">"
                          "<meta http-equiv=\"Content-Language\" content=\"zh-cn\"><meta http-equiv=\"Content-Type\" "
                          "content=\"text/html; charset=GB2312\"></HEAD><BODY style=\"FONT-SIZE: ")
        + QString::number(fontSize) + QStringLiteral("pt; FONT-FAMILY: ") + fontName
        + QStringLiteral("\" leftMargin=5 topMargin=5 #ffffff><P class=MsoNormal style=\"MARGIN: 0cm 0cm 0pt\" "
                         "align=left></P></BODY></HTML>");
}

QString DefaultPageFromSettings()
{
    IniFile ini(ConfigIniPath());
    const int size = ini.readInteger(QStringLiteral("other"), QStringLiteral("Szie2"), 12);
    const QString name = ini.readString(QStringLiteral("other"), QStringLiteral("Name2"), QStringLiteral("宋体"));
    // A stored size of 0 or less and a blank font name fall back to the same defaults as missing
    // keys, so the style text always gets a usable size and a name.
    return DefaultPage(size > 0 ? size : 12, name.trimmed().isEmpty() ? QStringLiteral("宋体") : name.trimmed());
}

namespace {

// Whether code page 936 itself holds the character, so that a page labelled
// GB2312 gives it back as typed: code page 936 alone decides, never the
// GB18030 fallback of Gbk::encode (whose two-byte codes for characters such
// as 䶮 or ⺁ code page 936 does not have).
bool inCodePage936(char16_t ch) { return Gbk::holds(ch); }

} // namespace

QByteArray EncodePage(const QString& html)
{
    QString page = html;
    // The opening quote is captured apart and the closing one is not matched, so both survive:
    // charset="utf-8" becomes charset="GB2312". Every declaration in the page is changed, not just
    // the first.
    static const QRegularExpression declared(QStringLiteral("(<meta[^>]*charset\\s*=\\s*)([\"']?)[A-Za-z0-9_\\-]+"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (page.contains(declared)) {
        page.replace(declared, QStringLiteral("\\1\\2GB2312"));
    } else {
        static const QRegularExpression head(QStringLiteral("<head[^>]*>"), QRegularExpression::CaseInsensitiveOption);
        const QString meta = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\">");
        const QRegularExpressionMatch m = head.match(page);
        if (m.hasMatch()) page.insert(m.capturedEnd(), meta);
        else page.prepend(meta);
    }
    while (page.endsWith(QLatin1Char('\n')) || page.endsWith(QLatin1Char('\r'))) page.chop(1);
    if (page.startsWith(QChar(0xFEFF))) page.remove(0, 1);

    QString safe;
    safe.reserve(page.size());
    for (int i = 0; i < page.size(); ++i) {
        const QChar c = page.at(i);
        // ASCII passes unchanged, so markup and numeric references already in the page are not
        // escaped a second time.
        if (c.unicode() < 0x80) {
            safe.append(c);
            continue;
        }
        // A surrogate pair is joined into one code point and the index moves past its second half,
        // so U+1F600 gives the single reference "&#128512;". A lone surrogate keeps its own value
        // and is written as a reference too.
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < page.size() && page.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, page.at(++i));
        if (code > 0xFFFF || c.isSurrogate() || !inCodePage936(c.unicode()))
            safe += QStringLiteral("&#") + QString::number(quint32(code)) + QLatin1Char(';');
        else
            safe.append(c);
    }
    // What is left is ASCII or held by code page 936, so the encoder's GB18030 fallback is not
    // needed here.
    return Gbk::encode(safe);
}

QString DecodePage(const QByteArray& bytes) { return Gbk::decode(bytes); }

QString DocumentTitle(const QString& typedTitle, const QString& bodyText, int docMode, const QDate& day,
                      int subjectLength)
{
    QString title = typedTitle.trimmed();
    // A title made from the body is one line: its line breaks and tabs
    // become single blanks (a caption or a tree row cannot show them).
    if (title.isEmpty()) title = TruncateGbk(bodyText.simplified(), 2 * subjectLength);
    if (docMode >= 1 && docMode <= 3 && day.isValid()) {
        const QString prefix = day.toString(QStringLiteral("dd")) + QLatin1Char('-');
        // The prefix itself takes 3 bytes, so a shorter title cannot contain it. On the 5th, "会议"
        // becomes "05-会议", and saving that again on the same day leaves it alone; an empty diary
        // title becomes "05-".
        if (Gbk::byteLength(title) < 3 || !title.startsWith(prefix)) title = prefix + title;
    }
    return title.trimmed();
}

QString NewDocumentCaption(int docMode, const QDate& today)
{
    return (docMode <= 0 ? QStringLiteral("新资料") : QStringLiteral("新日记")) + today.toString(QStringLiteral("yyMMdd"));
}

QString StoredPictureRef(const QString& name) { return QStringLiteral("template.files\\") + name; }

// The result is built in out and assigned to css only after the last match, which is what leaves
// css untouched when map fails midway. It also keeps the match positions valid, since they refer
// to the original text.
bool MapCssUrls(QString& css, const std::function<bool(const QString& ref, QString& replacement)>& map)
{
    if (!css.contains(QLatin1String("url"), Qt::CaseInsensitive)) return true;
    static const QRegularExpression re(QStringLiteral("url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\\s]*))\\s*\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(css);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString ref;
        // Just one of the three forms (double quoted, single quoted, bare) takes part in a match;
        // the others report a start of -1. Testing the start rather than the text lets url("")
        // count as an empty reference.
        for (int g = 1; g <= 3; ++g)
            if (m.capturedStart(g) >= 0) ref = m.captured(g);
        QString replacement;
        if (!map(ref, replacement)) return false;
        // Copies the text between the previous match and this one. With x.png mapped to y.png, "a
        // url(x.png) b" gives "a ", then the new url, and the " b" follows after the loop.
        out += QStringView(css).mid(last, m.capturedStart(0) - last);
        if (replacement == ref) out += m.captured(0);
        else out += QStringLiteral("url(\"") + replacement + QStringLiteral("\")");
        last = m.capturedEnd(0);
    }
    out += QStringView(css).mid(last);
    css = out;
    return true;
}

PageRefs PageRefs::fromJson(const QJsonObject& o)
{
    auto list = [&o](const char* key) {
        QStringList out;
        // An entry that is not a string becomes an empty one instead of being skipped, so later
        // entries keep their positions, by which references are matched to their elements. A
        // missing key gives an empty list.
        for (const QJsonValue& v : o.value(QLatin1String(key)).toArray()) out << v.toString();
        return out;
    };
    PageRefs r;
    r.imgs = list("imgs");
    r.bodyBackground = o.value(QLatin1String("bg")).toString();
    r.backgrounds = list("bgs");
    r.styles = list("styles");
    r.sheets = list("sheets");
    return r;
}

QJsonObject PageRefs::toJson() const
{
    return {{QStringLiteral("imgs"), QJsonArray::fromStringList(imgs)},
            {QStringLiteral("bg"), bodyBackground},
            {QStringLiteral("bgs"), QJsonArray::fromStringList(backgrounds)},
            {QStringLiteral("styles"), QJsonArray::fromStringList(styles)},
            {QStringLiteral("sheets"), QJsonArray::fromStringList(sheets)}};
}

// Works in place and stops at the first failure, when references handled earlier already hold
// their new values; after false the object is a mix of old and new and should not be written back.
bool PageRefs::map(const std::function<bool(const QString& ref, QString& replacement)>& eachPicture,
                   const std::function<bool(const QString& ref, QString& replacement)>& body)
{
    for (QStringList* list : {&imgs, &backgrounds}) {
        for (QString& ref : *list) {
            QString placed;
            if (!eachPicture(ref, placed)) return false;
            ref = placed;
        }
    }
    const auto inStyle = [&eachPicture](const QString& ref, QString& replacement) {
        if (!eachPicture(ref, replacement)) return false;
        // A changed reference such as template.files\a.png becomes template.files/a.png; an
        // unchanged one is left alone so that MapCssUrls() still sees it as equal and keeps its
        // original spelling.
        if (replacement != ref) replacement.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return true;
    };
    for (QStringList* list : {&styles, &sheets})
        for (QString& css : *list)
            if (!MapCssUrls(css, inStyle)) return false;
    QString placed;
    if (!body(bodyBackground, placed)) return false;
    bodyBackground = placed;
    return true;
}

} // namespace DocumentPage

// Both sides are cleaned first, so ".." steps cannot make an outside path look inside, and the
// added "/" keeps a sibling folder such as "res2" from matching "res".
bool PictureAdmission::isOwnPlace(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    for (const QString& place : {TempDir(), AppDir() + QStringLiteral("res/")})
        if (clean.startsWith(QDir::cleanPath(place) + QLatin1Char('/'))) return true;
    return false;
}

// Takes the path off the refused list as refuse() takes it off the admitted one, so the latest
// decision counts. Paths are compared in cleaned form, and a repeated call adds no duplicate.
void PictureAdmission::admit(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    refused_.removeAll(clean);
    if (!admitted_.contains(clean)) admitted_ << clean;
}

void PictureAdmission::refuse(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    admitted_.removeAll(clean);
    if (!refused_.contains(clean)) refused_ << clean;
}

PictureAdmission::Verdict PictureAdmission::verdict(const QString& path) const
{
    const QString clean = QDir::cleanPath(path);
    // The program's own places are tested first, so a file there counts as admitted even after
    // refuse() was called for it.
    if (isOwnPlace(clean) || admitted_.contains(clean)) return Verdict::Admitted;
    return refused_.contains(clean) ? Verdict::Refused : Verdict::Undecided;
}

// The folder is stored cleaned and with a final "/", because note() and mapped() test membership
// by comparing the start of cleaned paths. The admission is held by reference and must outlive
// this object.
BroughtInPictures::BroughtInPictures(const QString& pageFolder, PictureAdmission& admission)
    : folder_(QDir::cleanPath(QDir(pageFolder).absolutePath()) + QLatin1Char('/')), admission_(admission)
{
}

QString BroughtInPictures::fileOf(const QString& ref) const
{
    const QString path = PagePictures::localPath(ref);
    if (path.isEmpty()) return {};
    // A scheme needs at least two characters before the colon, so "data:" is recognised and gives
    // no file, while the drive in "C:/a.png" is still read as a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(path).hasMatch()) return {};
    return QDir::cleanPath(QFileInfo(path).isAbsolute() ? path : folder_ + path);
}

void BroughtInPictures::note(const QString& ref)
{
    const QString file = fileOf(ref);
    if (file.isEmpty() || file.startsWith(folder_) || PictureAdmission::isOwnPlace(file)) return;
    // Only an existing file with picture content is noted, and once however often the page names
    // it. The list check comes first and spares opening a known file again.
    if (others_.contains(file) || !QFileInfo(file).isFile() || !PagePictures::isPicture(file)) return;
    others_ << file;
}

void BroughtInPictures::decide(bool takeOthers)
{
    takeOthers_ = takeOthers;
    for (const QString& f : std::as_const(others_)) {
        if (takeOthers) admission_.admit(f);
        else admission_.refuse(f);
    }
}

// Gives four outcomes: a file in the page's folder becomes its full path or file URL, a noted file
// does so only if decide() accepted it, a noted but refused one becomes an empty string, and
// everything else comes back as written. Before decide() has run, the answer for noted files is
// not settled.
QString BroughtInPictures::mapped(const QString& ref, bool asUrl) const
{
    const QString file = fileOf(ref);
    if (file.isEmpty()) return ref;
    const auto address = [asUrl](const QString& f) { return asUrl ? QUrl::fromLocalFile(f).toString() : f; };
    if (file.startsWith(folder_)) {
        if (!QFileInfo(file).isFile()) return ref;
        // Files in the page's own folder need no question, but they lie outside the editor's
        // folder later, where PagePictures asks for a verdict; admitting them here lets that copy
        // go through.
        admission_.admit(file);
        return address(file);
    }
    if (!others_.contains(file)) return ref;
    return takeOthers_ ? address(file) : QString();
}

// pictures_ is built from folder_, so folder_ must stay declared before it in the class. Without
// an admission, outside pictures are taken unasked.
PagePictures::PagePictures(const QString& editorFolder, const PictureAdmission* admission)
    : folder_(QDir(editorFolder).absolutePath() + QLatin1Char('/')), pictures_(folder_ + QStringLiteral("template.files/")),
      admission_(admission)
{
}

QString PagePictures::sourceOf(const QString& attribute) const
{
    const QString path = localPath(attribute);
    if (path.isEmpty()) return {};
    // Another kind of address ("data:", "about:", "mailto:"): nothing on the disk.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(path).hasMatch()) return {};
    return QDir::cleanPath(QFileInfo(path).isAbsolute() ? path : folder_ + path);
}

bool PagePictures::isOwn(const QString& path) const { return QDir::cleanPath(path).startsWith(folder_); }

bool PagePictures::isPicture(const QString& path)
{
    QImageReader reader(path);
    if (reader.canRead()) return true;
    // Pictures the program cannot show itself (a Windows metafile of an
    // older page) are still pictures: their content tells.
    static const QMimeDatabase mimes;
    // The type is found from the content alone, so a text file renamed to .jpg does not pass as a
    // picture.
    return mimes.mimeTypeForFile(path, QMimeDatabase::MatchContent).name().startsWith(QLatin1String("image/"));
}

// False tells the caller to blank the reference, not that the save failed. What is no picture is
// also listed in dropped_; an outside picture that is refused or still undecided is turned down
// without being listed.
bool PagePictures::takes(const QString& attribute, const QString& source, const QFileInfo& info)
{
    if (!info.isFile() || !isPicture(source)) {
        dropped_ << attribute;
        qWarning() << "page pictures: a reference that names no picture is dropped";
        return false;
    }
    if (isOwn(source) || !admission_) return true;
    return admission_->verdict(source) == PictureAdmission::Verdict::Admitted;
}

QString PagePictures::localPath(const QString& attribute)
{
    QString p = attribute.trimmed();
    if (p.isEmpty() || p.contains(QLatin1String("http"), Qt::CaseInsensitive)) return {};
    if (p.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive)) p = p.mid(7);
    else if (p.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) p = p.mid(7);
    p = QUrl::fromPercentEncoding(p.toUtf8());
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.startsWith(QLatin1String("//"))) p.remove(0, 1);
    return p;
}

QString PagePictures::freeName(const QString& folder, const QString& name)
{
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!QFileInfo::exists(dir + name)) return name;
    const QFileInfo info(name);
    // Only the last suffix is split off, so "a.b.jpg" is tried as "a.b(1).jpg", then "a.b(2).jpg";
    // a name without a suffix gets the number at its end.
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + suffix;
        if (!QFileInfo::exists(dir + candidate)) return candidate;
    }
}

namespace {

QByteArray fileDigest(const QString& path, bool& ok)
{
    QFile f(path);
    ok = f.open(QIODevice::ReadOnly);
    if (!ok) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The file is hashed as a stream, so a large picture is not loaded whole. The digest means
    // something only when ok is true.
    ok = h.addData(&f);
    return h.result();
}

} // namespace

// Copies source into the picture folder as wantedName, or under a free name
// when that name holds other bytes; the same bytes already there are reused.
bool PagePictures::adopt(const QString& source, const QString& wantedName, QString& name)
{
    QDir().mkpath(pictures_);
    name = wantedName;
    const QString target = pictures_ + wantedName;
    if (QFileInfo::exists(target)) {
        bool okA = false, okB = false;
        const QByteArray a = fileDigest(source, okA);
        const QByteArray b = fileDigest(target, okB);
        // An unreadable source is a failure, but an unreadable target merely counts as different,
        // so the picture goes under a free name and the existing file is left alone.
        if (!okA) return false;
        if (okB && a == b) return true;
        name = freeName(pictures_, wantedName);
    }
    // QFile::copy() does not overwrite; if the name has been taken in the meantime it returns
    // false and so does adopt().
    return QFile::copy(source, pictures_ + name);
}

// Compares bare file names, so a picture used several times on the page gets one entry, at the
// position of its first use.
void PagePictures::keep(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    for (const QString& f : std::as_const(files_))
        if (QFileInfo(f).fileName() == name) return;
    files_ << path;
}

bool PagePictures::place(const QString& src, QString& newSrc)
{
    newSrc = src;
    const QString source = sourceOf(src);
    if (source.isEmpty()) return true; // a web picture or none: stays a link
    const bool absolute = QFileInfo(localPath(src)).isAbsolute();
    const QFileInfo info(source);
    // A relative one in the editor's folder that was never there (a page
    // started from elsewhere) has nothing to pack and stays as written.
    if (!info.exists() && !absolute && isOwn(source)) return true;
    // An absolute path to a missing file also ends here: the reference is blanked and the result
    // is still true, since false is kept for a copy that failed.
    if (!takes(src, source, info)) {
        newSrc.clear();
        return true;
    }
    // Holds only for files directly in the picture folder; these are not copied, just referred to
    // in the stored form. A file in a deeper sub-folder goes through adopt() and ends up one level
    // with the others.
    if (QDir::cleanPath(info.absolutePath()) + QLatin1Char('/') == pictures_) {
        newSrc = DocumentPage::StoredPictureRef(info.fileName());
        keep(info.absoluteFilePath());
        return true;
    }
    QString name;
    // For an editor folder /e, "/pics/a.jpg" is copied to /e/template.files/a.jpg and referred to
    // as "template.files\a.jpg"; name may come back changed, so the reference is made from it and
    // not from the source.
    if (!adopt(info.absoluteFilePath(), info.fileName(), name)) return false;
    newSrc = DocumentPage::StoredPictureRef(name);
    keep(pictures_ + name);
    return true;
}

bool PagePictures::placeBackground(const QString& attribute, qint64 docId, QString& newAttribute)
{
    newAttribute = attribute;
    const QString source = sourceOf(attribute);
    if (source.isEmpty()) return true;
    const bool absolute = QFileInfo(localPath(attribute)).isAbsolute();
    const QFileInfo info(source);
    if (!info.exists() && !absolute && isOwn(source)) return true;
    if (!takes(attribute, source, info)) {
        newAttribute.clear();
        return true;
    }
    // A background already in the picture folder keeps its name, so saving the page again does not
    // put a second prefix in front.
    if (QDir::cleanPath(info.absolutePath()) + QLatin1Char('/') == pictures_) {
        newAttribute = DocumentPage::StoredPictureRef(info.fileName());
        keep(info.absoluteFilePath());
        return true;
    }
    // Document 42 with sky.png gives "42backgroundsky.png", which also keeps it apart from an img
    // of the same file name.
    const QString wanted = QString::number(docId) + QStringLiteral("background") + info.fileName();
    QString name;
    if (!adopt(info.absoluteFilePath(), wanted, name)) return false;
    newAttribute = DocumentPage::StoredPictureRef(name);
    keep(pictures_ + name);
    return true;
}

// The buffer writes straight into out, so after false it may hold a header and some entries and
// must not be used. With no pictures kept, the result is the header alone.
bool PagePictures::bundle(QByteArray& out) const
{
    out.clear();
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    try {
        WriteBundleHeader(buffer);
        for (const QString& f : files_) {
            QFile probe(f);
            // Opening each file beforehand turns an unreadable picture into a plain false before
            // its entry is begun.
            if (!probe.open(QIODevice::ReadOnly)) return false;
            probe.close();
            AddFileToBundle(buffer, f, QString());
        }
    } catch (const BundleError&) {
        return false;
    }
    return true;
}
