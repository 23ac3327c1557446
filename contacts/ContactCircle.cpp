/*
 * Converts between the stored circle text and a list of members; parse gets back the keyids and
 * names format wrote, as long as no keyid holds "=" and neither part holds the separator.
 */
#include "contacts/ContactCircle.h"

QVector<ContactCircleMember> ContactCircle::parse(const QString& text)
{
    QVector<ContactCircleMember> out;
    for (const QString& item : text.split(separator(), Qt::SkipEmptyParts)) {
        ContactCircleMember m;
        const int eq = int(item.indexOf(QLatin1Char('=')));
        if (eq < 0) {
            m.keyid = item;
        } else {
            m.keyid = item.left(eq);
            // Cutting at the first "=" keeps later ones in the name: "12=A=B" gives keyid "12" and
            // name "A=B".
            m.name = item.mid(eq + 1);
        }
        out << m;
    }
    return out;
}

QString ContactCircle::format(const QVector<ContactCircleMember>& members)
{
    QString text;
    for (const ContactCircleMember& m : members) text += m.keyid + QLatin1Char('=') + m.name + separator();
    return text;
}

int ContactCircle::iconForSex(const QString& sex)
{
    const QString s = sex.trimmed();
    if (s == QStringLiteral("男")) return 0;
    if (s == QStringLiteral("女")) return 1;
    return 2;
}
