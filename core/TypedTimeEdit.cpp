/*
 * Gathers consecutive digit keys in digits_ and sets the whole time itself once three or four of
 * them make a valid one; other keys and shorter runs go to QTimeEdit, and a click or gaining focus
 * starts a new run.
 */
#include "core/TypedTimeEdit.h"

#include <QKeyEvent>

TypedTimeEdit::TypedTimeEdit(QWidget* parent) : QTimeEdit(parent) {}

TypedTimeEdit::TypedTimeEdit(const QTime& time, QWidget* parent) : QTimeEdit(time, parent) {}

void TypedTimeEdit::keyPressEvent(QKeyEvent* e)
{
    const QString text = e->text();
    const bool digit = text.size() == 1 && text.at(0).isDigit() &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!digit) {
        // Keys that only hold a modifier leave the run of digits alone.
        if (!text.isEmpty() || (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt &&
                                e->key() != Qt::Key_Meta))
            digits_.clear();
        QTimeEdit::keyPressEvent(e);
        return;
    }
    digits_ += text;
    // Only the latest four digits count: 10305 becomes 0305 and sets 03:05.
    if (digits_.size() > 4) digits_ = digits_.right(4);
    if (digits_.size() >= 3) {
        // Three or four digits in a row: hours and minutes.
        const int hour = digits_.left(digits_.size() - 2).toInt();
        const int minute = digits_.right(2).toInt();
        if (QTime::isValid(hour, minute, 0)) {
            // The third digit already sets a time and the fourth replaces it: 103 gives 01:03,
            // then 1030 gives 10:30. Returning here keeps the base class from entering the digit
            // again.
            setTime(QTime(hour, minute));
            setCurrentSection(QDateTimeEdit::MinuteSection);
            e->accept();
            return;
        }
        // 2460 is no time, so the run starts over with its last digit, 0, which the base class
        // then handles.
        digits_ = text;
    }
    QTimeEdit::keyPressEvent(e);
}

void TypedTimeEdit::focusInEvent(QFocusEvent* e)
{
    digits_.clear();
    QTimeEdit::focusInEvent(e);
}

void TypedTimeEdit::mousePressEvent(QMouseEvent* e)
{
    digits_.clear();
    QTimeEdit::mousePressEvent(e);
}
