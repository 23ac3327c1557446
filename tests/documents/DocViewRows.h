/*
 * Writes document rows with plain SQL, past the editor, so a test can lay out a tree of groups and
 * entries and then check a column or a count. Titles go in encrypted and field() hands back the
 * raw column, so a title has to be compared in its encrypted form. breakWrites() and mendWrites()
 * are a pair over the same three triggers in the open account, so rows have to be put in before
 * the first or after the second.
 */
#pragma once
// Rows of dydoc as the documents view tests set them up, written straight
// into the account, and what they read back.
#include "core/DocPassword.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/SqlCursor.h"

#include <QDateTime>
#include <QVariantList>

namespace DocViewRows {

struct Row {
    qint64 id = 0;
    QString title;
    qint64 parent = 0;
    int level = 1;
    bool group = false;
    int index = 0;
    int mode = 0;              // 0 reference, 1 diary
    QString created = QStringLiteral("2026-03-10 09:00:00");
    bool protect = false;      // bhpsd := the protection marker
    bool flag = false;         // bhdoc
    QString updated = QStringLiteral("2026-03-10 09:00:00");
};

// Parent and level are stored as given and not derived from each other: a child of a level 1 group
// needs level = 2 from the caller. A group gets an empty page.
inline bool put(const Row& r)
{
    return Db().exec(QStringLiteral("insert into dydoc (id,title,createdate,updatedate,filemsg,nodelevel,parentid,indexnum,"
                                    "nodetype,bhdoc,bhpsd,docmode,tagid,tagpath) values (?,?,?,?,?,?,?,?,?,?,?,?,0,'')"),
                     {r.id, EncryptHex(r.title), r.created, r.updated,
                      r.group ? QByteArray() : QByteArray("<html><body>") + r.title.toUtf8() + "</body></html>", r.level,
                      r.parent, r.index, r.group ? QStringLiteral("1") : QStringLiteral("2"), r.flag ? 1 : 0,
                      r.protect ? DocProtectionMarker() : QString(), r.mode});
}

// A column name cannot be a bound parameter, so it is pasted into the statement: pass a fixed
// name.
inline QVariant field(const char* column, qint64 id)
{
    return Db().scalar(QStringLiteral("select %1 from dydoc where id=?").arg(QLatin1String(column)), {id});
}

inline int count(const char* sql, const QVariantList& params = {})
{
    return Db().scalar(QString::fromLatin1(sql), params).toInt();
}

// Every insert, update or delete of dydoc fails from here on.
inline void breakWrites()
{
    Db().exec(QStringLiteral("create trigger qm_test_nomove before update on dydoc begin select raise(fail,'no'); end"));
    Db().exec(QStringLiteral("create trigger qm_test_nodelete before delete on dydoc begin select raise(fail,'no'); end"));
    Db().exec(QStringLiteral("create trigger qm_test_noinsert before insert on dydoc begin select raise(fail,'no'); end"));
}

inline void mendWrites()
{
    Db().exec(QStringLiteral("drop trigger if exists qm_test_nomove"));
    Db().exec(QStringLiteral("drop trigger if exists qm_test_nodelete"));
    Db().exec(QStringLiteral("drop trigger if exists qm_test_noinsert"));
}

} // namespace DocViewRows
