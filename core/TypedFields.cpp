/*
 * Finds the writable text fields under a window and turns them into a map from key to text, and
 * back again. One scan, textFields, decides which widgets count and in what order; collect,
 * secretKeys, keyOf and restore each run it afresh and build keys from its result. Keys from one
 * call therefore fit another only while the set and order of the fields stay the same. The marks
 * are dynamic properties on the widgets themselves, so nothing is stored here.
 */
#include "core/TypedFields.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {
// The fields a user types into, in creation order; the line edit inside a
// list box or a spin box belongs to that box.
QList<QWidget*> textFields(const QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Skipped before positions are given out: marking a field after texts were collected
        // shifts the "#n" keys of the fields behind it.
        if (TypedFields::isUsedAtOnce(w)) continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // Without this an editable list box would count twice, once for itself and once for
            // its inner line. A spin box has no branch of its own below, so its value is not
            // collected.
            if (qobject_cast<QComboBox*>(e->parentWidget()) || qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                continue;
            if (!e->isReadOnly()) out << w;
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            if (!p->isReadOnly()) out << w;
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            if (!t->isReadOnly()) out << w;
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->isEditable()) out << w;
        }
    }
    return out;
}

// A name serves as key only when a single field bears it; otherwise the position is used, and that
// counts named fields too. Fields named a, b, b and one without a name get "a", "#1", "#2" and
// "#3".
QString fieldKey(QWidget* field, int position, const QList<QWidget*>& all)
{
    const QString name = field->objectName();
    if (!name.isEmpty()) {
        int same = 0;
        for (QWidget* w : all) same += w->objectName() == name;
        if (same == 1) return name;
    }
    return QStringLiteral("#%1").arg(position);
}

QString textOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return {};
}

void setTextOf(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(w)) t->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(text);
}

constexpr const char* kSecretProperty = "typedFieldSecret";
constexpr const char* kUsedAtOnceProperty = "typedFieldUsedAtOnce";
} // namespace

void TypedFields::markSecret(QWidget* field)
{
    if (field) field->setProperty(kSecretProperty, true);
}

bool TypedFields::isSecret(const QWidget* field)
{
    if (!field) return false;
    if (field->property(kSecretProperty).toBool()) return true;
    // A box a window masks is taken as secret even where nobody marked it.
    const auto* e = qobject_cast<const QLineEdit*>(field);
    return e && e->echoMode() != QLineEdit::Normal;
}

void TypedFields::markUsedAtOnce(QWidget* field)
{
    if (field) field->setProperty(kUsedAtOnceProperty, true);
}

bool TypedFields::isUsedAtOnce(const QWidget* field)
{
    if (!field) return false;
    if (field->property(kUsedAtOnceProperty).toBool()) return true;
    // The line of a marked list box is the box's.
    const QWidget* box = field->parentWidget();
    return qobject_cast<const QLineEdit*>(field) && qobject_cast<const QComboBox*>(box)
        && box->property(kUsedAtOnceProperty).toBool();
}

QList<QWidget*> TypedFields::fields(const QWidget* window)
{
    return window ? textFields(window) : QList<QWidget*>();
}

QVariantMap TypedFields::collect(const QWidget* window)
{
    QVariantMap out;
    if (!window) return out;
    const QList<QWidget*> fields = textFields(window);
    for (int i = 0; i < fields.size(); ++i) {
        const QString text = textOf(fields[i]);
        // Empty fields are left out, so a later restore does not clear what such a field holds by
        // then.
        if (!text.isEmpty()) out.insert(fieldKey(fields[i], i, fields), text);
    }
    return out;
}

QStringList TypedFields::secretKeys(const QWidget* window)
{
    QStringList out;
    if (!window) return out;
    const QList<QWidget*> fields = textFields(window);
    for (int i = 0; i < fields.size(); ++i)
        if (isSecret(fields[i])) out << fieldKey(fields[i], i, fields);
    return out;
}

QString TypedFields::keyOf(const QWidget* window, const QWidget* field)
{
    if (!window) return {};
    const QList<QWidget*> all = textFields(window);
    // The cast only serves the pointer comparison. A null field, or one that is read-only or used
    // at once, is not found and gets an empty key.
    const qsizetype i = all.indexOf(const_cast<QWidget*>(field));
    return i < 0 ? QString() : fieldKey(all[i], int(i), all);
}

void TypedFields::restore(QWidget* window, const QVariantMap& fields)
{
    if (!window) return;
    const QList<QWidget*> all = textFields(window);
    for (int i = 0; i < all.size(); ++i) {
        // Keys are made anew from this window's own fields, so a text kept as "#1" goes to
        // whichever field stands second here.
        const QString key = fieldKey(all[i], i, all);
        if (fields.contains(key)) setTextOf(all[i], fields.value(key).toString());
    }
}

QString TypedFields::readable(const QVariantMap& fields)
{
    QStringList parts;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) parts << it.value().toString();
    return parts.join(QStringLiteral("\n\n"));
}
