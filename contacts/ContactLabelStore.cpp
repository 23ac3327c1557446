/*
 * Converts between a contact's label links and the one-line labels text. Reading quotes the names
 * and joins them; saving splits the text again and replaces the links inside one transaction.
 */
#include "contacts/ContactLabelStore.h"

#include "platform/Database.h"
#include "platform/RunSql.h"
#include "core/DelimitedText.h"
#include "core/LabelStore.h"

QString ContactLabelStore::quoted(const QString& name) { return LabelStore::quoteName(name); }

// Keeps the order of first appearance and compares names exactly: "b a b" gives b, a.
QStringList ContactLabelStore::splitLabels(const QString& text)
{
    QStringList out;
    for (const QString& part : SplitDelimitedText(text.trimmed())) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !out.contains(name)) out << name;
    }
    return out;
}

QString ContactLabelStore::labelsText(qint64 contactKey) const
{
    QString text;
    SqlQuery q(&db_);
    // A failed query gives the same empty text as a contact without labels.
    if (!RunSql(q, QStringLiteral("select placename from userlinkplace where keyid=? group by placename"), {contactKey}))
        return text;
    for (; !q.eof(); q.next()) text += quoted(q.str(QStringLiteral("placename"))) + QLatin1Char(' ');
    return text;
}

bool ContactLabelStore::saveContactLabels(const QString& labelsText, qint64 contactKey, bool* added)
{
    if (added) *added = false;
    Transaction t(db_);
    // All old links are dropped first, so an empty labels text leaves the contact with none.
    if (!db_.exec(QStringLiteral("delete from userlinkplace where keyid=?"), {contactKey})) return false;
    SqlQuery q(&db_);
    for (const QString& name : splitLabels(labelsText)) {
        if (!RunSql(q, QStringLiteral("select count(*) from userplaces where placename=?"), {name}) || q.eof())
            return false;
        if (q.value(0).toInt() == 0) {
            if (!db_.exec(QStringLiteral("insert into userplaces (placename) values (?)"), {name})) return false;
            // Set before the commit, so it counts only when the method returns true.
            if (added) *added = true;
        }
        if (!db_.exec(QStringLiteral("insert into userlinkplace (keyid,placename) values (?,?)"), {contactKey, name}))
            return false;
    }
    return t.commit();
}
