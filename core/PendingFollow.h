#pragma once
// A new secret of the open account (the safe's answer, the documents
// password, a page sealed under it) is committed first; the account's copies
// follow it in a second step (FollowSecretInCopies). That the copies still
// have to follow is written into the account itself, in the transaction that
// commits the secret, and cleared once every copy followed (or the user,
// shown the copies that could not by name, keeps them as they are). A follow
// cut off by the end of the program (a kill, a power cut), or one that left
// copies behind (a full disk, 取消), is finished at the next open of the
// account: the copies that still need the change are looked for, and
// only when there are some the user is asked for the secret that makes it;
// without it those copies are named, and the next open asks again. The
// account's own key needs no asking: its copies are keyed at the open, and
// those that cannot be are named at every open until they are.
//
// The record is the table followpending (kind, marked), made by the first
// mark and dropped with the last; an account without a follow under way has
// no table.
#include "core/Backup.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;
class QWidget;

class PendingFollow {
public:
    // The kinds of secret whose copies follow them.
    static inline const QString kSafe = QStringLiteral("safe");
    static inline const QString kDocuments = QStringLiteral("documents");
    // The account password: earlier copies that still open with the
    // installation's key are keyed with the account's own.
    static inline const QString kAccount = QStringLiteral("account");

    // Writes that the copies of the account in db must follow a new secret of
    // kind; inside the caller's transaction (the one that commits the
    // secret). False when it cannot be written (the caller's change then
    // fails as a whole).
    static bool mark(Database& db, const QString& kind);
    // The follow of kind ended: the record goes (the open account).
    static void clear(const QString& kind);
    // The same inside the caller's transaction on db; false when it cannot
    // be written.
    static bool unmark(Database& db, const QString& kind);
    // The kinds marked in db, oldest first.
    static QStringList marked(Database& db);

    // What finishing a follow of one kind needs of the module that owns the
    // secret.
    struct Resume {
        // Names the secret in messages ("密码箱的问答").
        QString what;
        // Said before the secret is asked: what happened and what is asked,
        // with %1 where the copies found are named.
        QString explanation;
        // The change as far as it is known without the secret: its needed()
        // finds the copies that still lack it; its apply() is not called.
        std::function<Backup::CopyChange()> find;
        // Asks the user for the secret and gives the whole change; nullopt
        // when the user declined or the secret was not given right.
        std::function<std::optional<Backup::CopyChange>(QWidget* parent)> unlock;
        // For a secret the open account holds itself (its own key): the
        // follow is finished without asking anything; it names the copies
        // left itself (at every open, until they follow or are gone) and
        // gives them. find, unlock and explanation are then not used.
        std::function<QStringList(QWidget* parent)> finish;
    };
    static void setResume(const QString& kind, Resume resume);
    // The kinds whose follow can be finished (a Resume set), sorted.
    static QStringList kinds();

    // At the opening of an account (not a silent one): every follow left
    // marked is finished, as the follow itself does it, with its progress
    // dialog; a kind without a Resume set stays marked.
    static void finishAtOpen(QWidget* parent);
};
