/*
 * Sorts the lines of one vCard into a fixed set of slots and reads each slot's text for a contact
 * field. A caller works out the card's form from its lines first, then places the lines, then
 * reads the text of the line each slot got, with that form. Placements are indexes, so they hold
 * only for the very list they were made from. Two reports cover the rest: values with damaged
 * bytes, and lines no slot took. A last step goes the other way and spreads an edited address over
 * its seven parts. Nothing is kept between calls but constant tables.
 */
#include "exchange/VcardFieldMap.h"

#include <QSet>
#include <QUrl>
#include <algorithm>

namespace {

using FieldLine = VcardFieldMap::Line;
using FieldMatch = bool (*)(const FieldLine&);

QSet<QByteArray> fieldTypes(const FieldLine& l)
{
    return VcardCodec::typesOf(l.params);
}

// Types are compared byte for byte, so the names passed here must be upper-case, as the parameters
// of a Line are.
bool fieldHasAny(const FieldLine& l, std::initializer_list<const char*> types)
{
    const QSet<QByteArray> t = fieldTypes(l);
    for (const char* type : types)
        if (t.contains(type)) return true;
    return false;
}

// The kinds of telephone a TEL line may name besides a plain voice number.
bool fieldTelOfAKind(const FieldLine& l)
{
    return fieldHasAny(l, {"CELL", "FAX", "HOME", "WORK", "PAGER", "VIDEO", "MSG", "BBS", "MODEM", "CAR", "ISDN", "PCS",
                           "TEXTPHONE"});
}

// Takes both spellings: PREF among the types, and a PREF parameter of its own. The number in
// PREF=1 or PREF=50 is not weighed, so of two preferred lines the one earlier in the card wins.
bool fieldPreferred(const FieldLine& l)
{
    return fieldTypes(l).contains("PREF") || !VcardCodec::paramOf(l.params, "PREF").isEmpty();
}

// A slot: its line's name, the head of a new line, how a line is chosen
// (first, and where none matched in the first round, second) and what an
// import calls a value of it.
struct FieldSlotRule {
    const char* name;
    const char* head;
    // Null skips the slot in that round of place().
    FieldMatch first;
    FieldMatch second;
};

const FieldSlotRule* fieldSlotRules()
{
    // Rows are found by Slot value, so they must stand in the order of the enum. A row out of
    // place would send lines to the wrong field without an error, and a missing one would leave
    // null names at the end.
    static const FieldSlotRule rules[VcardFieldMap::SlotCount] = {
        {"FN", "FN", [](const FieldLine& l) { return l.name == "FN"; }, nullptr},
        {"N", "N", [](const FieldLine& l) { return l.name == "N"; }, nullptr},
        {"ORG", "ORG", [](const FieldLine& l) { return l.name == "ORG"; }, nullptr},
        {"URL", "URL", [](const FieldLine& l) { return l.name == "URL"; }, nullptr},
        {"TITLE", "TITLE", [](const FieldLine& l) { return l.name == "TITLE"; }, nullptr},
        {"X-SPOUSE", "X-SPOUSE", [](const FieldLine& l) { return l.name == "X-SPOUSE"; },
         [](const FieldLine& l) { return l.name == "RELATED" && fieldTypes(l).contains("SPOUSE"); }},
        {"NICKNAME", "NICKNAME", [](const FieldLine& l) { return l.name == "NICKNAME"; }, nullptr},
        {"ADR", "ADR;TYPE=HOME", [](const FieldLine& l) { return l.name == "ADR" && fieldHasAny(l, {"HOME"}); },
         [](const FieldLine& l) { return l.name == "ADR" && !fieldHasAny(l, {"HOME", "WORK"}); }},
        {"ADR", "ADR;TYPE=WORK", [](const FieldLine& l) { return l.name == "ADR" && fieldHasAny(l, {"WORK"}); }, nullptr},
        {"TEL", "TEL;TYPE=WORK,FAX", [](const FieldLine& l) { return l.name == "TEL" && fieldHasAny(l, {"FAX"}); },
         nullptr},
        {"TEL", "TEL;TYPE=CELL", [](const FieldLine& l) { return l.name == "TEL" && fieldHasAny(l, {"CELL"}) && !fieldHasAny(l, {"FAX"}); },
         [](const FieldLine& l) { return l.name == "TEL" && !fieldTelOfAKind(l); }},
        {"TEL", "TEL;TYPE=HOME,VOICE",
         [](const FieldLine& l) { return l.name == "TEL" && fieldHasAny(l, {"HOME"}) && !fieldHasAny(l, {"FAX", "CELL"}); },
         nullptr},
        {"TEL", "TEL;TYPE=WORK,VOICE",
         [](const FieldLine& l) { return l.name == "TEL" && fieldHasAny(l, {"WORK"}) && !fieldHasAny(l, {"FAX", "CELL"}); },
         nullptr},
        {"NOTE", "NOTE", [](const FieldLine& l) { return l.name == "NOTE"; }, nullptr},
        // The preferred address first, else the first; the second is the
        // first of the others.
        {"EMAIL", "EMAIL;TYPE=INTERNET", [](const FieldLine& l) { return l.name == "EMAIL" && fieldPreferred(l); },
         [](const FieldLine& l) { return l.name == "EMAIL"; }},
        {"EMAIL", "EMAIL;TYPE=INTERNET", nullptr, [](const FieldLine& l) { return l.name == "EMAIL"; }},
    };
    return rules;
}

// What an import calls the value of a line no slot took; empty for a line
// of a kind the map does not hold.
QString fieldShownKind(const FieldLine& l)
{
    // The order of the tests settles lines with several types, and agrees with the slot rules:
    // TEL;TYPE=WORK,FAX is a fax here and not a work telephone.
    if (l.name == "TEL") {
        if (fieldHasAny(l, {"FAX"})) return QStringLiteral("传真");
        if (fieldHasAny(l, {"CELL"})) return QStringLiteral("手机号码");
        if (fieldHasAny(l, {"HOME"})) return QStringLiteral("住宅电话");
        if (fieldHasAny(l, {"WORK"})) return QStringLiteral("办公电话");
        return QStringLiteral("电话号码");
    }
    if (l.name == "ADR") {
        if (fieldHasAny(l, {"HOME"})) return QStringLiteral("住宅地址");
        if (fieldHasAny(l, {"WORK"})) return QStringLiteral("单位地址");
        return QStringLiteral("地址");
    }
    // FN and N share one word, so unplaced() counts them as one kind. RELATED has no entry:
    // unplaced() passes over it, and damaged() falls back to the line's own name.
    static const QHash<QByteArray, QString> kinds{
        {"EMAIL", QStringLiteral("电子邮件")}, {"FN", QStringLiteral("姓名")},     {"N", QStringLiteral("姓名")},
        {"ORG", QStringLiteral("工作单位")},  {"URL", QStringLiteral("网页地址")}, {"TITLE", QStringLiteral("职务")},
        {"NICKNAME", QStringLiteral("昵称")}, {"NOTE", QStringLiteral("备注")},    {"X-SPOUSE", QStringLiteral("配偶姓名")},
    };
    return kinds.value(l.name);
}

// "第二个" … "第十个", then "第 11 个".
QString fieldOrdinal(int n)
{
    static const QString digits = QStringLiteral("一二三四五六七八九十");
    // The digits start at index 0, so n = 2 reads index 1 and gives "第二个".
    if (n >= 1 && n <= 10) return QStringLiteral("第") + digits.at(n - 1) + QStringLiteral("个");
    return QStringLiteral("第 %1 个").arg(n);
}

} // namespace

const char* VcardFieldMap::lineName(Slot slot)
{
    // There is no range check: slot must be a real slot, below SlotCount.
    return fieldSlotRules()[slot].name;
}

const char* VcardFieldMap::newHead(Slot slot)
{
    return fieldSlotRules()[slot].head;
}

const QVector<VcardFieldMap::Field>& VcardFieldMap::fields()
{
    // Two slots feed two fields each: Name gives surname (part 0) and given name (part 1), Company
    // gives the organisation and its units. The import appends its values in this row order.
    static const QVector<Field> table{
        {"Subject", "uname", &VcardContact::uname, FormattedName, kWhole},
        {"LastName", "text30", &VcardContact::surname, Name, 0},
        {"FirstName", "text44", &VcardContact::givenName, Name, 1},
        {"CompanyName", "uwkaddress", &VcardContact::uwkaddress, Company, 0},
        {"Department", "ubm2", &VcardContact::ubm2, Company, 1},
        {"WebPage", "uhtml", &VcardContact::uhtml, WebPage, kWhole},
        {"JobTitle", "uzw", &VcardContact::uzw, JobTitle, kWhole},
        {"Spouse", "upo", &VcardContact::upo, Spouse, kWhole},
        {"NickName", "unc", &VcardContact::unc, NickName, kWhole},
        {"HomeAddress", "ujtdz", &VcardContact::ujtdz, HomeAddress, kWhole},
        {"BusinessAddress", "text2", &VcardContact::text2, BusinessAddress, kWhole},
        {"BusinessFaxNumber", "uwcz", &VcardContact::uwcz, Fax, kWhole},
        {"MobileTelephoneNumber", "umtel", &VcardContact::umtel, Mobile, kWhole},
        {"HomeTelephoneNumber", "uhtlp", &VcardContact::uhtlp, HomePhone, kWhole},
        {"CompanyMainTelephoneNumber", "uwtlp", &VcardContact::uwtlp, WorkPhone, kWhole},
        {"Body", "ufz", &VcardContact::ufz, Note, kWhole},
        {"Email1Address", "uemail", &VcardContact::uemail, Email1, kWhole},
        {"Email2Address", "text1", &VcardContact::text1, Email2, kWhole},
    };
    return table;
}

VcardFieldMap::Form VcardFieldMap::formOf(const QList<Line>& lines)
{
    Form f;
    QByteArray all;
    // wideUtf8 tells whether some value with bytes above ASCII is valid UTF-8. Take one UTF-8 line
    // and one GBK line: the joined bytes are not UTF-8, so a 2.1 card is read as GBK, while a 3.0
    // card is still read as UTF-8 and its GBK line counts as damaged.
    bool v4 = false, wideUtf8 = false;
    for (const Line& l : lines) {
        // Without a VERSION line the defaults of Form stand, and the card is read as 2.1.
        if (l.name == "VERSION") {
            f.v21 = l.value.trimmed() == "2.1";
            v4 = l.value.trimmed() == "4.0";
        }
        // A value that names its charset says nothing of the others.
        if (!VcardCodec::paramOf(l.params, "CHARSET").isEmpty()) continue;
        // Quoted-printable must be undone before the test: as written, "=E5=BC=A0" is plain ASCII
        // and would hide the real bytes.
        const QByteArray bytes = VcardCodec::isQuotedPrintable(l.params) ? VcardCodec::quotedPrintableDecoded(l.value) : l.value;
        all += bytes;
        // A value of ASCII alone is valid in both encodings and proves nothing, so it is not
        // counted as a sign of UTF-8.
        if (!wideUtf8 && std::any_of(bytes.cbegin(), bytes.cend(), [](char b) { return uchar(b) >= 0x80; }))
            wideUtf8 = VcardCodec::isUtf8Text(bytes);
    }
    // A 2.1 card is in code page 936 unless it is UTF-8 throughout (as
    // older phones write it); a 3.0 card is UTF-8 where a value of it is
    // (a line of other bytes in it is damaged, not the card's code page),
    // a 4.0 card always.
    f.utf8 = VcardCodec::isUtf8Text(all) || v4 || (!f.v21 && wideUtf8);
    return f;
}

bool VcardFieldMap::unreadable(const Line& line, const Form& form)
{
    const QByteArray bytes = VcardCodec::isQuotedPrintable(line.params) ? VcardCodec::quotedPrintableDecoded(line.value) : line.value;
    // ASCII reads the same either way, so such a value needs no trial decoding. The last condition
    // below spares a value that already holds a replacement character (EF BF BD) as written:
    // finding one after decoding is then no sign of damage.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return uchar(b) < 0x80; })) return false;
    // Bytes its code page cannot read come out as the replacement character.
    return VcardCodec::decodedValue(line.value, line.params, form.utf8).contains(QChar::ReplacementCharacter) &&
           !bytes.contains("\xEF\xBF\xBD");
}

QList<VcardContact::Note> VcardFieldMap::damaged(const QList<Line>& lines, const Form& form, const QString& leftOut)
{
    QList<VcardContact::Note> out;
    for (const Line& l : lines) {
        QString kind = fieldShownKind(l);
        // Lines outside the map are checked too, and are named by their raw vCard name.
        if (kind.isEmpty()) kind = QString::fromLatin1(l.name);
        const QString charset = VcardCodec::paramOf(l.params, "CHARSET");
        // A line's own CHARSET goes before the card's form; this name serves the message only.
        const QString expected = !charset.isEmpty() ? charset : form.utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK");
        if (unreadable(l, form)) {
            const QString why = expected.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
                ? QStringLiteral("不是 UTF-8 文本")
                : QStringLiteral("既不是 UTF-8 也不是 %1 文本").arg(expected);
            out.append({l.number, QStringLiteral("%1的值有无法识别的字节（%2），%3").arg(kind, why, leftOut)});
            // One note a line: an unreadable value is dropped whole, so a NUL in it needs no
            // second note.
            continue;
        }
        // The NUL is looked for in the decoded bytes, since quoted-printable writes it as "=00".
        const QByteArray bytes = VcardCodec::isQuotedPrintable(l.params) ? VcardCodec::quotedPrintableDecoded(l.value) : l.value;
        if (bytes.contains('\0'))
            out.append({l.number, QStringLiteral("%1“%2”中有空字符（NUL），已去掉")
                                      .arg(kind, fieldText(l, kWhole, form).simplified().left(40))});
    }
    return out;
}

VcardFieldMap::Placement VcardFieldMap::place(const QList<Line>& lines)
{
    Placement placed;
    placed.fill(-1);
    QVector<bool> used(lines.size(), false);
    const FieldSlotRule* rules = fieldSlotRules();
    // The rounds are the outer loop so that every exact match is made before a fallback may take a
    // line. With a plain EMAIL at 0 and a preferred one at 1, Email1 takes 1 in the first round
    // and Email2 takes 0 in the second. With neither preferred, both wait for the second round,
    // where slot order gives 0 to Email1 and 1 to Email2.
    for (int round = 0; round < 2; ++round) {
        for (int s = 0; s < SlotCount; ++s) {
            const FieldMatch match = round == 0 ? rules[s].first : rules[s].second;
            if (placed[s] >= 0 || !match) continue;
            for (int i = 0; i < lines.size(); ++i) {
                // A line can fit two slots: ADR;TYPE=HOME,WORK goes to HomeAddress, the earlier
                // slot, and the used mark keeps it from BusinessAddress.
                if (used[i] || !match(lines[i])) continue;
                placed[s] = i;
                used[i] = true;
                break;
            }
        }
    }
    return placed;
}

QStringList VcardFieldMap::partsOf(const Line& line, const Form& form)
{
    // Decoding comes before splitting: quoted-printable may write a ";" as "=3B", and the second
    // byte of a GBK character can equal a backslash, which would look like an escape in the raw
    // bytes.
    const QString text = VcardCodec::decodedValue(line.value, line.params, form.utf8);
    // Parts split at an unescaped ";" and unescaped (a 2.1 "\;" as well).
    return VcardCodec::structuredParts(text);
}

QString VcardFieldMap::fieldText(const Line& line, int component, const Form& form)
{
    // A value its code page cannot read is none (damaged() names it).
    if (unreadable(line, form)) return {};
    // The component is ignored for an address. Parts are trimmed and joined by one blank, the same
    // form addressParts() looks for, so the two must change together. ";;1 Main
    // St;Springfield;;12345;" gives "1 Main St Springfield 12345".
    if (line.name == "ADR") {
        QStringList filled;
        for (const QString& p : partsOf(line, form))
            if (!p.trimmed().isEmpty()) filled << p.trimmed();
        return filled.join(QLatin1Char(' '));
    }
    if (line.name == "ORG") {
        // The organisation (part 0), its units (from part 1 on, joined by
        // ";"), or all of them.
        QStringList parts = partsOf(line, form);
        while (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();
        // For "Acme;Sales;East" component 0 gives "Acme", 1 gives "Sales;East" and kWhole gives
        // all three. Empty parts at the end were dropped above, so "Acme;" gives no stray ";".
        if (component == 0) return parts.value(0);
        return (component > 0 ? parts.mid(component) : parts).join(QLatin1Char(';'));
    }
    // A part the line does not have comes back empty: "Li" alone has no part 1.
    if (component >= 0) return partsOf(line, form).value(component);
    const QString decoded = VcardCodec::decodedValue(line.value, line.params, form.utf8);
    QString text = form.v21 ? VcardCodec::unescaped21Text(decoded) : VcardCodec::unescapedText(decoded);
    // "tel:+1-201-555-0123;ext=5" becomes "+1-201-555-0123". The parameters are cut off before
    // percent-decoding, so an encoded "%3B" is not taken for their start.
    if (line.name == "TEL") {
        text = text.trimmed();
        // A 4.0 "tel:" URI gives its number, without its URI parameters.
        if (text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            text = QUrl::fromPercentEncoding(text.mid(4).section(QLatin1Char(';'), 0, 0).toUtf8()).trimmed();
    }
    if (line.name == "EMAIL") text = text.trimmed();
    return text;
}

QList<VcardContact::Note> VcardFieldMap::unplaced(const QList<Line>& lines, const Placement& placement, const Form& form)
{
    QSet<int> taken;
    for (const int at : placement)
        if (at >= 0) taken.insert(at);
    QHash<QString, int> seen; // lines of each kind so far
    QList<VcardContact::Note> out;
    for (int i = 0; i < lines.size(); ++i) {
        const QString kind = fieldShownKind(lines[i]);
        if (kind.isEmpty()) continue;
        // Counted before the taken check, so that the ordinal is the line's place among its kind
        // in the card: with two CELL lines the first is imported and the second is reported as
        // "第二个手机号码".
        const int n = ++seen[kind];
        if (taken.contains(i)) continue;
        QString value = fieldText(lines[i], kWhole, form).simplified();
        // An unreadable value also comes back empty here; it is left to damaged(), so it is not
        // reported twice.
        if (value.isEmpty()) continue;
        if (value.size() > 40) value = value.left(40) + QStringLiteral("…");
        const QString what = n > 1 ? fieldOrdinal(n) + kind : kind;
        out.append({lines[i].number, QStringLiteral("%1“%2”未导入").arg(what, value)});
    }
    return out;
}

QStringList VcardFieldMap::addressParts(const QStringList& old, const QString& text)
{
    // Indexes up to 6 are used below, so a short list is padded to seven parts; a longer one keeps
    // its length.
    QStringList parts = old;
    while (parts.size() < 7) parts << QString();
    QString rest = text.trimmed();
    if (rest.isEmpty()) return QStringList(7, QString());
    QList<int> filled;
    for (int i = 0; i < parts.size(); ++i)
        if (!parts[i].trimmed().isEmpty()) filled << i;
    if (filled.isEmpty()) {
        QStringList out(7, QString());
        // Index 2 is the street.
        out[2] = rest;
        return out;
    }
    QVector<bool> kept(parts.size(), false);
    // From the end: the country, the code, … while the text still ends in them.
    int back = int(filled.size()) - 1;
    // With old parts "1 Main St", "Springfield", "IL", "12345" and the text "2 Oak Ave Springfield
    // IL 12345", this loop keeps the last three and stops at the street with "2 Oak Ave" left. The
    // blank demanded before a part makes it match at a word's start: "York" is not found in
    // "NewYork".
    for (; back >= 0; --back) {
        const QString p = parts[filled[back]].trimmed();
        if (rest == p) rest.clear();
        else if (rest.endsWith(QLatin1Char(' ') + p)) rest = rest.left(rest.size() - p.size() - 1).trimmed();
        else break;
        kept[filled[back]] = true;
    }
    // From the start, up to the first part kept at the end.
    int front = 0;
    // The bound is where the first loop stopped, so no part is matched twice.
    for (; front <= back; ++front) {
        const QString p = parts[filled[front]].trimmed();
        if (rest == p) rest.clear();
        else if (rest.startsWith(p + QLatin1Char(' '))) rest = rest.mid(p.size() + 1).trimmed();
        else break;
        kept[filled[front]] = true;
    }
    // The parts between no longer hold: what lies between takes their place.
    QList<int> gap;
    for (int k = front; k <= back; ++k) gap << filled[k];
    // Cleared even when no text is left: that is how a part the user deleted, such as "IL",
    // becomes empty.
    for (const int g : gap) parts[g].clear();
    if (!rest.isEmpty()) {
        // Every old part was found and text is left over: "1 Main St Apt 5 Springfield" leaves
        // "Apt 5", which joins the street.
        if (gap.isEmpty()) {
            // Text added where no part was: beside the street, or as it.
            parts[2] = parts[2].trimmed().isEmpty() ? rest : parts[2].trimmed() + QLatin1Char(' ') + rest;
        } else {
            const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Words are dealt out one by one only when their number equals that of the replaced
            // parts: "Chicago WI" for "Springfield" and "IL" fills both. "New York NY" has three
            // words for two parts, so it goes whole to the city and the region stays empty.
            if (gap.size() > 1 && words.size() == gap.size())
                for (int k = 0; k < gap.size(); ++k) parts[gap[k]] = words[k];
            else
                parts[gap.first()] = rest;
        }
    }
    // Parts were matched in trimmed form, so the kept ones are returned that way.
    for (int i = 0; i < parts.size(); ++i)
        if (kept[i]) parts[i] = parts[i].trimmed();
    return parts;
}
