#pragma once
// What a window holds in its text fields: every line, text and editable list
// box under it, by object name (by position among them when unnamed), so
// typed text can be kept as it is and put back into a window of the same kind.
// Fields whose text is used at once (markUsedAtOnce) are not among them.
//
// A field is secret by what it is, never by how it shows: the window marks
// its password fields (markSecret), and their text goes nowhere unsealed
// whether it shows as dots or in the clear (显示密码). A line box that masks
// its text counts as secret as well, marked or not.
#include <QStringList>
#include <QVariantMap>

class QWidget;

namespace TypedFields {
// The text of each field that holds some, secret fields included.
QVariantMap collect(const QWidget* window);
// The keys (as collect gives them) of the window's secret fields.
QStringList secretKeys(const QWidget* window);
// Makes field a secret one, for good.
void markSecret(QWidget* field);
bool isSecret(const QWidget* field);
// Makes field one whose text is used at once for the step the window takes
// (a search, a filter, a file to read or write, a password to check or to
// set): nobody's work to keep, so it is not among the window's fields.
void markUsedAtOnce(QWidget* field);
bool isUsedAtOnce(const QWidget* field);
// The fields a user types into, in the window's order (what collect reads).
QList<QWidget*> fields(const QWidget* window);
// The key (as collect gives it) of field among the window's fields.
QString keyOf(const QWidget* window, const QWidget* field);
// Puts each text back into the field of its name; others stay as they are.
void restore(QWidget* window, const QVariantMap& fields);
// The texts alone, in the window's order of its fields, one per paragraph.
QString readable(const QVariantMap& fields);
} // namespace TypedFields
