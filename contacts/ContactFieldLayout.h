#pragma once
// The four field pages of the contact editor: which userinfo column sits on
// which page under which label, the kind of control that holds it, and the
// fixed value lists of the choice boxes. The editor builds its pages from
// this table; every column-named control carries its column as its name.
#include <QString>
#include <QStringList>
#include <QVector>

enum class ContactFieldPage { Basic, Personal, Family, Customer };

enum class ContactFieldKind {
    Edit,        // one line
    Memo,        // several lines
    Combo,       // a text box with a drop-down list; free text allowed
    Rich,        // link-aware rich text
    Stars,       // the importance box (one to five stars)
    Hidden,      // a hidden box that only carries a value the editor sets
    Section,     // a heading across the page
    Labels,      // the labels text box with its button 标签
    Birthday,    // the read-only birthday text with its button
    Anniversary, // the read-only anniversary text with its button
};

struct ContactFieldEntry {
    ContactFieldPage page = ContactFieldPage::Basic;
    ContactFieldKind kind = ContactFieldKind::Edit;
    QString caption;   // the label ("" for a custom caption)
    QString column;    // the userinfo column; "" for entries that hold none
    int custom = 0;    // 1..12: the changeable caption of field1..field12
    bool wide = false; // takes a whole row
};

class ContactFieldLayout {
public:
    // Every entry, page by page, row by row and left before right.
    static const QVector<ContactFieldEntry>& fields();
    // "基本信息", "个人详情", "家庭教育", "客户关系".
    static QString pageCaption(ContactFieldPage page);

    // The fixed entries of uxb, usx, uxx, uxz and text3; empty for any other
    // column.
    static QStringList fixedValues(const QString& column);
    // "鼠", "牛", ... "猪".
    static const QStringList& zodiacAnimals();
    // The combo boxes that offer the distinct values the table holds: from
    // every row, and from plain rows only.
    static const QStringList& valueListColumnsAllRows();
    static const QStringList& valueListColumnsPlainRows();
};
