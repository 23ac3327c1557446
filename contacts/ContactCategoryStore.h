#pragma once
// What the category views of the contacts page read: the labels with their
// counts, the values of 单位, 职务 and 位置, the importance levels, and how
// recently each contact was contacted; and the statements that list the
// contacts of an entry or of a search of the page 搜索. Every value is a
// parameter; column names come only from the table's own column list.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class Database;

// An entry of a category view: its caption and the condition on userinfo
// that lists its contacts (empty: it lists nothing).
struct ContactCategoryEntry {
    QString caption;
    QString value;        // 单位 and 职务: the stored value ("" for 未填写)
    QString where;
    QVariantList params;
    int count = 0;
    QVector<ContactCategoryEntry> children;
};

struct ContactLabelEntry {
    QString name;
    int count = 0;
    int indexnum = 0;
};

class ContactCategoryStore {
public:
    explicit ContactCategoryStore(Database& db) : db_(db) {}

    // The labels with the number of contacts carrying each, ordered by
    // count (byCount) or by indexnum, largest first.
    QVector<ContactLabelEntry> labels(bool byCount) const;
    static void sortLabels(QVector<ContactLabelEntry>& labels, bool byCount);

    // The entries under 单位 ("value (n)"; null and "" may each give a
    // "未填写 (n)") and under 职务 (all blanks summed in one "未填写 (n)"
    // first).
    QVector<ContactCategoryEntry> companies() const;
    QVector<ContactCategoryEntry> positions() const;
    // The six entries under 星级: "(n)" for one to five stars (ulevel 0 to
    // 4) and "应多联系(n)" for ulevel 3 and above.
    QVector<ContactCategoryEntry> stars() const;
    // The provinces with their cities, by name.
    QVector<ContactCategoryEntry> places() const;
    // "最近一次联系发生在" and "过去一段时间联系过" with their windows, for
    // the day today (dates compared as "yyyy-MM-dd" texts).
    QVector<ContactCategoryEntry> recency(const QDate& today) const;

    // The statement listing a condition's contacts in an order ("" none).
    static QString listSql(const QString& where, const QString& order);
    // The conditions of a 单位 or 职务 value ("" lists the blanks).
    static QString valueWhere(const QString& column, const QString& value, QVariantList& params);
    // A label's contacts.
    static QString labelWhere(const QString& label, QVariantList& params);

    // The page 搜索: its choices in order (the last one is the field list's).
    static QStringList searchChoices();
    // The columns a choice searches (the field list's: the column given).
    QStringList searchColumns(int choice, const QString& column) const;
    // The contacts any of whose columns contains the text (trimmed; an
    // empty text matches every value that is not null), by name. Empty
    // when there is no column to search.
    QString searchSql(const QStringList& columns, const QString& text, QVariantList& params) const;

private:
    QVector<ContactCategoryEntry> valueEntries(const QString& column, bool blanksSummedFirst) const;
    int countOf(const QString& where, const QVariantList& params) const;

    Database& db_;
};
