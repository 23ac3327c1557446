/*
 * Compares two states of a reminder field by field; a change between an end date and a number of
 * repeats counts as a difference by itself.
 */
#include "contacts/PersonReminder.h"

bool PersonReminder::needsRegeneration(const PersonReminder& now, const PersonReminder& saved)
{
    if (now.start != saved.start || now.alarm != saved.alarm || now.kind != saved.kind || now.rule != saved.rule)
        return true;
    if (now.rule == QLatin1String("0") && (now.heldMonth != saved.heldMonth || now.heldInterval != saved.heldInterval))
        return true;
    if (now.endsAtDate()) return now.end != saved.end || !saved.endsAtDate();
    return now.count != saved.count || saved.endsAtDate();
}
