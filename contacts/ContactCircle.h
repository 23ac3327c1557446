#pragma once
// The contact circle text of a contact (column linkuser): for each member,
// in list order, its keyid, "=", its name as shown when the circle was
// saved, and the character 0x18. The editor and the contacts page read and
// write it by these rules.
#include <QString>
#include <QVector>

struct ContactCircleMember {
    QString keyid; // as text, as the circle keeps it
    QString name;
    int icon = 2;  // 0 male, 1 female, 2 not known
};

class ContactCircle {
public:
    // Splits at 0x18 only; empty items are skipped; the text before the first
    // "=" is the keyid, the rest the stored name (which may hold blanks and
    // "="). A member without "=" has an empty name.
    static QVector<ContactCircleMember> parse(const QString& text);
    // Every member as keyid "=" name 0x18, in order; "" for none.
    static QString format(const QVector<ContactCircleMember>& members);
    // The picture of a member of that sex: 0 "男", 1 "女", 2 otherwise.
    static int iconForSex(const QString& sex);
    static QChar separator() { return QChar(0x18); }
};
