#pragma once
// A person's name given whole, split into family name and given name, and
// made again from them; the one place every path that splits a whole name
// asks (the CSV import, the sync, the card writer, the contact editor).
//
// A Chinese name starts with its family name: one character, or two for
// the common two-character family names (欧阳, 司马, 诸葛, 上官, …, in
// simplified and traditional writing) when the name is longer than that
// family name. A Latin name ("John Smith") puts the family name last, after
// its last blank.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

class PersonName {
public:
    // The length (in UTF-16 units) of the family name a name starting
    // with a Chinese character begins with: the two-character family name
    // it starts with when it is longer than that, else its first character
    // (a surrogate pair counts as one). 0 for an empty name.
    static int familyLength(QStringView name);
    // The family name and the given name of a whole name: a Latin name
    // with a blank by its last word, another Latin name not at all (both
    // empty), a Chinese name by familyLength() (a name of one character
    // gives nothing).
    static QPair<QString, QString> split(const QString& name);
    // A whole name of its parts: a Latin given name and family name with a
    // blank between them, given name first ("John Smith"); other names
    // family name first, nothing between ("张三").
    static QString join(const QString& family, const QString& given);
    // The two-character family names, as their list holds them.
    static const QStringList& twoCharacterFamilyNames();
    // Whether the text holds no Chinese (or other wide) character.
    static bool isLatin(QStringView text);
};
