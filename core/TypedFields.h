#pragma once
// What a window holds in its text fields: every line, text and editable list
// box under it, by object name (by position among them when unnamed), so
// typed text can be kept as it is and put back into a window of the same kind.
#include <QVariantMap>

class QWidget;

namespace TypedFields {
// The text of each field that holds some. Masked fields (passwords) only
// when withSecrets is set: their text goes nowhere unsealed.
QVariantMap collect(const QWidget* window, bool withSecrets);
// Puts each text back into the field of its name; others stay as they are.
void restore(QWidget* window, const QVariantMap& fields);
// The texts alone, in the window's order of its fields, one per paragraph.
QString readable(const QVariantMap& fields);
} // namespace TypedFields
