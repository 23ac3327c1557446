#pragma once
// The safe's part in finishing a follow of the account's copies that the end
// of the program cut off (PendingFollow): the copies that lack the question
// and answer in force are found without the answer; the answer, asked with
// the safe's own question dialog, then seals their entries.
#include "core/PendingFollow.h"

PendingFollow::Resume SafeFollowResume();
