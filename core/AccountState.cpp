/*
 * Holds the single program-wide account state, built on first use.
 */
#include "core/AccountState.h"

AccountState& Account()
{
    static AccountState state;
    return state;
}
