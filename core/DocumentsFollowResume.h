#pragma once
// The documents' part in finishing a follow of the account's copies that the
// end of the program cut off (PendingFollow): the copies whose protected
// documents are not sealed under the documents password in force are found
// without it; the password, asked as the documents ask it, then seals them.
#include "core/PendingFollow.h"

PendingFollow::Resume DocumentsFollowResume();
