/*
 * Joins a box and a date field whose own signals both end in one changed(), with quiet_ muting
 * their handlers while code sets a value.
 */
#include "core/CheckedDateEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

CheckedDateEdit::CheckedDateEdit(QWidget* parent) : QWidget(parent)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    check_ = new QCheckBox(this);
    edit_ = new QDateEdit(this);
    edit_->setCalendarPopup(true);
    edit_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    h->addWidget(check_);
    h->addWidget(edit_, 1);
    setFocusProxy(edit_);

    connect(check_, &QCheckBox::toggled, this, [this] {
        if (!quiet_) Q_EMIT changed();
    });
    connect(edit_, &QDateEdit::dateChanged, this, [this] {
        if (quiet_) return;
        // Picking a date takes it into use.
        if (!check_->isChecked()) {
            // Ticking the box fires toggled at once; muted, one picked date gives one changed()
            // instead of two.
            quiet_ = true;
            check_->setChecked(true);
            quiet_ = false;
        }
        Q_EMIT changed();
    });
}

bool CheckedDateEdit::isChecked() const { return check_->isChecked(); }

void CheckedDateEdit::setChecked(bool on)
{
    quiet_ = true;
    check_->setChecked(on);
    quiet_ = false;
}

QDate CheckedDateEdit::date() const { return edit_->date(); }

void CheckedDateEdit::setDate(const QDate& date)
{
    // The muted handler returns before it would tick the box, so an unchecked date stays
    // unchecked.
    quiet_ = true;
    edit_->setDate(date);
    quiet_ = false;
}
