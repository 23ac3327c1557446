#pragma once
// The search scopes of the contacts' quick search ([USERSET] qvname) and the
// contact columns each field-set scope looks in. The contacts page, the
// contact picker and the settings dialog all take them from here.
#include <QString>
#include <QStringList>

enum class ContactSearchScope {
    Name,      // 姓名
    Basic,     // 基本信息
    Personal,  // Veskar66-个人详情
    Family,    // Veskar66-家庭教育
    Customer,  // Veskar66-客户关系
    AllFields, // 所有信息项
    None,      // a stored text that names no scope: searches nothing
};

class ContactFieldSets {
public:
    // The six scope names in their menu order.
    static QStringList scopeNames();
    static QString scopeName(ContactSearchScope scope);
    // The scope a stored or chosen text names. The older spelling of the
    // three "66" scopes (another name before "66-") is read as the same
    // scope; anything else is None.
    static ContactSearchScope scopeOf(const QString& text);
    // The text as the settings show it: a known scope in its own spelling,
    // any other text unchanged.
    static QString normalisedScopeName(const QString& text);

    // The lower-case columns a field-set scope looks in (empty for Name,
    // AllFields and None).
    static const QStringList& fields(ContactSearchScope scope);
    // The columns a field-set scope compares as dates with a typed date,
    // whether or not they are in its field list.
    static const QStringList& dateColumns(ContactSearchScope scope);
    // The columns the all-fields search never looks in.
    static const QStringList& skippedByAllFields();
};
