/*
 * Turns plain values such as sizes, addresses, colours and file names into mark-up, dialog filters
 * and captions, and prepares foreign pages for pasting. The functions keep no state between calls
 * except constant patterns and lists. Most are a single step; ImportedHtml() is the long one: it
 * cuts out the body, collects the picture addresses, settles which may be used and only then
 * rewrites them.
 */
#include "documents/EditorMarkup.h"

#include "core/FileRoutines.h"
#include "documents/DocumentPageFormat.h"
#include "platform/VclColor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace EditorMarkup {

// The pieces are joined without line breaks. With zero or negative rows the loop never runs and an
// empty table element comes back; with no columns the rows are empty.
QString TableHtml(int rows, int columns, int border, int widthPercent)
{
    QString html = QStringLiteral("<table width=\"%1%\" border=\"%2\" bordercolor=\"#000000\" cellspacing=\"0\" "
                                  "cellpadding=\"0\">")
                       .arg(widthPercent)
                       .arg(border);
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("  <tr>");
        for (int c = 0; c < columns; ++c) html += QStringLiteral("    <td>&nbsp;</td>");
        html += QStringLiteral("  </tr>");
    }
    return html + QStringLiteral("</table>");
}

// Both values are trimmed before they are tested, so an address of blanks gives no link even when
// there is a text. The two go in through one arg() call: an address holding a%2Fb keeps its %2F,
// where a second chained arg() would take the %2 for its placeholder.
QString LinkHtml(const QString& address, const QString& text)
{
    const QString url = address.trimmed();
    const QString shown = text.trimmed().isEmpty() ? url : text.trimmed();
    if (url.isEmpty() || shown.isEmpty()) return {};
    return QStringLiteral("<a href=\"%1\" target=\"_blank\">%2</A> ").arg(url.toHtmlEscaped(), shown.toHtmlEscaped());
}

QString PictureHtml(const QString& path) { return QStringLiteral("<img src=\"%1\">").arg(path.toHtmlEscaped()); }

// The three kinds share the closing attributes in tail, so a change there reaches all of them.
QString MediaHtml(Media kind, const QString& player, const QString& path)
{
    const QString p = path.toHtmlEscaped();
    const QString cab = player.toHtmlEscaped();
    const QString tail = QStringLiteral(
        " type=application/x-oleobject ShowDisplay=\"true\" ShowStatusBar=\"true\" autostart=\"true\" loop=\"true\">");
    switch (kind) {
    case Media::Sound:
        return QStringLiteral("<EMBED codeBase=%1#Version=5,1,52,701  src=\"%2\" width=180 height=100").arg(cab, p) + tail;
    case Media::Video:
        return QStringLiteral("<EMBED codeBase=%1#Version=5,1,52,701  src=\"%2\" width=300 height=300").arg(cab, p) + tail;
    case Media::Flash:
        return QStringLiteral("<EMBED codeBase=\"%1#Version=5,1,52,701\"  src=\"%2\" width=\"300\" height=\"300\"")
                   .arg(cab, p) +
               tail;
    }
    return {};
}

QString MediaDialogTitle(Media kind)
{
    switch (kind) {
    case Media::Sound: return QStringLiteral("插入声音文件");
    case Media::Video: return QStringLiteral("插入多媒体文件");
    case Media::Flash: return QStringLiteral("插入flash");
    }
    return {};
}

QString MediaFilter(Media kind)
{
    switch (kind) {
    case Media::Sound:
        return QStringLiteral("音乐文件(*.mp3,*.rm,*.wma,*.mid,*.wav,*.m3u)|*.mp3;*.rm;*.wma;,*.mid;*.wav;*.m3u|"
                              "Mp3(*.mp3)|*.mp3|RM(*.rm)|*.rm|Mid(*.mid)|*.mid|所有文件(*.*)|*.*");
    case Media::Video:
        return QStringLiteral("视频文件(*.rm,*.rmvb,*.avi.*.mpg.*.mpeg,*.wmv,*.asf)|"
                              "*.rm;*.rmvb;*.avi;*.mpg;*.mpeg;*.wmv;*.asf|所有文件(*.*)|*.*");
    case Media::Flash: return QStringLiteral("Flash(*.swf)|*.swf");
    }
    return {};
}

// Sound and video share one folder. The path is relative and ends in a slash, ready to be appended
// to a base folder.
QString MediaFolder(Media kind)
{
    return kind == Media::Flash ? QStringLiteral("res/flash/") : QStringLiteral("res/sound/");
}

// Each channel is padded to two hex digits, without which the digits would shift: red 255, green
// 128, blue 0 gives #FF8000. Alpha is dropped.
QString HtmlColor(const QColor& color)
{
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString HtmlColorOfValue(quint32 bgrValue) { return HtmlColor(VclColor::fromValue(bgrValue)); }

// Walks the parts in pairs, so a last caption without patterns is left out. Commas separate
// patterns as well as semicolons and empty pieces are skipped: "*.wma;,*.mid" yields two patterns.
// "Flash(*.swf)|*.swf" becomes "Flash(*.swf) (*.swf)".
QString QtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty()) patterns << p.trimmed();
        // "*.*" means every file on Windows; "*" says so here.
        for (QString& p : patterns)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

QStringList FontSizeItems()
{
    return {QStringLiteral("1 (8 pt)"), QStringLiteral("2 (10pt)"), QStringLiteral("3 (12pt)"), QStringLiteral("4 (14pt)"),
            QStringLiteral("5 (18pt)"), QStringLiteral("6 (24pt)"), QStringLiteral("7 (36pt)")};
}

bool IsWeatherIcon(const QString& fileName)
{
    if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('.'))) return false;
    static const QStringList known{QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("jpg"),
                                   QStringLiteral("jpeg"), QStringLiteral("ico"), QStringLiteral("emf")};
    return known.contains(QFileInfo(fileName).suffix().toLower());
}

// Cuts at the first place the extension occurs, in any case: both sun.gif and sun.gif.gif give
// sun. The search starts at 1 so that the caption cannot become empty; a name without a dot comes
// back whole.
QString WeatherCaption(const QString& fileName)
{
    const QString ext = QLatin1Char('.') + QFileInfo(fileName).suffix();
    const int at = fileName.indexOf(ext, 1, Qt::CaseInsensitive);
    return at > 0 ? fileName.left(at) : fileName;
}

QStringList WeatherIconFiles(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    // Files with the hidden attribute are listed on purpose; IsWeatherIcon() then drops the names
    // starting with a dot. A folder that does not exist gives an empty list.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (IsWeatherIcon(f.fileName())) out << f.fileName();
    return out;
}

// Other extensions are kept and added to: page.txt becomes page.txt.htm, while page.HTM stays as
// it is.
QString ExportFileName(const QString& chosen)
{
    const QString ext = QFileInfo(chosen).suffix().toLower();
    if (ext == QLatin1String("html") || ext == QLatin1String("htm")) return chosen;
    return chosen + QStringLiteral(".htm");
}

QString ImportedHtml(const QString& page, const QString& pageFolder, PictureAdmission* admission,
                     const std::function<bool(const QStringList& others)>& takeOthers)
{
    QString html = page;
    html.replace(QStringLiteral("v:imagedata"), QStringLiteral("img "));
    static const QRegularExpression bodyOpen(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch open = bodyOpen.match(html);
    if (open.hasMatch()) {
        const int from = open.capturedEnd();
        // A body that is never closed runs to the end of the text, and a page without a body tag
        // is kept whole.
        const int to = html.indexOf(QStringLiteral("</body"), from, Qt::CaseInsensitive);
        html = html.mid(from, to < 0 ? -1 : to - from);
    }
    // src of every picture: those of the page's folder (and below) become
    // absolute file paths; those elsewhere are taken only when the user
    // agrees, asked once, and are dropped otherwise.
    static const QRegularExpression src(
        QStringLiteral("(<img\\b[^>]*?\\bsrc\\s*=\\s*)(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern has one group for each way of quoting: double, single or none. The test is for
    // null, not empty, because a group that took no part is null while src="" gives an empty value
    // that must be kept.
    const auto valueOf = [](const QRegularExpressionMatch& m) {
        QString value = m.captured(2);
        if (value.isNull()) value = m.captured(3);
        if (value.isNull()) value = m.captured(4);
        return value;
    };
    // Stands in when the caller passes no admission; what is admitted into it is lost on return.
    PictureAdmission throwaway;
    BroughtInPictures pictures(pageFolder, admission ? *admission : throwaway);
    // Two passes are needed: the question to the user names all outside pictures at once, so every
    // address has to be noted before the first one is rewritten.
    for (QRegularExpressionMatchIterator it = src.globalMatch(html); it.hasNext();) pictures.note(valueOf(it.next()));
    // takeOthers is called only when there are outside pictures. Without a callback the answer is
    // no.
    pictures.decide(!pictures.others().isEmpty() && takeOthers && takeOthers(pictures.others()));
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = src.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString value = valueOf(m);
        const QString mapped = pictures.mapped(value, false);
        // An unchanged address is left in place with its own quoting; the text is copied later,
        // since last does not move. A changed one is written in double quotes, so src=a.png can
        // become src="C:/page/a.png" with the attributes around it untouched.
        if (mapped == value) continue;
        out += html.mid(last, m.capturedStart() - last) + m.captured(1) + QLatin1Char('"') + mapped.toHtmlEscaped() +
               QLatin1Char('"');
        last = m.capturedEnd();
    }
    out += html.mid(last);
    return out;
}

QString ReadPageFile(const QString& path, bool* ok)
{
    // Set first, so that each early return reports failure; only ok tells an unreadable file from
    // an empty one.
    if (ok) *ok = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    f.close();
    static const QRegularExpression utf8(QStringLiteral("charset\\s*=\\s*[\"']?utf-?8"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The declaration is looked for in the first 4096 bytes only. Latin-1 maps every byte to one
    // character, so the search works before the encoding is known.
    if (bytes.startsWith("\xEF\xBB\xBF") || utf8.match(QString::fromLatin1(bytes.left(4096))).hasMatch()) {
        QString text;
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        const QStringList lines = QString::fromUtf8(body).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        // A line break at the end of the file leaves an empty last piece, which adds no blank:
        // "a", break, "b", break gives "a b ".
        for (int i = 0; i < lines.size(); ++i)
            if (i + 1 < lines.size() || !lines[i].isEmpty()) text += lines[i] + QLatin1Char(' ');
        if (ok) *ok = true;
        return text;
    }
    try {
        // Reads the file again by its path, since the bytes above served only to find the
        // encoding. A FileError leaves ok false.
        const QString text = ReadTextFile(path);
        if (ok) *ok = true;
        return text;
    } catch (const FileError&) {
        return {};
    }
}

} // namespace EditorMarkup
