#pragma once
// After a secret of the open account changed (the safe's question, the
// documents password, a document sealed): every copy of the account that
// still holds in a weaker form what the secret now seals is changed the
// same way (Backup::CopiesNeeding, Backup::ChangeCopy), with a progress
// dialog and 取消 while there are copies to change. The copies that could
// not be changed, or that 取消 left, are named in a message that says they
// still hold the old protection.
#include "core/Backup.h"

class QWidget;

// what names the secret in the message (e.g. "密码箱的问答"). The copies left
// as they were.
QStringList FollowSecretInCopies(QWidget* parent, const Backup::CopyChange& change, const QString& what);
