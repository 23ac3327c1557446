#pragma once
// Rows of table userinfo for the contact tests: groups and contacts written
// straight into the open account, as the contact editor and the imports
// leave them.
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/Database.h"

#include <QMap>
#include <QString>
#include <QVariant>

namespace ContactRows {

using Fields = QMap<QString, QVariant>;

// Inserts a row; keyid given in fields or chosen by the database. Returns
// the keyid.
inline qint64 insertRow(const Fields& fields)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    const QString sql = QStringLiteral("insert into userinfo (") + names.join(',') + QStringLiteral(") values (") +
                        marks.join(',') + QLatin1Char(')');
    if (!Db().exec(sql, values)) return -1;
    return fields.contains(QStringLiteral("keyid")) ? fields.value(QStringLiteral("keyid")).toLongLong()
                                                     : Db().lastInsertId();
}

inline qint64 addGroup(const QString& name, qint64 parent = 0, int level = 1, int index = 0, Fields more = {})
{
    more.insert(QStringLiteral("uname"), name);
    more.insert(QStringLiteral("nodetype"), 1);
    more.insert(QStringLiteral("nodeparentkey"), parent);
    more.insert(QStringLiteral("nodelevel"), level);
    more.insert(QStringLiteral("nodeindex"), index);
    more.insert(QStringLiteral("kzfield2"), QStringLiteral("2"));
    return insertRow(more);
}

inline qint64 addContact(const QString& name, qint64 parent = 0, Fields more = {})
{
    more.insert(QStringLiteral("uname"), name);
    more.insert(QStringLiteral("nodetype"), 2);
    more.insert(QStringLiteral("nodeparentkey"), parent);
    if (!more.contains(QStringLiteral("nodelevel"))) more.insert(QStringLiteral("nodelevel"), parent == 0 ? 1 : 2);
    if (!more.contains(QStringLiteral("nodeindex"))) more.insert(QStringLiteral("nodeindex"), 0);
    if (!more.contains(QStringLiteral("kzfield2"))) more.insert(QStringLiteral("kzfield2"), QStringLiteral("2"));
    return insertRow(more);
}

// An older row: the listed columns enciphered, kzfield2 not "2".
inline qint64 addLegacyContact(const QString& name, qint64 parent, Fields more = {})
{
    Fields f;
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        f.insert(it.key(), CryptContactField(it.value().toString(), it.key(), QString(), false));
    f.insert(QStringLiteral("kzfield2"), QStringLiteral("1"));
    return addContact(EncryptHex(name), parent, f);
}

} // namespace ContactRows
