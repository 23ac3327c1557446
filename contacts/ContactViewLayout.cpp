/*
 * Reads the contacts page's layout from the ini file into a plain struct and writes parts of it
 * back. Each call opens its own IniFile on the same path, so nothing is cached between calls. The
 * column list is enciphered on the way out and deciphered on the way in, while the widths are
 * plain comma-separated text matched to the columns by position alone.
 */
#include "contacts/ContactViewLayout.h"

#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "core/ProgramSettings.h"

#include <QRegularExpression>

namespace {
const QString kUForm = QStringLiteral("UForm");
} // namespace

QStringList ContactViewLayout::defaultColumns()
{
    return {QStringLiteral("uname"), QStringLiteral("umtel"), QStringLiteral("uwtlp"), QStringLiteral("ulevel"),
            QStringLiteral("uemail")};
}

// Names come back trimmed and in lower case: "UName, ,UMTEL" gives uname and umtel. One part that
// is no identifier discards the whole list, not just that part.
QStringList ContactViewLayout::columnsFromStored(const QString& stored)
{
    const QString plain = DecryptHex(stored.trimmed());
    if (plain.trimmed().isEmpty()) return defaultColumns();
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList columns;
    for (const QString& part : plain.split(QLatin1Char(','))) {
        const QString c = part.trimmed().toLower();
        // Skipping empty parts also absorbs the trailing comma that storedColumns may add; the
        // trim above absorbs its blank.
        if (c.isEmpty()) continue;
        // Anything but column names means the value was damaged.
        if (!name.match(c).hasMatch()) return defaultColumns();
        if (c == QLatin1String("lxtime")) continue;
        columns << c;
    }
    return columns.isEmpty() ? defaultColumns() : columns;
}

// Tries the list as it is, then with a comma, then with a blank, and returns the first that
// enciphers. When all three throw CipherError the result is an empty string.
QString ContactViewLayout::storedColumns(const QStringList& columns)
{
    const QString joined = columns.join(QLatin1Char(','));
    // A text whose last byte the cipher cannot end on gets a harmless
    // trailing separator instead.
    for (const QString& candidate : {joined, joined + QLatin1Char(','), joined + QLatin1Char(' ')}) {
        try {
            return EncryptHex(candidate);
        } catch (const CipherError&) {
        }
    }
    return {};
}

// For the entries "80", "", "0", "x" the positions 0 to 3 give 80, 100, 50, 100, and position 4
// gives 100.
int ContactViewLayout::widthAt(const QStringList& widths, int position)
{
    if (position < 0 || position >= widths.size()) return 100;
    bool ok = false;
    const int w = widths[position].trimmed().toInt(&ok);
    if (!ok) return 100;
    return w <= 0 ? 50 : w;
}

QString ContactViewLayout::captionOf(const QString& column)
{
    const QString c = column.toLower();
    if (c == QLatin1String("ujhjnr") || c == QLatin1String("jnrylrq")) return QStringLiteral("纪念日");
    if (c == QLatin1String("glrq") || c == QLatin1String("uhsr")) return QStringLiteral("生日");
    return Settings().userFieldCaption(c);
}

ContactViewLayout ContactViewLayout::read()
{
    ContactViewLayout l;
    IniFile ini(ConfigIniPath());
    l.leftWidth = ini.readInteger(kUForm, QStringLiteral("LEFTWidth"), 180);
    l.searchScope = ini.readString(QStringLiteral("USERSET"), QStringLiteral("qvname"), QStringLiteral("姓名"));
    l.listHeight = ini.readInteger(kUForm, QStringLiteral("ViewHeight"), 232);
    const int style = ini.readInteger(kUForm, QStringLiteral("ViewType"), Report);
    // A stored number outside the enum, such as 7, becomes LargeIcons, whereas a missing key reads
    // as Report.
    l.style = style >= LargeIcons && style <= Report ? style : LargeIcons;
    l.columns = columnsFromStored(ini.readString(kUForm, QStringLiteral("VIEWFIELDS")));
    l.widths = ini.readString(kUForm, QStringLiteral("VIEWFW")).split(QLatin1Char(','));
    l.autoExpand = ini.readBool(QStringLiteral("TREEVIEW"), QStringLiteral("AUTOEXPAND"), false);
    return l;
}

void ContactViewLayout::writeLeftWidth(int width)
{
    IniFile ini(ConfigIniPath());
    ini.writeInteger(kUForm, QStringLiteral("LEFTWidth"), width);
}

void ContactViewLayout::writeColumns(const QStringList& columns)
{
    IniFile ini(ConfigIniPath());
    ini.writeString(kUForm, QStringLiteral("VIEWFIELDS"), storedColumns(columns));
}

void ContactViewLayout::writeClosingLayout(int listHeight, int style, const QList<int>& columnWidths)
{
    IniFile ini(ConfigIniPath());
    // A height of 15 or less leaves the stored one in place, so a nearly closed pane does not come
    // back that small.
    if (listHeight > 15) ini.writeInteger(kUForm, QStringLiteral("ViewHeight"), listHeight);
    ini.writeInteger(kUForm, QStringLiteral("ViewType"), style);
    QString fw;
    // Each width is followed by a comma, so 80 and 120 are stored as "80,120,". Splitting that
    // yields a last empty entry beyond the columns, which no column asks for.
    for (int w : columnWidths) fw += QString::number(w) + QLatin1Char(',');
    ini.writeString(kUForm, QStringLiteral("VIEWFW"), fw);
}
