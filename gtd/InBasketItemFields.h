#pragma once
// The fields of one in-basket item as the in-basket page's detail panel and
// a collector edit them: the text, the labels, the reminder with its sound
// and the attachments, with what of them the user changed since the item
// was shown. The window builds the text and label controls and hands them
// over; the reminder controls are made here.
#include "gtd/InBasketStore.h"

#include <QDateTime>
#include <QString>

class AttachmentList;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class QWidget;
class LinkTextEdit;

class InBasketItemFields {
public:
    LinkTextEdit* text = nullptr;
    QComboBox* labels = nullptr;
    QCheckBox* alarm = nullptr;    // 提醒
    QDateEdit* date = nullptr;     // the reminder's day
    QTimeEdit* time = nullptr;     // the reminder's minute
    AttachmentList* files = nullptr;

    QString soundFile;
    bool textChanged = false;
    bool labelsChanged = false;
    bool reminderChanged = false;

    // Makes 提醒 and the reminder's day and minute on parent.
    void makeReminderControls(QWidget* parent);
    // The reminder to store: invalid when 提醒 is off, else to the minute.
    QDateTime reminderMoment() const;
    // A fresh item: the default sound, the reminder day and minute at now.
    void resetReminder();
    // Shows a stored item: text, labels, sound, reminder and attachments.
    void showItem(const InBasketItem& item);
    // Saves the fields under key (0 for a new row) and then the attachment
    // changes; saving is set while the store writes, so the window can tell
    // its own notices.
    InBasketSaveResult save(qint64 key, bool insertWhenMissing, bool& saving);
    void clearChanges() { textChanged = labelsChanged = reminderChanged = false; }
};
