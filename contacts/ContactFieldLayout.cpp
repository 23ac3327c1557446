/*
 * Describes the contact editor's fields as data: page, kind of control, caption and userinfo
 * column, along with the choices some columns offer. Small helpers build the entries, and the
 * finished table is created on the first request and shared from then on. Choices are looked up by
 * column name, either as a fixed list or through two lists naming further columns. Nothing here
 * reads the database or creates a control.
 */
#include "contacts/ContactFieldLayout.h"

namespace {

using P = ContactFieldPage;
using K = ContactFieldKind;

// The common builder behind the helpers below. Captions are decoded as UTF-8 because they hold
// Chinese text, while column names are plain ASCII. A custom number of 0 means an ordinary field.
ContactFieldEntry fieldEntry(P page, K kind, const char* caption, const char* column, int custom = 0, bool wide = false)
{
    ContactFieldEntry s;
    s.page = page;
    s.kind = kind;
    s.caption = QString::fromUtf8(caption);
    s.column = QString::fromLatin1(column);
    s.custom = custom;
    s.wide = wide;
    return s;
}

ContactFieldEntry edit(P page, const char* caption, const char* column) { return fieldEntry(page, K::Edit, caption, column); }
ContactFieldEntry combo(P page, const char* caption, const char* column) { return fieldEntry(page, K::Combo, caption, column); }
// Memos are always wide, unlike edits and combos.
ContactFieldEntry memo(P page, const char* caption, const char* column) { return fieldEntry(page, K::Memo, caption, column, 0, true); }
// The column name comes from the number, so 7 gives "field7". The caption stays empty here, and
// the number is kept in the entry to tell which custom field it is.
ContactFieldEntry custom(P page, K kind, int n)
{
    ContactFieldEntry s = fieldEntry(page, kind, "", "", n, kind == K::Memo);
    s.column = QStringLiteral("field%1").arg(n);
    return s;
}
ContactFieldEntry customEdit(P page, int n) { return custom(page, K::Edit, n); }
ContactFieldEntry customMemo(P page, int n) { return custom(page, K::Memo, n); }
// A heading has a caption but no column, so code that reads or stores values has to pass over it.
ContactFieldEntry section(P page, const char* caption) { return fieldEntry(page, K::Section, caption, "", 0, true); }
// The reverse of a section: a column without a caption, which keeps the column in the table
// although it has nothing to label.
ContactFieldEntry hidden(P page, const char* column) { return fieldEntry(page, K::Hidden, "", column); }

// The vector keeps the order written here, page after page, with each section ahead of the fields
// it heads; moving an entry moves it for everyone who walks the table. Custom numbers 1 to 6 are
// edits and 7 to 12 memos, each used once, as a repeated number would tie two entries to the same
// column.
QVector<ContactFieldEntry> buildFields()
{
    const P b = P::Basic, p = P::Personal, f = P::Family, c = P::Customer;
    // Captions are not unique: 电子邮件 stands for both uemail and text1, and 毕业院校 for ubyyx on one
    // page and text35 on another. Identify a field by its column. Labels, birthday and anniversary
    // have an empty column, so these must be told apart by their kind.
    return {
        // 基本信息
        edit(b, "姓    名", "uname"), combo(b, "工作单位", "uwkaddress"),
        fieldEntry(b, K::Stars, "重要级别", "ulevel"), combo(b, "部    门", "ubm2"),
        combo(b, "职务", "uzw"), fieldEntry(b, K::Labels, "标签", ""),
        section(b, "联系方式"),
        edit(b, "移动电话", "umtel"), edit(b, "电子邮件", "uemail"),
        edit(b, "办公电话", "uwtlp"), edit(b, "电子邮件", "text1"),
        edit(b, "公司传真", "uwcz"), edit(b, "网页地址", "uhtml"),
        edit(b, "住宅电话", "uhtlp"), edit(b, "QQ/MSN等", "uqq"),
        customEdit(b, 1), combo(b, "国    家", "ugj2"),
        combo(b, "省    份", "usf2"), customEdit(b, 2),
        combo(b, "城    市", "text2"), edit(b, "联系地址", "ujtdz"),
        section(b, "个人信息"),
        fieldEntry(b, K::Birthday, "生    日", ""), edit(b, "昵    称", "unc"),
        combo(b, "性别", "uxb"), combo(b, "星    座", "uxz"),
        combo(b, "属相", "usx"), combo(b, "毕业院校", "ubyyx"),
        edit(b, "专业", "text15"), combo(b, "民    族", "text3"),
        combo(b, "血型", "uxx"), edit(b, "籍    贯", "uhjg"),
        memo(b, "工作经历", "text14"),
        fieldEntry(b, K::Rich, "备   注", "ufz", 0, true),
        memo(b, "兴趣爱好", "utc"),
        hidden(b, "uxy"), hidden(b, "udtfmt"), hidden(b, "srmd"),
        // 个人详情
        edit(p, "曾居住地", "text45"), edit(p, "外貌特征", "urhxr"),
        combo(p, "职称资格", "uzczg"), edit(p, "健康状况", "utz"),
        edit(p, "喜好话题", "uahht"), edit(p, "饮酒习惯", "uyjsh"),
        edit(p, "忌讳话题", "text5"), edit(p, "所嗜酒类", "text11"),
        edit(p, "喜读什么书", "text6"), edit(p, "吸烟习惯", "text12"),
        edit(p, "喜欢的运动", "uydah"), edit(p, "所嗜烟类", "text13"),
        edit(p, "休闲喜好", "uah"), edit(p, "偏爱菜式", "text4"),
        edit(p, "喜好物品", "text7"), edit(p, "饮食习惯", "upacs"),
        customEdit(p, 3), customEdit(p, 5),
        customEdit(p, 4), customEdit(p, 6),
        memo(p, "近期心愿", "text10"), memo(p, "长期心愿", "text9"),
        memo(p, "得意的事", "text8"), memo(p, "常提起的事", "text16"),
        // 家庭教育
        edit(f, "特殊背景", "text46"), combo(f, "最高学历", "uzgxl"),
        edit(f, "父母状况", "text37"), edit(f, "所学专业", "text53"),
        edit(f, "父母工作", "text38"), edit(f, "毕业院校", "text35"),
        edit(f, "婚姻状况", "text47"), edit(f, "毕业时间", "text54"),
        edit(f, "配偶姓名", "upo"), edit(f, "擅长运动", "text17"),
        edit(f, "配偶学历", "text48"), edit(f, "参加社团", "text20"),
        edit(f, "配偶喜好", "upoxq"), edit(f, "中学名称", "text21"),
        fieldEntry(f, K::Anniversary, "婚纪念日", ""), edit(f, "其它教育", "text57"),
        edit(f, "子女姓名", "ujtcy"), edit(f, "对学历态度", "text56"),
        edit(f, "子女年龄", "text49"), combo(f, "兵役军种", "ubybz"),
        edit(f, "子女教育", "text50"), combo(f, "最高军衔", "utyjx"),
        edit(f, "子女喜好", "text51"), edit(f, "上学时趣事", "text55"),
        customMemo(f, 7), customMemo(f, 8),
        hidden(f, "jnrfmt"), hidden(f, "jnrylrq"), hidden(f, "jnrmd"),
        // 客户关系
        combo(c, "客户状态", "text33"), combo(c, "客户类型", "text32"),
        combo(c, "客户来源", "text39"), edit(c, "客户潜力", "text40"),
        edit(c, "公司声誉", "text31"), edit(c, "银行帐号", "text36"),
        edit(c, "前一个职务", "text18"), edit(c, "公司内地位", "text19"),
        memo(c, "客户对自己 公司的态度", "text22"), memo(c, "与周围人员业务关系", "text23"),
        memo(c, "客户对你 公司的态度", "text24"), memo(c, "周围人员对客户的了解", "text25"),
        memo(c, "客户管理层以何为重", "text26"), customMemo(c, 9),
        memo(c, "其核心需求/主要需求", "text27"), customMemo(c, 10),
        memo(c, "客户眼中的关键问题", "text28"), customMemo(c, 11),
        memo(c, "你最担心的问题", "text29"), customMemo(c, 12),
    };
}

// Decodes narrow literals explicitly as UTF-8, and keeps their order, blanks and empty entries.
QStringList utf8List(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items) out << QString::fromUtf8(s);
    return out;
}

} // namespace

const QVector<ContactFieldEntry>& ContactFieldLayout::fields()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid and callers share one table.
    static const QVector<ContactFieldEntry> table = buildFields();
    return table;
}

QString ContactFieldLayout::pageCaption(ContactFieldPage page)
{
    // There is no default branch, which lets a compiler warn when a page is added without a
    // caption; a value outside the enumeration gives an empty text.
    switch (page) {
    case ContactFieldPage::Basic: return QStringLiteral("基本信息");
    case ContactFieldPage::Personal: return QStringLiteral("个人详情");
    case ContactFieldPage::Family: return QStringLiteral("家庭教育");
    case ContactFieldPage::Customer: return QStringLiteral("客户关系");
    }
    return {};
}

const QStringList& ContactFieldLayout::zodiacAnimals()
{
    // In the order of the twelve-year cycle, so position has meaning: the lunar year 2024 gives
    // (2024 - 4) mod 12 = 4, the dragon. Don't sort or extend the list.
    static const QStringList animals = utf8List({"鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗", "猪"});
    return animals;
}

// An empty list means that the column has no fixed choices. The name is lowered first, so "UXB"
// and "uxb" give the same answer.
QStringList ContactFieldLayout::fixedValues(const QString& column)
{
    const QString c = column.toLower();
    if (c == QLatin1String("uxb")) return utf8List({"", "女", "男"});
    // Shares the list above, so the two can't drift apart. The empty entry in front makes 13
    // choices and shifts each animal by one: the dragon is at 5 here, not 4.
    if (c == QLatin1String("usx")) return QStringList{QString()} + zodiacAnimals();
    if (c == QLatin1String("uxx")) return utf8List({"", "A型", "B型", "O型", "AB型", "其他"});
    // Unlike the other lists this one has no empty entry, so its first choice, 水瓶座, is a real
    // value.
    if (c == QLatin1String("uxz"))
        return utf8List({"水瓶座", "双鱼座", "白羊座", "金牛座", "双子座", "巨蟹座", "狮子座", "处女座", "天秤座",
                         "天蝎座", "射手座", "摩羯座"});
    // Compare these names without trimming: "苗族" is not equal to the listed "苗族 ", and a trimmed
    // copy would no longer match rows already stored.
    if (c == QLatin1String("text3"))
        // Six names carry one trailing blank, and are stored with it.
        return utf8List({"",       "汉族",     "回族",   "壮族",     "满族",       "藏族",   "蒙古族 ", "维吾尔族 ",
                         "苗族 ",  "彝族",     "布依族", "朝鲜族",   "侗族",       "瑶族",   "白族",    "土家族",
                         "哈尼族", "哈萨克族", "傣族",   "黎族",     "傈僳族",     "佤族",   "畲族",    "高山族",
                         "拉祜族", "水族",     "东乡族", "纳西族",   "景颇族",     "柯尔克孜族 ", "土族", "达斡尔族",
                         "仫佬族", "羌族",     "布朗族", "撒拉族",   "毛南族 ",    "仡佬族", "锡伯族",  "阿昌族",
                         "普米族", "塔吉克族", "怒族",   "乌孜别克族 ", "俄罗斯族", "鄂温克族", "德昂族", "保安族",
                         "裕固族", "京族",     "塔塔尔族", "独龙族", "鄂伦春族",   "赫哲族", "门巴族",  "珞巴族",
                         "基诺族"});
    return {};
}

// These four columns and the seven in valueListColumnsPlainRows do not overlap, are all combos in
// the table above, and get nothing from fixedValues. The combos ugj2, usf2 and text2 appear in
// none of the three.
const QStringList& ContactFieldLayout::valueListColumnsAllRows()
{
    static const QStringList columns = {QStringLiteral("text32"), QStringLiteral("text39"), QStringLiteral("text33"),
                                        QStringLiteral("ubm2")};
    return columns;
}

// Kept apart from the list above so a caller can treat the two groups differently; a column added
// to both would be handled twice by code that walks both.
const QStringList& ContactFieldLayout::valueListColumnsPlainRows()
{
    static const QStringList columns = {QStringLiteral("uwkaddress"), QStringLiteral("uzw"),  QStringLiteral("ubyyx"),
                                        QStringLiteral("uzgxl"),      QStringLiteral("uzczg"), QStringLiteral("ubybz"),
                                        QStringLiteral("utyjx")};
    return columns;
}
