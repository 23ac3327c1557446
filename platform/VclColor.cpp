/*
 * Converts between QColor and colour texts by way of one 32-bit number with red in its lowest
 * byte. Reading tries the name table first, then a number, and both routes end in fromValue.
 * Writing takes the number from toValue and looks for a fixed name before it falls back to hex.
 * System colours are only read: once resolved to a shade they are written back as plain colours.
 */
#include "platform/VclColor.h"

#include "platform/IniFile.h"

namespace {

// With red lowest, clMaroon's 0x000080 is red 128. The system flag keeps a name out of what encode
// returns.
struct Named { const char* name; quint32 value; bool system; };

// Standard, extended and system colours. System colours are stored as
// 0xFF0000nn; they read as the fixed shades below.
const Named kNames[] = {
    {"clBlack", 0x000000, false},     {"clMaroon", 0x000080, false},
    {"clGreen", 0x008000, false},     {"clOlive", 0x008080, false},
    {"clNavy", 0x800000, false},      {"clPurple", 0x800080, false},
    {"clTeal", 0x808000, false},      {"clGray", 0x808080, false},
    {"clSilver", 0xC0C0C0, false},    {"clRed", 0x0000FF, false},
    {"clLime", 0x00FF00, false},      {"clYellow", 0x00FFFF, false},
    {"clBlue", 0xFF0000, false},      {"clFuchsia", 0xFF00FF, false},
    {"clAqua", 0xFFFF00, false},      {"clWhite", 0xFFFFFF, false},
    {"clMoneyGreen", 0xC0DCC0, false}, {"clSkyBlue", 0xF0CAA6, false},
    {"clCream", 0xF0FBFF, false},     {"clMedGray", 0xA4A0A0, false},
    {"clScrollBar", 0xC8C8C8, true},  {"clBackground", 0x000000, true},
    {"clActiveCaption", 0xD1B499, true}, {"clInactiveCaption", 0xDBCDBF, true},
    {"clMenu", 0xF0F0F0, true},       {"clWindow", 0xFFFFFF, true},
    {"clWindowFrame", 0x646464, true}, {"clMenuText", 0x000000, true},
    {"clWindowText", 0x000000, true}, {"clCaptionText", 0x000000, true},
    {"clActiveBorder", 0xB4B4B4, true}, {"clInactiveBorder", 0xFCF7F4, true},
    {"clAppWorkSpace", 0xABABAB, true}, {"clHighlight", 0xFF9933, true},
    {"clHighlightText", 0xFFFFFF, true}, {"clBtnFace", 0xF0F0F0, true},
    {"clBtnShadow", 0xA0A0A0, true},  {"clGrayText", 0x6D6D6D, true},
    {"clBtnText", 0x000000, true},    {"clInactiveCaptionText", 0x000000, true},
    {"clBtnHighlight", 0xFFFFFF, true}, {"cl3DDkShadow", 0x696969, true},
    {"cl3DLight", 0xE3E3E3, true},    {"clInfoText", 0x000000, true},
    {"clInfoBk", 0xE1FFFF, true},
};

// System colour indexes, in the order of their numbers 0xFF000000 + n.
const char* const kSystemByIndex[] = {
    "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption",
    "clMenu", "clWindow", "clWindowFrame", "clMenuText", "clWindowText",
    "clCaptionText", "clActiveBorder", "clInactiveBorder", "clAppWorkSpace",
    "clHighlight", "clHighlightText", "clBtnFace", "clBtnShadow", "clGrayText",
    "clBtnText", "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow",
    "cl3DLight", "clInfoText", "clInfoBk",
};

const Named* byName(const QString& name)
{
    for (const Named& n : kNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return &n;
    return nullptr;
}

} // namespace

namespace VclColor {

quint32 toValue(const QColor& c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

QColor fromValue(quint32 v)
{
    // The lowest byte is the index: 0xFF000005 is entry 5, clWindow, and reads as white. The
    // lookup is dereferenced unchecked, so each name in kSystemByIndex must also stand in kNames.
    // An index past the table gives an invalid colour.
    if ((v & 0xFF000000u) == 0xFF000000u) {
        quint32 idx = v & 0xFFu;
        if (idx < sizeof kSystemByIndex / sizeof *kSystemByIndex)
            return fromValue(byName(QLatin1String(kSystemByIndex[idx]))->value);
        return QColor();
    }
    // Any other top byte is dropped, so 0x02FFFFFF reads as white.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// out is written only on success; after false it still holds the caller's colour.
bool tryDecode(const QString& text, QColor& out)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    if (const Named* n = byName(t)) {
        out = fromValue(n->value);
        return true;
    }
    if (t.compare(QLatin1String("clNone"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("clDefault"), Qt::CaseInsensitive) == 0)
        return false;
    const int missing = 0x7FFFFFFF;
    int v = IniFile::toInteger(t, missing);
    // The failure marker is a real number too, so its own decimal text is let through.
    if (v == missing && t != QLatin1String("2147483647")) return false;
    // The cast takes negative numbers to the system range: -16777211 becomes 0xFF000005.
    QColor c = fromValue(quint32(v));
    if (!c.isValid()) return false;
    out = c;
    return true;
}

QColor decode(const QString& text, const QColor& def)
{
    QColor c;
    return tryDecode(text, c) ? c : def;
}

QString encode(const QColor& color)
{
    quint32 v = toValue(color);
    // System names are skipped because they share shades with fixed ones: 0xFFFFFF must give
    // clWhite, not clWindow.
    for (const Named& n : kNames)
        if (!n.system && n.value == v) return QLatin1String(n.name);
    // Red 18, green 52, blue 86 gives v = 0x563412 and the text "$00563412".
    return QStringLiteral("$%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace VclColor
