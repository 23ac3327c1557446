#pragma once
// The account password's part in the follow of the account's copies
// (PendingFollow::kAccount): a first password keys the account anew, and its
// earlier copies that still open with the installation's key are keyed with
// the password too. Those a full disk (or a folder that refuses writing)
// left are keyed at the next open, which needs nothing from the user (the
// open account holds its key), and named at every open until they are keyed
// or the user deletes them.
#include "core/PendingFollow.h"

PendingFollow::Resume AccountFollowResume();

// What the user reads of the earlier copies left open without the password
// (each named), with why they could not be keyed.
QString UnprotectedCopiesText(const QStringList& left);
