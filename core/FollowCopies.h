#pragma once
// After a secret of the open account changed (the safe's question, the
// documents password, a document sealed): every copy of the account that
// still holds in a weaker form what the secret now seals is changed the
// same way (Backup::copiesNeeding, Backup::changeCopy), with a progress
// dialog and 取消 while there are copies to change. The copies that could
// not be changed, or that 取消 left, are named in a message that says they
// still hold the old protection. The mark the secret's commit left for the
// follow (PendingFollow) goes once every copy followed, or once the user,
// shown the copies left by name, keeps them as they are; else it stays, and
// the next open of the account looks for the copies again.
#include "core/Backup.h"

#include <optional>

class LongWork;
class QWidget;

// what names the secret in the message (e.g. "密码箱的问答"), kind its mark
// (PendingFollow::kSafe, ...). The copies left as they were.
QStringList FollowSecretInCopies(QWidget* parent, const Backup::CopyChange& change, const QString& what,
                                 const QString& kind);

// The steps of the follow, under one progress dialog (work, made with the
// label of the search, 取消 and no total).
namespace FollowSteps {
// The copies that still need change; nullopt when 取消 stopped the search
// (said in a message that names what, the dialog closed first).
std::optional<QStringList> find(LongWork& work, QWidget* parent, const Backup::CopyChange& change, const QString& what);
// Changes each copy; the copies left as they were (failed, or left by 取消).
// The dialog closes at the end.
QStringList change(LongWork& work, const QStringList& copies, const Backup::CopyChange& change);
// Names the copies left in a message that asks whether to keep them as they
// are; true when none is left or the user keeps them (the follow is over),
// false when the next open is to try again.
bool nameLeft(QWidget* parent, const QString& what, const QStringList& left);
} // namespace FollowSteps
