/*
 * Turns search scope names into ContactSearchScope values and back, and gives each field-set scope
 * its columns. One table, kScopes, serves the menu list, the name lookup and the parsing of stored
 * texts, so they can't drift apart. The column lists are function-local statics, built on first
 * use and handed out by reference for the rest of the run. Scopes without a list of their own get
 * a shared empty one.
 */
#include "contacts/ContactFieldSets.h"

namespace {

struct ScopeSpelling {
    ContactSearchScope scope;
    const char* name;
    const char* tail; // what every spelling of the scope ends with
};

// The row order is the menu order. A null tail means that the exact name alone matches; None has
// no row, so scopeName gives an empty string for it.
const ScopeSpelling kScopes[] = {
    {ContactSearchScope::Name, "姓名", nullptr},
    {ContactSearchScope::Basic, "基本信息", nullptr},
    {ContactSearchScope::Personal, "Veskar66-个人详情", "66-个人详情"},
    {ContactSearchScope::Family, "Veskar66-家庭教育", "66-家庭教育"},
    {ContactSearchScope::Customer, "Veskar66-客户关系", "66-客户关系"},
    {ContactSearchScope::AllFields, "所有信息项", nullptr},
};

// Splits at bare commas without trimming: a blank after a comma would become part of the column
// name. The lists must stay plain ASCII.
QStringList splitFieldList(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(',')); }

} // namespace

QStringList ContactFieldSets::scopeNames()
{
    QStringList names;
    for (const ScopeSpelling& s : kScopes) names << QString::fromUtf8(s.name);
    return names;
}

QString ContactFieldSets::scopeName(ContactSearchScope scope)
{
    for (const ScopeSpelling& s : kScopes)
        if (s.scope == scope) return QString::fromUtf8(s.name);
    return {};
}

// Surrounding blanks are ignored. For example, "Abc66-家庭教育" equals no name but ends with
// "66-家庭教育", so it gives Family, while "Abc姓名" gives None because 姓名 has no tail.
ContactSearchScope ContactFieldSets::scopeOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return ContactSearchScope::None;
    for (const ScopeSpelling& s : kScopes) {
        if (t == QString::fromUtf8(s.name)) return s.scope;
        if (s.tail && t.endsWith(QString::fromUtf8(s.tail))) return s.scope;
    }
    return ContactSearchScope::None;
}

// Unknown text comes back exactly as given, untrimmed.
QString ContactFieldSets::normalisedScopeName(const QString& text)
{
    const ContactSearchScope scope = scopeOf(text);
    return scope == ContactSearchScope::None ? text : scopeName(scope);
}

const QStringList& ContactFieldSets::fields(ContactSearchScope scope)
{
    static const QStringList basic = splitFieldList(
        "ulevel,uwkaddress,uzw,field1,umtel,uhtlp,uwcz,uemail,uwtlp,uhtml,uqq,field2,text1,ujtdz,text30,unc,usx,uxb,"
        "uxx,uxz,text3,ubyyx,uhjg,text15,text44,uname,text14,utc,ufz,ubm2,text2,ugj2,usf2,uhsr");
    static const QStringList personal = splitFieldList(
        "field3,field4,uah,uahht,utz,urhxr,text5,text6,text4,upacs,uyjsh,text11,text12,uydah,text7,text13,field5,"
        "field6,text45,uzczg,text10,text8,text9,text16");
    static const QStringList family = splitFieldList(
        "uzgxl,utyjx,ubybz,upo,ujtcy,upoxq,text46,text47,text48,text49,text50,text51,text53,text54,text55,text56,"
        "text57,text17,text20,text21,text37,text38,text35,field7,field8,ujhjnr");
    static const QStringList customer = splitFieldList(
        "text39,text31,text36,text40,text32,text33,text18,text19,text22,text24,text23,text25,text26,text27,field9,"
        "field10,text28,text29,field12,field11");
    static const QStringList none;
    switch (scope) {
    case ContactSearchScope::Basic: return basic;
    case ContactSearchScope::Personal: return personal;
    case ContactSearchScope::Family: return family;
    case ContactSearchScope::Customer: return customer;
    default: return none;
    }
}

// Here glrq is absent from the Basic field list and so is looked at for dates alone, while uhsr
// and ujhjnr stand in both lists of their scope.
const QStringList& ContactFieldSets::dateColumns(ContactSearchScope scope)
{
    static const QStringList basic = {QStringLiteral("uhsr"), QStringLiteral("glrq")};
    static const QStringList family = {QStringLiteral("ujhjnr")};
    static const QStringList none;
    switch (scope) {
    case ContactSearchScope::Basic: return basic;
    case ContactSearchScope::Family: return family;
    default: return none;
    }
}

const QStringList& ContactFieldSets::skippedByAllFields()
{
    static const QStringList skipped = splitFieldList("keyid,nodelevel,nodeparentkey,nodetype,nodeindex,txxhcs,txlevel,txdaystr");
    return skipped;
}
