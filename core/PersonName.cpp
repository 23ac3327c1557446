/*
 * Cuts a whole name into family and given name and puts the two together again. isLatin() chooses
 * the branch in both directions; the names it refuses go through familyLength(), which looks their
 * first two units up in a set built once, at the first lookup, from the table below.
 */
#include "core/PersonName.h"

#include <QSet>

namespace {

// The common two-character family names, simplified then traditional
// writing. Names whose second character often begins a given name of a
// one-character family name (乐正, 宗政) are not among them.
const char* const kTwoCharacterFamilyNames =
    "欧阳 司马 诸葛 上官 东方 皇甫 慕容 令狐 公孙 夏侯 长孙 宇文 尉迟 独孤 端木 南宫 西门 司徒 轩辕 百里 "
    "司空 呼延 澹台 公冶 濮阳 淳于 单于 太叔 申屠 仲孙 钟离 闻人 赫连 万俟 东郭 左丘 梁丘 拓跋 第五 公羊 "
    "谷梁 亓官 司寇 子车 颛孙 壤驷 公良 漆雕 宰父 夹谷 巫马 公西 羊舌 微生 即墨 达奚 "
    "歐陽 司馬 諸葛 東方 慕容 夏侯 長孫 尉遲 獨孤 南宮 西門 軒轅 鍾離 聞人 赫連 東郭 濮陽 公孫 顓孫 壤駟";

const QSet<QString>& TwoCharacterFamilyNameSet()
{
    static const QSet<QString> set = [] {
        const QStringList list = PersonName::twoCharacterFamilyNames();
        return QSet<QString>(list.cbegin(), list.cend());
    }();
    return set;
}

} // namespace

const QStringList& PersonName::twoCharacterFamilyNames()
{
    static const QStringList list = QString::fromUtf8(kTwoCharacterFamilyNames).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return list;
}

bool PersonName::isLatin(QStringView text)
{
    // Accented letters and Cyrillic lie below 0x2E80 and pass; surrogate halves start at 0xD800,
    // so a character outside the basic plane counts as wide.
    for (const QChar c : text)
        if (c.unicode() >= 0x2E80) return false;
    return true;
}

int PersonName::familyLength(QStringView name)
{
    if (name.isEmpty()) return 0;
    // 欧阳修 gives 2 (欧阳, 修); 欧阳 alone fails the size test and gives 1 (欧, 阳), so a given name is
    // left.
    if (name.size() > 2 && TwoCharacterFamilyNameSet().contains(name.left(2).toString())) return 2;
    return name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
}

QPair<QString, QString> PersonName::split(const QString& whole)
{
    const QString name = whole.trimmed();
    if (name.isEmpty()) return {};
    if (isLatin(name)) {
        // The name is trimmed, so a word follows the last blank: "John Paul Smith" gives Smith and
        // John Paul.
        const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
        if (blank < 0) return {};
        return {name.mid(blank + 1), name.left(blank).trimmed()};
    }
    const int family = familyLength(name);
    if (family >= name.size()) return {};
    return {name.left(family), name.mid(family)};
}

QString PersonName::join(const QString& family, const QString& given)
{
    const QString f = family.trimmed(), g = given.trimmed();
    if (f.isEmpty() || g.isEmpty()) return f + g;
    if (isLatin(f) && isLatin(g)) return g + QLatin1Char(' ') + f;
    return f + g;
}
