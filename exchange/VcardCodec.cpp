#include "exchange/VcardCodec.h"

#include "exchange/ICalWriter.h"
#include "exchange/VcardFieldMap.h"
#include "core/LunarCalendar.h"
#include "core/PersonName.h"
#include "platform/Gbk.h"

#include <QByteArrayList>
#include <algorithm>
#include <cctype>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

namespace {

bool hasLineBreak(const QString& v)
{
    return v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r'));
}

// Quoted-printable of the bytes, lines kept under 76 characters with soft
// breaks.
QByteArray vcardQuotedPrintable(const QByteArray& bytes)
{
    QByteArray out;
    int lineLength = 0;
    for (const char ch : bytes) {
        const uchar u = uchar(ch);
        QByteArray piece;
        if (u >= 33 && u <= 126 && u != '=') piece = QByteArray(1, ch);
        else piece = "=" + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        if (lineLength + piece.size() > 73) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    }
    return out;
}

// One 2.1 line: "name:value", or, for a value that would break the card,
// "name;CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:..." of its code page 936 bytes.
QByteArray vcard21Line(const char* name, const QString& value, bool structured = false)
{
    const bool semicolon = structured && value.contains(QLatin1Char(';'));
    if (!hasLineBreak(value) && !semicolon) return QByteArray(name) + ':' + Gbk::encode(value) + "\r\n";
    QString v = value;
    if (structured) v.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    return QByteArray(name) + ";CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:" + vcardQuotedPrintable(Gbk::encode(v)) +
           "\r\n";
}

// ---- reading --------------------------------------------------------------

struct VcardProperty {
    QByteArray name;           // upper-cased, group prefix removed
    QList<QByteArray> params;  // upper-cased "KEY=VALUE" or bare types
    QByteArray value;          // raw bytes, unfolded
    QByteArray raw;            // the whole line as written, unfolded
    QByteArray head;           // raw up to the value's ":" (name and parameters as written)
    QByteArray folded;         // the line as written, folds kept (breaks as CR LF)
    int line = 0;              // the file line it starts on (from 1)
};

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder d(QStringDecoder::Utf8);
    const QString text = d.decode(bytes);  // converts only when made a text
    return !d.hasError();
}

// Whether the parameters mark a quoted-printable value (vCard 2.1).
bool vcardQuotedPrintableParams(const QList<QByteArray>& params)
{
    for (const QByteArray& prm : params)
        if (prm == "ENCODING=QUOTED-PRINTABLE" || prm == "QUOTED-PRINTABLE") return true;
    return false;
}

// The parts of a text split at sep outside double quotes.
QByteArrayList vcardSplitOutsideQuotes(const QByteArray& text, char sep)
{
    QByteArrayList parts;
    QByteArray cur;
    bool quoted = false;
    for (const char ch : text) {
        if (ch == '"') quoted = !quoted;
        if (ch == sep && !quoted) {
            parts << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    parts << cur;
    return parts;
}

// One unfolded content line split into name, parameters and value: the
// name and parameters end at the first ":" outside double quotes, the
// parameters are split at ";" outside them. False for a line without ":".
bool vcardSplitLine(const QByteArray& line, VcardProperty& p)
{
    int colon = -1;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0) return false;
    p.head = line.left(colon);
    QByteArrayList head = vcardSplitOutsideQuotes(p.head, ';');
    p.name = head.takeFirst().trimmed().toUpper();
    const int dot = p.name.lastIndexOf('.');
    if (dot >= 0) p.name = p.name.mid(dot + 1);
    p.params.clear();
    for (const QByteArray& h : head) p.params << h.trimmed().toUpper();
    p.value = line.mid(colon + 1);
    p.raw = line;
    return true;
}

// The physical lines of the text with the line number each starts on: CR LF,
// LF and a CR alone each end a line.
struct VcardPhysical {
    QByteArray text;
    int number;
};

QList<VcardPhysical> vcardPhysicalLines(const QByteArray& text)
{
    QList<VcardPhysical> out;
    int from = 0, number = 1;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        out << VcardPhysical{text.mid(from, i - from), number++};
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        from = i + 1;
    }
    if (!out.isEmpty() && out.last().text.isEmpty()) out.removeLast();
    return out;
}

// The content lines of a file, unfolded before they are split (a line
// break followed by a blank or a tab joins, wherever it falls: inside a
// name, a parameter or a UTF-8 sequence), and a 2.1 quoted-printable soft
// break ("=" at the end) joined. Each line keeps its bytes as written,
// folds included (breaks as CR LF), so an unchanged line can go out as it
// came in.
QList<VcardProperty> vcardProperties(const QByteArray& bytes)
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    struct Logical {
        QByteArray line, folded;
        int number = 0;
    };
    QList<Logical> logical;
    bool open = false;
    // Whether the open line is a quoted-printable value ending in a soft break.
    auto softBreak = [&logical]() {
        const Logical& l = logical.last();
        if (!l.line.endsWith('=')) return false;
        VcardProperty p;
        return vcardSplitLine(l.line, p) && vcardQuotedPrintableParams(p.params);
    };
    // A line that starts with a blank and two hex digits continues an
    // escape ("=" then "E7") that a writer folding at 75 octets cut, not a
    // quoted-printable soft break followed by a blank.
    auto cutEscape = [](const QByteArray& line) {
        return line.size() >= 3 && (line[0] == ' ' || line[0] == '\t') && isxdigit(uchar(line[1])) &&
               isxdigit(uchar(line[2]));
    };
    for (const VcardPhysical& ph : vcardPhysicalLines(text)) {
        const QByteArray& line = ph.text;
        if (open && softBreak() && !cutEscape(line)) {
            logical.last().line.chop(1);
            logical.last().line += line;
            logical.last().folded += "\r\n" + line;
        } else if (open && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            logical.last().line += line.mid(1);
            logical.last().folded += "\r\n" + line;
        } else if (line.trimmed().isEmpty()) {
            open = false;
        } else {
            logical << Logical{line, line, ph.number};
            open = true;
        }
    }
    QList<VcardProperty> out;
    for (const Logical& l : logical) {
        VcardProperty p;
        if (!vcardSplitLine(l.line, p)) continue;
        p.folded = l.folded;
        p.line = l.number;
        out << p;
    }
    return out;
}

QByteArray decodedQuotedPrintable(const QByteArray& v)
{
    QByteArray out;
    for (int i = 0; i < v.size(); ++i) {
        if (v[i] == '=' && i + 2 < v.size()) {
            bool ok = false;
            const int code = v.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(code);
                i += 2;
                continue;
            }
        }
        out += v[i];
    }
    return out;
}

// The types of a property in any form: "WORK", "TYPE=WORK,VOICE",
// TYPE="work,voice".
QSet<QByteArray> vcardTypes(const QList<QByteArray>& params)
{
    QSet<QByteArray> types;
    for (QByteArray prm : params) {
        if (prm.startsWith("TYPE=")) prm = prm.mid(5);
        else if (prm.contains('=')) continue;
        prm.replace('"', "");
        for (const QByteArray& t : prm.split(','))
            if (!t.trimmed().isEmpty()) types.insert(t.trimmed());
    }
    return types;
}

QString paramValue(const QList<QByteArray>& params, const QByteArray& key)
{
    for (const QByteArray& prm : params)
        if (prm.startsWith(key + '=')) return QString::fromLatin1(prm.mid(key.size() + 1)).remove(QLatin1Char('"'));
    return {};
}

// Undoes the 3.0/4.0 escapes (and a 2.1 "\;"): "\n" a line break, "\x" x.
QString vcardUnescaped(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (int i = 0; i < v.size(); ++i) {
        if (v.at(i) == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v.at(++i);
            if (n == QLatin1Char('n') || n == QLatin1Char('N')) out += QLatin1Char('\n');
            else out += n;
        } else {
            out += v.at(i);
        }
    }
    return out;
}

// Undoes in a 2.1 value the escapes other programs write into it as into
// a 3.0 one; any other backslash stays.
QString vcardUnescaped21(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        const QChar n = i + 1 < v.size() ? v.at(i + 1) : QChar();
        if (c == QLatin1Char('\\') && (n == QLatin1Char('n') || n == QLatin1Char('N'))) {
            out += QLatin1Char('\n');
            ++i;
        } else if (c == QLatin1Char('\\') && (n == QLatin1Char(',') || n == QLatin1Char(';') || n == QLatin1Char('\\'))) {
            out += n;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The components of a structured value, split at unescaped ";".
QStringList vcardComponents(const QString& v)
{
    QStringList parts;
    QString cur;
    for (int i = 0; i < v.size(); ++i) {
        if (v.at(i) == QLatin1Char('\\') && i + 1 < v.size()) {
            cur += v.at(i);
            cur += v.at(++i);
        } else if (v.at(i) == QLatin1Char(';')) {
            parts << cur;
            cur.clear();
        } else {
            cur += v.at(i);
        }
    }
    parts << cur;
    return parts;
}

// The name of a card without FN: family name, then given name; a space
// between them only where two Latin letters or digits would meet.
QString vcardNameFromParts(const QString& family, const QString& given)
{
    const QString f = family.trimmed();
    const QString g = given.trimmed();
    if (f.isEmpty() || g.isEmpty()) return f + g;
    auto latin = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
    return latin(f.back()) && latin(g.front()) ? f + QLatin1Char(' ') + g : f + g;
}

// A BDAY value as a date: "yyyyMMdd", "yyyy-MM-dd", either with a time after
// it. Invalid for anything else (a date without year, a text).
QDate vcardBirthday(const QString& value)
{
    const QString v = value.trimmed();
    if (v.size() >= 10 && v.at(4) == QLatin1Char('-')) return QDate::fromString(v.left(10), QStringLiteral("yyyy-MM-dd"));
    if (v.size() >= 8) return QDate::fromString(v.left(8), QStringLiteral("yyyyMMdd"));
    return {};
}

// A lunar BDAY value ("yyyy-MM-dd" or "yyyyMMdd" of the lunar year, month and
// day) as the contact editor stores it, "yyyy-MM-dd"; empty unless it is a
// lunar date of the years the lunar calendar covers.
QString vcardLunarBirthday(const QString& value)
{
    QString digits = value.trimmed();
    if (digits.size() >= 10 && digits.at(4) == QLatin1Char('-') && digits.at(7) == QLatin1Char('-'))
        digits = digits.left(4) + digits.mid(5, 2) + digits.mid(8, 2);
    digits = digits.left(8);
    bool ok = digits.size() == 8;
    for (const QChar c : digits) ok = ok && c.isDigit();
    if (!ok) return {};
    const int y = digits.left(4).toInt(), m = digits.mid(4, 2).toInt(), d = digits.mid(6, 2).toInt();
    if (!LunarToSolar(y, m, d).isValid()) return {};
    return digits.left(4) + QLatin1Char('-') + digits.mid(4, 2) + QLatin1Char('-') + digits.mid(6, 2);
}

// Whether a line marks its date as a Chinese lunar one (CALSCALE=chinese).
bool vcardLunarScale(const VcardProperty& p)
{
    const QString scale = paramValue(p.params, "CALSCALE");
    return scale.contains(QLatin1String("CHINESE"), Qt::CaseInsensitive) ||
           scale.contains(QLatin1String("LUNAR"), Qt::CaseInsensitive);
}

// Why a date line gives no date (its reader could not read the value).
QString vcardUnreadableDay(const QByteArray& name, const QString& value, bool lunar)
{
    if (value.startsWith(QLatin1String("--"))) {
        const QString shown = name == "BDAY"                   ? QStringLiteral("生日")
            : name == "ANNIVERSARY" || name == "X-ANNIVERSARY" ? QStringLiteral("纪念日")
                                                               : QStringLiteral("农历生日");
        return QStringLiteral("%1“%2”没有年份").arg(shown, value);
    }
    if (lunar) return QStringLiteral("“%1”无法识别为农历日期").arg(value);
    return QStringLiteral("“%1”无法识别为日期").arg(value);
}

// A BDAY (or X-ALTBDAY) line into the contact: a lunar one (CALSCALE=chinese)
// as the lunar birthday, a Gregorian BDAY as the date. A lunar birthday
// wins over a Gregorian one, as the contact holds one kind. A date without
// a year ("--0515") or a value that is no date cannot be held and is noted.
void vcardTakeBirthday(VcardContact& out, const VcardProperty& p, const QString& value)
{
    const bool lunar = vcardLunarScale(p);
    auto note = [&] {
        out.notes.append({p.line, vcardUnreadableDay(p.name, value, lunar) + QStringLiteral("，未导入此项")});
    };
    if (value.startsWith(QLatin1String("--"))) {
        note();
        return;
    }
    if (lunar) {
        const QString lunarDay = vcardLunarBirthday(value);
        if (lunarDay.isEmpty()) {
            note();
            return;
        }
        out.lunarBirthday = lunarDay;
        out.glrq = QDate();
    } else if (p.name == "BDAY") {
        const QDate d = vcardBirthday(value);
        if (!d.isValid()) {
            note();
            return;
        }
        if (out.lunarBirthday.isEmpty()) out.glrq = d;
    }
}

// The properties of one card (BEGIN to END, nested cards left out) as a
// contact: the fields through the mapping the sync shares, every value of
// those kinds that no field takes noted with its line; gender and birthdays
// as the import reads them.
VcardContact vcardContactOf(const QList<VcardProperty>& props, int line)
{
    VcardContact out;
    out.line = line;
    QList<VcardFieldMap::Line> lines;
    lines.reserve(props.size());
    for (const VcardProperty& p : props) lines << VcardFieldMap::Line{p.name, p.params, p.value, p.line};
    const VcardFieldMap::Form form = VcardFieldMap::formOf(lines);
    const VcardFieldMap::Placement placed = VcardFieldMap::place(lines);
    for (const VcardFieldMap::Field& f : VcardFieldMap::fields())
        if (placed[f.slot] >= 0) out.*(f.member) = VcardFieldMap::fieldText(lines[placed[f.slot]], f.component, form);
    out.surname = out.surname.trimmed();
    out.givenName = out.givenName.trimmed();
    out.notes = VcardFieldMap::damaged(lines, form, QStringLiteral("未导入"));
    out.notes += VcardFieldMap::unplaced(lines, placed, form);
    for (const VcardProperty& p : props) {
        const QString text = VcardCodec::decodedValue(p.value, p.params, form.utf8);
        if (p.name == "X-WAB-GENDER") {
            out.uxb = text.trimmed() == QLatin1String("2") ? QStringLiteral("男") : QStringLiteral("女");
        } else if (p.name == "GENDER") {
            const QString g = vcardComponents(text).value(0).trimmed().toUpper();
            if (g == QLatin1String("M")) out.uxb = QStringLiteral("男");
            else if (g == QLatin1String("F")) out.uxb = QStringLiteral("女");
        } else if (p.name == "BDAY" || p.name == "X-ALTBDAY") {
            vcardTakeBirthday(out, p, VcardCodec::dayValue(p.params, text.trimmed()));
        }
    }
    out.uname = VcardCodec::cardName(out.uname, out.surname, out.givenName, out.uwkaddress);
    return out;
}

template <typename Line>
bool vcardIsBegin(const Line& p)
{
    return p.name == "BEGIN" && p.value.trimmed().toUpper() == "VCARD";
}
template <typename Line>
bool vcardIsEnd(const Line& p)
{
    return p.name == "END" && p.value.trimmed().toUpper() == "VCARD";
}

// Where the cards of the lines lie (VcardCodec::cardSpans).
template <typename Line>
QList<VcardCodec::CardSpan> vcardSpansOf(const QList<Line>& lines)
{
    QList<VcardCodec::CardSpan> out;
    int depth = 0; // 1 inside a card, more inside a card nested in it
    // The last line read at the current depth (a 2.1 AGENT without a value
    // is followed by the agent's own card).
    QByteArray previousName, previousValue;
    for (int i = 0; i < int(lines.size()); ++i) {
        const Line& p = lines.at(i);
        if (vcardIsBegin(p)) {
            const bool agent = depth > 0 && previousName == "AGENT" && previousValue.trimmed().isEmpty();
            if (depth > 0 && !agent) {
                // The open card lost its END: it ends where this one begins.
                out.last().end = i;
                out.last().ended = false;
                depth = 0;
            }
            if (++depth == 1) out << VcardCodec::CardSpan{i, -1, true};
            previousName.clear();
            continue;
        }
        if (depth == 0) continue;
        if (vcardIsEnd(p)) {
            if (--depth == 0) out.last().end = i;
            previousName.clear();
            continue;
        }
        previousName = p.name;
        previousValue = p.value;
    }
    if (depth > 0) {
        out.last().end = int(lines.size());
        out.last().ended = false;
    }
    return out;
}

// The lines directly inside a card (a card of an AGENT value left out).
template <typename Line>
QList<Line> vcardLinesIn(const QList<Line>& lines, const VcardCodec::CardSpan& span)
{
    QList<Line> out;
    int depth = 0;
    for (int i = span.begin + 1; i < span.end; ++i) {
        const Line& p = lines.at(i);
        if (vcardIsBegin(p))
            ++depth;
        else if (vcardIsEnd(p))
            --depth;
        else if (depth == 0)
            out << p;
    }
    return out;
}

// Whether the lines of a card hold no name and no value (blankCard).
template <typename Line>
bool vcardBlank(const QList<Line>& lines)
{
    static const QSet<QByteArray> bookkeeping{"VERSION", "UID", "REV", "PRODID"};
    for (const Line& p : lines) {
        if (bookkeeping.contains(p.name)) continue;
        for (const char c : p.value)
            if (c != ';' && c != ',' && c != ' ' && c != '\t') return false;
    }
    return true;
}

} // namespace

QList<VcardCodec::ContentLine> VcardCodec::contentLines(const QByteArray& bytes)
{
    QList<ContentLine> out;
    for (const VcardProperty& p : vcardProperties(bytes))
        out << ContentLine{p.name, p.params, p.value, p.raw, p.head, p.folded};
    return out;
}

bool VcardCodec::contentLine(const QByteArray& unfolded, ContentLine& out)
{
    VcardProperty p;
    if (!vcardSplitLine(unfolded, p)) return false;
    out = ContentLine{p.name, p.params, p.value, p.raw, p.head, p.raw};
    return true;
}

QStringList VcardCodec::headParts(const QString& head)
{
    QStringList out;
    for (const QByteArray& part : vcardSplitOutsideQuotes(head.toUtf8(), ';')) out << QString::fromUtf8(part);
    return out;
}

QString VcardCodec::unescapedText(const QString& value)
{
    return vcardUnescaped(value);
}

QString VcardCodec::unescaped21Text(const QString& value)
{
    return vcardUnescaped21(value);
}

bool VcardCodec::isQuotedPrintable(const QList<QByteArray>& params)
{
    return vcardQuotedPrintableParams(params);
}

QByteArray VcardCodec::quotedPrintableDecoded(const QByteArray& value)
{
    return decodedQuotedPrintable(value);
}

QString VcardCodec::decodedValue(const QByteArray& value, const QList<QByteArray>& params, bool utf8Card)
{
    QByteArray bytes = vcardQuotedPrintableParams(params) ? decodedQuotedPrintable(value) : value;
    // A NUL byte is damage, never text (VcardFieldMap::damaged names it).
    bytes.replace('\0', QByteArray());
    const QString charset = paramValue(params, "CHARSET").trimmed().toUpper();
    if (charset.isEmpty()) return utf8Card ? QString::fromUtf8(bytes) : Gbk::decode(bytes);
    if (charset.startsWith(QLatin1String("UTF"))) return QString::fromUtf8(bytes);
    if (charset == QLatin1String("ISO-8859-1") || charset == QLatin1String("LATIN1") ||
        charset == QLatin1String("US-ASCII") || charset == QLatin1String("ASCII"))
        return QString::fromLatin1(bytes);
    // GBK, GB2312, GB18030 and the charsets of older Chinese phones.
    return Gbk::decode(bytes);
}

QString VcardCodec::nameFromParts(const QString& family, const QString& given)
{
    return vcardNameFromParts(family, given);
}

QSet<QByteArray> VcardCodec::typesOf(const QList<QByteArray>& params)
{
    return vcardTypes(params);
}

QString VcardCodec::paramOf(const QList<QByteArray>& params, const QByteArray& key)
{
    return paramValue(params, key);
}

bool VcardCodec::isUtf8Text(const QByteArray& bytes)
{
    return isUtf8(bytes);
}

QStringList VcardCodec::structuredParts(const QString& value)
{
    QStringList parts = vcardComponents(value);
    for (QString& s : parts) s = vcardUnescaped(s);
    return parts;
}

QPair<QString, QString> VcardCodec::splitName(const QString& name)
{
    if (name.isEmpty() || name.at(0).unicode() < 0x80 || Gbk::byteLength(name) <= 1) return {};
    // The family name: the first character, or a two-character family
    // name (a surrogate pair counts as one character).
    const int first = PersonName::familyLength(name);
    return {name.left(first), name.mid(first)};
}

QString VcardCodec::safeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QLatin1Char('_');
        else
            out += c;
    }
    if (out == QLatin1String(".") || out == QLatin1String("..")) out = QStringLiteral("_");
    if (out.trimmed().isEmpty()) out = QStringLiteral("无姓名");
    return out;
}

QString VcardCodec::uniqueCardPath(const QString& folder, const QString& name, QSet<QString>& used)
{
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    const QString base = safeFileName(name);
    QString path = dir + base + QStringLiteral(".vcf");
    for (int n = 2; used.contains(path.toLower()); ++n)
        path = dir + base + QLatin1Char('(') + QString::number(n) + QStringLiteral(").vcf");
    used.insert(path.toLower());
    return path;
}

QByteArray VcardCodec::write21(const VcardContact& c)
{
    QByteArray out = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    out += vcard21Line("FN", c.uname);
    const QPair<QString, QString> parts = splitName(c.uname);
    QString n = parts.first;
    n.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    QString given = parts.second;
    given.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    const QString nValue = n + QLatin1Char(';') + given;
    if (hasLineBreak(nValue) || parts.first.contains(QLatin1Char(';')) || parts.second.contains(QLatin1Char(';')))
        out += "N;CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:" + vcardQuotedPrintable(Gbk::encode(nValue)) + "\r\n";
    else
        out += "N:" + Gbk::encode(nValue) + "\r\n";
    if (c.uxb.contains(QStringLiteral("女"))) out += "X-WAB-GENDER:1\r\n";
    else if (c.uxb.contains(QStringLiteral("男"))) out += "X-WAB-GENDER:2\r\n";
    if (c.glrq.isValid()) out += "BDAY:" + c.glrq.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\n";
    else if (const QString lunar = vcardLunarBirthday(c.lunarBirthday); !lunar.isEmpty())
        out += "X-ALTBDAY;CALSCALE=chinese:" + QString(lunar).remove(QLatin1Char('-')).toLatin1() + "\r\n";
    out += vcard21Line("NICKNAME", c.unc);
    if (c.ubm2.isEmpty()) {
        out += vcard21Line("ORG", c.uwkaddress, true);
    } else {
        // The organisation, then its units, each a part of ORG (a ";" or a
        // line break in a part written quoted-printable, the ";" escaped).
        QStringList parts = QStringList{c.uwkaddress} + c.ubm2.split(QLatin1Char(';'));
        const bool whole = std::none_of(parts.cbegin(), parts.cend(),
                                        [](const QString& p) { return p.contains(QLatin1Char(';')) || hasLineBreak(p); });
        if (whole) {
            out += "ORG:" + Gbk::encode(parts.join(QLatin1Char(';'))) + "\r\n";
        } else {
            for (QString& p : parts) p.replace(QLatin1Char(';'), QStringLiteral("\\;"));
            out += "ORG;CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:" +
                   vcardQuotedPrintable(Gbk::encode(parts.join(QLatin1Char(';')))) + "\r\n";
        }
    }
    out += vcard21Line("TITLE", c.uzw);
    out += vcard21Line("TEL;WORK;VOICE", c.uwtlp);
    out += vcard21Line("TEL;HOME;VOICE", c.uhtlp);
    out += vcard21Line("TEL;CELL;VOICE", c.umtel);
    out += vcard21Line("TEL;WORK;FAX", c.uwcz);
    out += vcard21Line("URL", c.uhtml);
    out += vcard21Line("EMAIL;PREF;INTERNET", c.uemail);
    out += vcard21Line("NOTE", c.ufz);
    out += "REV:20051213T004258Z\r\nEND:VCARD\r\n";
    return out;
}

QByteArray VcardCodec::write30(const VcardContact& c, const QString& uid, const QString& rev)
{
    QStringList lines{QStringLiteral("BEGIN:VCARD"), QStringLiteral("VERSION:3.0")};
    lines << QStringLiteral("FN:") + ICalWriter::escapedText(c.uname);
    const QPair<QString, QString> parts = splitName(c.uname);
    lines << QStringLiteral("N:") + ICalWriter::escapedText(parts.first) + QLatin1Char(';') + ICalWriter::escapedText(parts.second) +
                 QStringLiteral(";;;");
    if (c.uxb.contains(QStringLiteral("女"))) lines << QStringLiteral("X-WAB-GENDER:1");
    else if (c.uxb.contains(QStringLiteral("男"))) lines << QStringLiteral("X-WAB-GENDER:2");
    if (c.glrq.isValid()) lines << QStringLiteral("BDAY:") + c.glrq.toString(QStringLiteral("yyyy-MM-dd"));
    else if (const QString lunar = vcardLunarBirthday(c.lunarBirthday); !lunar.isEmpty())
        lines << QStringLiteral("X-ALTBDAY;CALSCALE=chinese:") + QString(lunar).remove(QLatin1Char('-'));
    auto add = [&lines](const QString& head, const QString& value) {
        if (!value.isEmpty()) lines << head + ICalWriter::escapedText(value);
    };
    add(QStringLiteral("NICKNAME:"), c.unc);
    if (!c.uwkaddress.isEmpty() || !c.ubm2.isEmpty()) {
        QStringList parts{ICalWriter::escapedText(c.uwkaddress)};
        for (const QString& unit : c.ubm2.split(QLatin1Char(';'), Qt::SkipEmptyParts)) parts << ICalWriter::escapedText(unit);
        lines << QStringLiteral("ORG:") + parts.join(QLatin1Char(';'));
    }
    add(QStringLiteral("TITLE:"), c.uzw);
    add(QStringLiteral("TEL;TYPE=WORK,VOICE:"), c.uwtlp);
    add(QStringLiteral("TEL;TYPE=HOME,VOICE:"), c.uhtlp);
    add(QStringLiteral("TEL;TYPE=CELL,VOICE:"), c.umtel);
    add(QStringLiteral("TEL;TYPE=WORK,FAX:"), c.uwcz);
    add(QStringLiteral("URL:"), c.uhtml);
    add(QStringLiteral("EMAIL;TYPE=INTERNET,PREF:"), c.uemail);
    add(QStringLiteral("NOTE:"), c.ufz);
    add(QStringLiteral("UID:"), uid);
    add(QStringLiteral("REV:"), rev);
    lines << QStringLiteral("END:VCARD");
    QByteArray out;
    for (const QString& l : lines) out += ICalWriter::foldedContentLine(l);
    return out;
}

QList<VcardContact> VcardCodec::readAll(const QByteArray& bytes)
{
    const QList<VcardProperty> props = vcardProperties(bytes);
    QList<VcardContact> out;
    for (const CardSpan& span : vcardSpansOf(props)) {
        const QList<VcardProperty> card = vcardLinesIn(props, span);
        VcardContact c = vcardContactOf(card, props.at(span.begin).line);
        c.ended = span.ended;
        c.blank = vcardBlank(card);
        out << c;
    }
    return out;
}

QList<VcardCodec::CardSpan> VcardCodec::cardSpans(const QList<ContentLine>& lines) { return vcardSpansOf(lines); }

QList<VcardCodec::ContentLine> VcardCodec::linesIn(const QList<ContentLine>& lines, const CardSpan& span)
{
    return vcardLinesIn(lines, span);
}

QList<VcardCodec::CardSpan> VcardCodec::closeCards(QList<ContentLine>& lines, QList<bool>& made)
{
    QList<CardSpan> spans = vcardSpansOf(lines);
    // Where an END goes: before the line that begins the next card.
    QSet<int> closeBefore;
    for (const CardSpan& span : std::as_const(spans))
        if (!span.ended && span.end < int(lines.size())) closeBefore.insert(span.end);
    if (closeBefore.isEmpty()) return spans;
    ContentLine end;
    contentLine("END:VCARD", end);
    QList<ContentLine> out;
    QList<bool> marks;
    out.reserve(lines.size() + closeBefore.size());
    marks.reserve(lines.size() + closeBefore.size());
    QList<int> moved(lines.size() + 1); // each old index in out
    for (int i = 0; i < int(lines.size()); ++i) {
        if (closeBefore.contains(i)) {
            out << end;
            marks << true;
        }
        moved[i] = int(out.size());
        out << lines.at(i);
        marks << made.value(i);
    }
    moved[lines.size()] = int(out.size());
    for (CardSpan& span : spans) {
        // A card closed here ends at its new END, just before the next card.
        span.end = closeBefore.contains(span.end) ? moved[span.end] - 1 : moved[span.end];
        span.begin = moved[span.begin];
    }
    lines = std::move(out);
    made = std::move(marks);
    return spans;
}

QString VcardCodec::nameOf(const QList<ContentLine>& lines)
{
    QString formatted, family, given, organisation;
    for (const ContentLine& l : lines) {
        const QString text = decodedValue(l.value, l.params, true);
        if (l.name == "FN" && formatted.trimmed().isEmpty()) formatted = vcardUnescaped(text);
        if (l.name == "N" && family.isEmpty() && given.isEmpty()) {
            const QStringList parts = structuredParts(text);
            family = parts.value(0);
            given = parts.value(1);
        }
        if (l.name == "ORG" && organisation.isEmpty()) organisation = structuredParts(text).value(0);
    }
    return cardName(formatted, family, given, organisation);
}

const QString VcardCodec::kNoName = QStringLiteral("无姓名");

QString VcardCodec::cardName(const QString& formatted, const QString& family, const QString& given,
                             const QString& organisation)
{
    if (!formatted.trimmed().isEmpty()) return formatted.trimmed();
    const QString parts = vcardNameFromParts(family, given);
    if (!parts.isEmpty()) return parts;
    if (!organisation.trimmed().isEmpty()) return organisation.trimmed();
    return kNoName;
}

QString VcardCodec::dayValue(const QList<QByteArray>& params, const QString& value)
{
    const QString omitted = paramValue(params, "X-APPLE-OMIT-YEAR").trimmed();
    const QString v = value.trimmed();
    if (omitted.isEmpty() || !v.startsWith(omitted)) return value;
    // "1604-03-04" or "16040304" (a time after it aside).
    QString rest = v.mid(omitted.size());
    if (rest.startsWith(QLatin1Char('-'))) rest.remove(0, 1);
    rest.remove(QLatin1Char('-'));
    if (rest.size() < 4) return value;
    return QStringLiteral("--") + rest.left(2) + QLatin1Char('-') + rest.mid(2, 2);
}

bool VcardCodec::blankCard(const QList<ContentLine>& lines) { return vcardBlank(lines); }

QString VcardCodec::unreadableDay(const QByteArray& name, const QString& value, bool lunar)
{
    return vcardUnreadableDay(name, value, lunar);
}

bool VcardCodec::read(const QByteArray& bytes, VcardContact& out)
{
    const QList<VcardContact> cards = readAll(bytes);
    if (cards.isEmpty()) return false;
    out = cards.first();
    return true;
}
