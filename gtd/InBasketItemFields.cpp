/*
 * Moves one in-basket item between the edit controls and the store. showItem or resetReminder
 * fills the controls, and save gathers them into one record, writes it, then lets the attachments
 * follow. The sound file has no control here and travels in soundFile. Neither showing nor saving
 * resets the changed flags; clearChanges is a separate call.
 */
#include "gtd/InBasketItemFields.h"

#include "core/AttachmentList.h"
#include "core/Attachments.h"
#include "core/DataModule.h"
#include "core/LinkTextEdit.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QScopedValueRollback>
#include <QTimeEdit>

void InBasketItemFields::makeReminderControls(QWidget* parent)
{
    alarm = new QCheckBox(QStringLiteral("提醒"), parent);
    alarm->setObjectName(QStringLiteral("isalarm"));
    date = new QDateEdit(parent);
    date->setObjectName(QStringLiteral("DateTimePicker1"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    time = new QTimeEdit(parent);
    time->setObjectName(QStringLiteral("DateTimePicker2"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
}

QDateTime InBasketItemFields::reminderMoment() const
{
    if (!alarm->isChecked()) return QDateTime();
    const QTime t = time->time();
    // Seconds are dropped: a time of 08:30:45, as resetReminder can leave in the control, is
    // stored as 08:30:00.
    return QDateTime(date->date(), QTime(t.hour(), t.minute()));
}

void InBasketItemFields::resetReminder()
{
    soundFile = InBasketStore::defaultSoundFile();
    // The clock is read once, so day and time belong to the same moment even around midnight.
    const QDateTime now = Clock::now();
    date->setDate(now.date());
    time->setTime(now.time());
}

void InBasketItemFields::showItem(const InBasketItem& item)
{
    text->setPlainText(item.text);
    labels->setEditText(item.labels);
    soundFile = item.soundFile;
    if (item.reminder.isValid()) {
        alarm->setChecked(true);
        date->setDate(item.reminder.date());
        time->setTime(item.reminder.time());
    }
    try {
        files->load(int(item.key), OwnerInBasket);
    } catch (...) {
    }
    if (soundFile.isEmpty()) soundFile = InBasketStore::defaultSoundFile();
}

InBasketSaveResult InBasketItemFields::save(qint64 key, bool insertWhenMissing, bool& saving)
{
    InBasketItemSave s;
    s.key = key;
    s.insertWhenMissing = insertWhenMissing;
    s.text = text->toPlainText();
    s.labels = labels->currentText();
    s.reminder = reminderMoment();
    s.soundFile = soundFile;
    s.textChanged = textChanged;
    s.labelsChanged = labelsChanged;
    s.reminderChanged = reminderChanged;
    // Lasts until the return, so saving also covers the attachment changes, and its former value
    // comes back on every way out.
    QScopedValueRollback<bool> guard(saving, true);
    const InBasketSaveResult res = InBasketStore(Db()).save(s);
    // Attachments come second because they are filed under res.key, the key the store reports; for
    // a new row the key passed in is 0.
    if (res.ok) {
        try {
            files->applyChanges(int(res.key), OwnerInBasket);
        } catch (...) {
        }
    }
    return res;
}
