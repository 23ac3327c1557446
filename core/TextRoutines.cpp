#include "core/TextRoutines.h"

#include "platform/Gbk.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>

namespace {

struct InitialRange {
    int first;
    int last;
    char initial;
};

// Level-1 characters (zone-place codes 1601 to 5589) are in pinyin order, so
// ranges of codes share an initial.
constexpr InitialRange kLevel1[] = {
    {1601, 1636, 'A'}, {1637, 1832, 'B'}, {1833, 2077, 'C'}, {2078, 2273, 'D'},
    {2274, 2301, 'E'}, {2302, 2432, 'F'}, {2433, 2593, 'G'}, {2594, 2786, 'H'},
    {2787, 3105, 'J'}, {3106, 3211, 'K'}, {3212, 3471, 'L'}, {3472, 3634, 'M'},
    {3635, 3721, 'N'}, {3722, 3729, 'O'}, {3730, 3857, 'P'}, {3858, 4026, 'Q'},
    {4027, 4085, 'R'}, {4086, 4389, 'S'}, {4390, 4557, 'T'}, {4558, 4683, 'W'},
    {4684, 4924, 'X'}, {4925, 5248, 'Y'}, {5249, 5589, 'Z'},
};

// Level-2 characters (first bytes D8 to F7, second bytes A1 to FE) are in
// radical order: one initial per character, "[" for strokes and radicals.
constexpr char kLevel2[] =
    "CJWGNSPGCGNE[Y[BTYYZDXYKYGT[JNNJQMBSGZSCYJSYY[PGKBZGY[YWJKGKLJYWKPJQHY[W[DZLSGMRYPYWWCCKZNKYYG" // D8
    "TTNJJNYKKZYTCJNMCYLQLYPYQFQRPZSLWBTGKJFYXJWZLTBNCXJJJJTXDTTSQZYCDXXHGCK[PHFFSS[YBGXLPPBYLL[HLX" // D9
    "S[ZM[JHSOJNGHDZQYKLGJHSGQZHXQGKEZZWYSCSCJXYEYXADZPMDSSMZJZQJYZC[J[WQJBYZPXGZNZCPWHKXHQKMWFBPBY" // DA
    "DTJZZKQHYLYGXFPTYJYYZPSZLFCHMQSHGMXXSXJ[[DCSBBQBEFSJYHXWGZKPYLQBGLDLCCTNMAYDDKSSNGYCSGXLYZAYBN" // DB
    "PTSDKDYLHGYMYLCXPY[JNDQJWXQXFYYFJLEJPZRXCCQWQQSBNKYMGPLBMJRQCFLNYMYQMSQYRBCJTHZTQFRXQHXMJJCJLX" // DC
    "QGJMSHZKBSWYEMYLTXFSYDSWLYCJQXSJNQBSCTYHBFTDCYZDJWYGHQFRXWCKQKXEBPTLPXJZSRMEBWHJLBJSLYYSMDXLCL" // DD
    "QKXLHXJRZJMFQHXHWYWSBHTRXXGLHQHFNM[YKLDYXZPYLGG[MTCFPAJJZYLJTYANJGBJPLQGDZYQYAXBKYSECJSZNSLYZH" // DE
    "SXLZCGHPXZHZNYTDSBCJKDLZAYFMYDLEBBGQYZKXGLDNDNYSKJSHDLYXBCGHXYPKDJMMZNGMMCLGWZSZXZJFZNMLZZTHCS" // DF
    "YDBDLLSCDDNLKJYKJSYCJLKWHQASDKNHCSGANHDAASHTCPLCPQYBSDMPJLPZJOQLCDHJJYSPRCHN[NNLHLYYQYHWZPTCZG" // E0
    "WWMZFFJQQQQYXACLBHKDJXDGMMYDJXZLLSYGXGKJRYWZWYCLZMSSJZLDBYD[FCXYHLXCHYZJQ[[QAGMNYXPFRKSSBJLYXY" // E1
    "SYGLNSCMHZWWMNZJJLXXHCHSY[[TTXRYCYXBYHCSMXJSZNPWGPXXTAYBGAJCXLY[DCCWZOCWKCCSBNHCPDYZNFCYYTYCKX" // E2
    "KYBSQKKYTQQXFCWCHCYKELZQBSQYJQCCLMTHSYWHMKTLKJLYCXWHEQQHTQH[PQ[QSCFYMNDMGBWHWLGSLLYSDLMLXPTHMJ" // E3
    "HWLJZYHZJXHTXJLHXRSWLWZJCBXMHZQXSDZPMGFCSGLSXYMJSHXPJXWMYQKSMYPLRTHBXFTPMHYXLCHLHLZYLXGSSSSTCL" // E4
    "SLDCLRPBHZHXYYFHB[GDMYCNQQWLQHJJ[YWJZYEJJDHPBLQXTQKWHLCHQXAGTLXLJXMSL[HTZKZJECXJCJNMFBY[SFYWYB" // E5
    "JZGNYSDZSQYRSLJPCLPWXSDWEJBJCBCNAYTWGMPAPCLYQPCLZXSBNMSGGFNZJJBZSFZYNDXHPLQKZCZWALSBCCJX[YZGWK" // E6
    "YPSGXFZFCDKHJGXDLQFSGDSLQWZKXTMHSBGZMJZRGLYJBPMLMSXLZJQQHZYJCZYDJWBMYKLDDPMJEGXYHYLXHLQYQHKYCW" // E7
    "CJMYYXNATJHYCCXZPCQLBZWWYTWBQCMLPMYRJCCCXFPZNZZLJPLXXYZTZLGDLDCKLYRZZGQTGJHHGJLJAXFGFJZSLCFDQZ" // E8
    "LCLGJDJCSNZLLJPJQDCCLCJXMYZFTSXGCGSBRZXJQQCTZHGYQTJQQLZXJYLYLBCYAMCSTYLPDJBYREGKLZYZHLYSZQLZNW" // E9
    "CZCLLWJQJJJKDGJZOLBBZPPGLGHTGZXYGHZMYCNQSYCYHBHGXKAMTXYXNBSKYZZGJZLQJDFCJXDYGJQJJPMGWGJJJPKQSB" // EA
    "GBMMCJSSCLPQPDXCDYYKY[CJDDYYGYWRHJRTGZNYQLDKLJSZZGZQZJGDYKSHPZMTLCPWNJAFYZDJCNMWESCYGLBTZCGMSS" // EB
    "LLYXQSXSBSJSBBSGGHFJLYPMZJNLYYWDQSHZXTYYWHMZYHYWDBXBTLMSYYYFSXJC[DXXLHJHF[SXZQHFZMZCZTQCXZXRTT" // EC
    "DJHNNYZQQMNQDMMG[YDXMJGDHCDYZBFFALLZTDLTFXMXQZDNGWQDBDCZJDXBZGSQQDDJCMBKZFFXMKDMDSYYSZCMLJDSYN" // ED
    "SBRSKMKMPCKLGDBQTFZSWTFGGLYPLLJZHGJ[GYPZLTCSMCNBTJBQFKTHBYZGKPBBYMTDSSXTBNPDKLEYCJNYDDYKZDDHQH" // EE
    "SDZSCTARLLTKZLGECLLKJLQJAQNBDKKGHPJTZQKSECSHALQFMMGJNLYJBBTMLYZXDCJPLDLPCQDHZYCBZSCZBZMSLJFLKR" // EF
    "ZJSNFRGJHXPDHYJYBZGDLQCSEZGXLBLGYXTWMABCHECMWYJYZLLJJYHLG[DJLSLYGKDZPZXJYYZLWCXSZFGWYYDLYHCLJS" // F0
    "CMBJHBLYZLYCBLYDPDQYSXQZBYTDKYXJY[CNRJMPDJGKLCLJBCTBJDDBBLBLCZQRPPXJCJLZCSHLTOLJNMDDDLNGKAQHQH" // F1
    "JGYKHEZNMSHRP[QQJCHGMFPRXHJGDYCHGHLYRZQLCYQJNZSQTKQJYMSZSWLCFQQQXYFGGYPTQWLMCRNFKKFSYYLQBMQAMM" // F2
    "MYXCTPSHCPTXXZZSMPHPSHMCLMLDQFYQXSZYYDYJZZHQPDSZGLSTJBCKBXYQZJSGPSXQZQZRQTBDKYXZKHHGFLBCSMDLDG" // F3
    "DZDBLZYYCXNNCSYBZBFGLZZXSWMSCCMQNJQSBDQSJTXXMBLTXZCLZSHZCXRQJGJYLXZFJPHYMZQQYDFQJJLZZNZJCDGZYG" // F4
    "CTXMZYSCTLKPHTXHTLBJXJLXSCDQXCBBTJFQZFSLTJBTKQBXXJJLJCHCZDBZJDCZJDCPRNPQCJPFCZLCLZXZDMXMPHJSGZ" // F5
    "GSZZQLYLWTJPFSYASMCJBTZKYCWMYTCSJJLJCQLWZMALBXYFBPNLSFHTGJWEJJXXGLLJSTGSHJQLZFKCGNNNSZFDEQFHBS" // F6
    "AQTGYLBXMMYGSZLDYDQMJJRGBJTKGDHGKBLQKBDMBYLXWCXYTTYBKMRTJZXQJBHLMHMJJZMQASLDCYXYQDLQCAFYWYXQHZ" // F7
    ;
static_assert(sizeof(kLevel2) - 1 == 3008, "one entry per level-2 character");

// Blank in the legacy sense: nothing but characters up to the space.
QString trimBlanks(const QString& s)
{
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && s.at(start).unicode() <= ' ') ++start;
    while (end > start && s.at(end - 1).unicode() <= ' ') --end;
    return s.mid(start, end - start);
}

// Length in UTF-16 units of the character starting at i (a surrogate pair is one).
qsizetype charLength(const QString& s, qsizetype i)
{
    return s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate() ? 2 : 1;
}

int charBytes(const QString& s, qsizetype i, qsizetype len)
{
    return s.at(i).unicode() < 0x80 ? 1 : int(Gbk::encode(s.mid(i, len)).size());
}

} // namespace

QString PinyinInitial(const QString& ch)
{
    const QByteArray bytes = Gbk::encode(ch);
    if (bytes.size() <= 1) return ch;
    const int lead = static_cast<unsigned char>(bytes.at(0));
    const int trail = static_cast<unsigned char>(bytes.at(1));
    // Only GB2312 positions have an initial; the GBK additions (trail bytes
    // outside A1..FE) would otherwise land on a neighbour's entry.
    if (trail < 0xA1 || trail > 0xFE) return QStringLiteral("?");

    const int code = (lead - 0xA0) * 100 + (trail - 0xA0);
    for (const InitialRange& r : kLevel1)
        if (code >= r.first && code <= r.last) return QString(QLatin1Char(r.initial));

    const int index = (lead - 0xD8) * 94 + (trail - 0xA0);
    if (index >= 1 && index <= 3008) return QString(QLatin1Char(kLevel2[index - 1]));
    return QStringLiteral("?");
}

QString PinyinInitials(const QString& text)
{
    const QString trimmed = trimBlanks(text);
    QString result;
    for (qsizetype i = 0; i < trimmed.size();) {
        const qsizetype len = charLength(trimmed, i);
        const QString ch = trimmed.mid(i, len);
        // A single-byte character ends the initials.
        if (Gbk::encode(ch).size() < 2) break;
        result += PinyinInitial(ch);
        i += len;
    }
    return result;
}

QString TruncateGbk(const QString& text, int maxBytes)
{
    if (Gbk::byteLength(text) < maxBytes) return text;
    return Gbk::cutToBytes(text, maxBytes);
}

QString DisplayPrefix(const QString& text, DisplayBreaks breaks, qsizetype maxChars)
{
    if (maxChars < 1) maxChars = 1;
    const QStringView view(text);
    // Only the first maxChars + 1 characters are ever looked at.
    const qsizetype scan = qMin(view.size(), maxChars + 1);
    qsizetype end = scan;
    bool hasBreak = false;
    for (qsizetype i = 0; i < scan; ++i) {
        const QChar c = view[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
        hasBreak = true;
        if (breaks == DisplayBreaks::FirstLine) end = i;
        break;
    }
    const bool cut = end == scan && view.size() > maxChars;
    if (!cut && !hasBreak) return text;
    if (!cut && breaks == DisplayBreaks::Keep) return text;
    QString out;
    if (cut) {
        qsizetype n = maxChars;
        if (view[n - 1].isHighSurrogate()) --n; // never half a character
        out = view.left(n).toString();
    } else {
        out = view.left(end).toString();
    }
    if (breaks == DisplayBreaks::AsBlanks && hasBreak) {
        out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        out.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
    if (cut) out += QChar(0x2026);
    return out;
}

QString WrapGbkText(const QString& text, int width)
{
    if (width <= 0) return text;
    if (Gbk::byteLength(text) < width + width / 10) return text;

    static const QString kBreak = QStringLiteral("\r\r");
    QString result;
    result.reserve(text.size() + text.size() / 4);
    int pos = 0; // byte position of the character's first byte
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = charLength(text, i);
        const int bytes = charBytes(text, i, len);
        bool before = false;
        bool after = false;
        for (int p = pos; p < pos + bytes; ++p) {
            if (p < 1 || p % width != 0) continue;
            // A break at the first byte of a two-byte character goes before
            // it; at any other byte, after the character.
            if (p == pos && bytes > 1) before = true;
            else after = true;
        }
        if (before) result += kBreak;
        result += QStringView(text).mid(i, len);
        if (after) result += kBreak;
        pos += bytes;
        i += len;
    }
    return result;
}

QString ReplaceAll(const QString& text, const QString& find, const QString& replacement,
                   bool caseSensitive)
{
    if (find.isEmpty()) return text;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(find, from, cs);
        if (at < 0) break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        from = at + find.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString CopyAfterMarker(const QString& text, const QString& marker, int count, bool includeMarker)
{
    if (count <= 0) return {};
    const qsizetype at = marker.isEmpty() ? -1 : text.indexOf(marker);
    qsizetype start = 0; // no marker: from the beginning
    if (at >= 0) start = includeMarker ? at : at + marker.size();
    return text.mid(start, count);
}

QString WeekdayName(const QDate& date)
{
    if (!date.isValid()) return {};
    static const char* const kNames[] = {"星期日", "星期一", "星期二", "星期三",
                                         "星期四", "星期五", "星期六"};
    return QString::fromUtf8(kNames[date.dayOfWeek() % 7]);
}

QString StarSignName(const QDate& date)
{
    if (!date.isValid()) return {};
    struct Sign {
        int fromMonthDay; // month * 100 + day of the first day
        const char* name;
    };
    // Each sign runs from its first day to the day before the next one's.
    static const Sign kSigns[] = {
        {120, "水瓶座"}, {219, "双鱼座"}, {321, "白羊座"}, {420, "金牛座"},
        {521, "双子座"}, {622, "巨蟹座"}, {723, "狮子座"}, {823, "处女座"},
        {923, "天秤座"}, {1024, "天蝎座"}, {1122, "射手座"}, {1222, "摩羯座"},
    };
    const int md = date.month() * 100 + date.day();
    const char* name = "摩羯座"; // 01-01 to 01-19
    for (const Sign& s : kSigns)
        if (md >= s.fromMonthDay) name = s.name;
    return QString::fromUtf8(name);
}

namespace {

// Clears one control by its kind. Returns true when the control is an input
// control that was handled, whose inner widgets must not be cleared again
// (a spin box's line edit would otherwise lose its 0).
bool clearOne(QWidget* w)
{
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        spin->setValue(0);
        return true;
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
        spin->setValue(0);
        return true;
    }
    if (qobject_cast<QAbstractSpinBox*>(w)) return true; // date and time edits stay
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->clear();
        return true;
    }
    if (auto* edit = qobject_cast<QTextEdit*>(w)) {
        edit->clear();
        return true;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        edit->clear();
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable()) combo->clearEditText();
        return true;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        if (QItemSelectionModel* sel = view->selectionModel()) sel->clear();
        return true;
    }
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        check->setChecked(false);
        return true;
    }
    return false;
}

void clearTree(QWidget* w)
{
    if (clearOne(w)) return;
    for (QObject* child : w->children()) {
        auto* cw = qobject_cast<QWidget*>(child);
        // Windows owned by the control (dialogs) are not part of it.
        if (cw && !cw->isWindow()) clearTree(cw);
    }
}

} // namespace

bool ClearControls(QWidget* control)
{
    if (!control) return false;
    clearTree(control);
    return true;
}

void ClearFormControls(QWidget* form)
{
    if (!form) return;
    for (QObject* child : form->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow()) ClearControls(w);
    }
}

QSize GetAverageCharWidth(const QFontMetrics& metrics)
{
    static const QString kLetters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QSize(metrics.horizontalAdvance(kLetters) / 52, metrics.height());
}
