#pragma once
// Free-standing text routines: pinyin initials of Chinese names, cutting and
// wrapping by code page 936 bytes without splitting a character, replacing
// and copying text, weekday and star-sign names, clearing the input controls
// of an editor and the average character width of a font.
#include <QDate>
#include <QFontMetrics>
#include <QSize>
#include <QString>

class QWidget;

// The initial of one character: a single-byte character comes back as it is;
// a GB2312 Chinese character gives its upper-case initial ("[" for strokes and
// radicals of level 2); anything else gives "?".
QString PinyinInitial(const QString& ch);

// The initials of the leading run of Chinese characters of the trimmed text
// ("张三" → "ZS", "王A" → "W", "A王" → "").
QString PinyinInitials(const QString& text);

// The text when it takes fewer than maxBytes bytes; else its longest prefix of
// at most maxBytes bytes that ends on a whole character.
QString TruncateGbk(const QString& text, int maxBytes);

// How many characters of a text a list, tree, planner or caption lays out.
inline constexpr qsizetype kDisplayPrefixChars = 300;
// How many characters a reader takes of a text that views only show:
// DisplayPrefix shows these exactly as it shows the whole text.
inline constexpr qsizetype kDisplayReadChars = kDisplayPrefixChars + 1;

// What a view does with the line breaks of the text it shows.
enum class DisplayBreaks {
    FirstLine, // only the first line shows
    AsBlanks,  // one line: each break ("\r\n", "\n", "\r") shows as a blank
    Keep,      // the lines stay (tool tips, the boxes of the planners)
};

// The part of a text that a view lays out: never more than maxChars
// characters (a text cut there ends in "…", and a character is never split),
// with its line breaks as breaks says. The editors keep the whole text; this
// is for lists, trees, planners and captions, which must stay quick whatever
// was pasted. A short one-line text comes back as it is.
QString DisplayPrefix(const QString& text, DisplayBreaks breaks = DisplayBreaks::FirstLine,
                      qsizetype maxChars = kDisplayPrefixChars);

// Breaks a long text for a tool tip: two carriage returns at every width-th
// byte position, before a character that starts there and after one that
// does not. Texts shorter than width + width / 10 bytes are unchanged.
QString WrapGbkText(const QString& text, int width);

// Replaces every occurrence of find, left to right; replacements are not
// searched again. An empty find leaves the text unchanged.
QString ReplaceAll(const QString& text, const QString& find, const QString& replacement,
                   bool caseSensitive);

// count characters of text from the first marker (includeMarker) or from just
// after it; from the start when the marker does not occur.
QString CopyAfterMarker(const QString& text, const QString& marker, int count, bool includeMarker);

// "星期日" ... "星期六"; empty for an invalid date.
QString WeekdayName(const QDate& date);

// The star sign of the date's month and day; empty for an invalid date.
QString StarSignName(const QDate& date);

// Empties control and every input control inside it: spin boxes get 0, text
// edits an empty text, combo boxes no text and no selection, item views no
// selection, check boxes are unchecked. False only for no control.
bool ClearControls(QWidget* control);

// ClearControls on each child of the form.
void ClearFormControls(QWidget* form);

// The average width of the 52 Latin letters and the text height of the font.
QSize GetAverageCharWidth(const QFontMetrics& metrics);
