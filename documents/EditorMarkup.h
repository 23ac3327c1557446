#pragma once
// The mark-up and file rules of the HTML editors' commands, without
// widgets: what a table, a link, a picture or a media file pastes, the
// colours a command sends, the file filters of the dialogs, the weather
// icon menu's items, the export name and the text of an imported page.
// Every value pasted into mark-up is escaped, so a quote or "<" in an
// address, a text or a path stays text.
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

class PictureAdmission;

namespace EditorMarkup {

// An empty table: rows x columns cells of "&nbsp;", border and width (per
// cent) as given, on one line.
QString TableHtml(int rows, int columns, int border, int widthPercent);
// A link opening in a new window, followed by one blank; the address shows
// when the text is blank. Empty when the trimmed address or text is blank.
QString LinkHtml(const QString& address, const QString& text);
// A picture by its full path.
QString PictureHtml(const QString& path);

enum class Media { Sound, Video, Flash };
// The EMBED tag of a media file; player is the address of the player
// control the tag names.
QString MediaHtml(Media kind, const QString& player, const QString& path);
// The open dialog of a media kind: title, filter (captions kept) and the
// start folder below the program folder ("res/sound/", "res/flash/").
QString MediaDialogTitle(Media kind);
QString MediaFilter(Media kind);
QString MediaFolder(Media kind);

// A colour as a page writes it: "#RRGGBB" with upper-case digits.
QString HtmlColor(const QColor& color);
// The same for a colour value in blue-green-red order (0x00BBGGRR).
QString HtmlColorOfValue(quint32 bgrValue);

// A filter text of the form "caption|patterns|caption|patterns" (patterns
// separated by ";") as a file dialog's filter: "caption (p1 p2);;...".
QString QtFilter(const QString& filter);

// The sizes of the font-size box; position + 1 is the size sent.
QStringList FontSizeItems();

// Weather icons: a file that is a picture of the menu (not hidden, known
// extension in any case), the caption of its item, and the icon files of a
// folder in name order.
bool IsWeatherIcon(const QString& fileName);
QString WeatherCaption(const QString& fileName);
QStringList WeatherIconFiles(const QString& folder);

// The name an export is written to: ".htm" appended unless the name ends
// in ".html" or ".htm" (any case).
QString ExportFileName(const QString& chosen);

// An imported page as it is pasted: Word's "v:imagedata" picture elements
// made plain pictures, only what the body holds, and the pictures of the
// page's folder (and below) given by absolute paths (when the file exists)
// so the next save packs them. Pictures it names elsewhere are taken only
// when takeOthers agrees (asked once, with all of them), else their src is
// emptied. Every picture taken is admitted into admission.
QString ImportedHtml(const QString& page, const QString& pageFolder, PictureAdmission* admission = nullptr,
                     const std::function<bool(const QStringList& others)>& takeOthers = {});

// The text of a page file: a page declaring UTF-8 is read as such, other
// pages in code page 936; each line followed by one blank.
QString ReadPageFile(const QString& path, bool* ok = nullptr);

} // namespace EditorMarkup
