#pragma once
// Reminder polling: the two timers of the data module look for reminder rows
// that have come due, mark them fired and hand them to the reminder pop-up.
//
// - The reminder poll (every 15 s): task reminder occurrences (rwtable),
//   schedule occurrences at their reminder time or in advance (rctable),
//   contact reminders in their own minute (usertable) and in-basket items
//   (usernote).
// - The memo poll (every 15 s, one pass per new minute): one-time memo
//   reminders and interval memo reminders (newnote).
//
// Every due test works to the minute. A tick runs in one transaction that
// only reads unless a row fires. A row is marked fired in that transaction
// right after its entry is on screen (before the sound plays), so it fires
// once, and a failure before it is on screen shows it again at the next poll
// or start; a row whose mark cannot be written is still shown, once per run.
// One bad row never stops the rows after it.
//
// The poller knows no window: it hands its entries to a ReminderSink, which
// it asks for only when an account is open.
#include "core/ItemRecord.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class Database;
class Transaction;
class QDate;
class DataModule;

// One fired reminder as the pop-up lists it.
struct ReminderEntry {
    QString caption;   // the reminder's title
    QString timeText;  // the due time as stored (interval memos: the current minute)
    int image = 0;     // 0 task, 1 schedule occurrence or contact date, 2 contact reminder, 3 memo, 4 in-basket
    ItemRecord record; // Id, Kind (and GroupId, Progress for schedule occurrences)
    QString sound;     // the reminder's sound; empty keeps the window's sound
};

// What the polls use of the reminder pop-up.
class ReminderSink {
public:
    virtual ~ReminderSink() = default;
    // Lists the entry at the top (atTop) or at the end; a non-empty sound
    // becomes the window's sound.
    virtual void addReminder(const ReminderEntry& entry, bool atTop) = 0;
    virtual int reminderCount() const = 0;
    // Plays the window's sound (or runs its allowed program).
    virtual void playReminderSound() = 0;
    // Shows the window, not modal.
    virtual void showReminders() = 0;
    virtual void setReminderCaption(const QString& caption) = 0;
};

class ReminderPoller {
public:
    // sink: gives the pop-up, creating it when needed; called only while an
    // account is open. db: the connection to poll (the open account's when
    // not given).
    explicit ReminderPoller(std::function<ReminderSink*()> sink, std::function<Database*()> db = {});

    // One tick of the reminder poll; the number of entries it fired.
    int pollReminders();
    // One tick of the memo poll; the number of entries it fired.
    int pollMemos();

    // The daily contact-date check: lists the contacts' solar and lunar
    // birthdays and anniversaries of today (and those whose days of notice
    // begin today) at the end of the pop-up, once per lunar day of the run.
    // Marks nothing. The number of entries it listed.
    int checkBirthdays();

    // The select statements of the polls, in the order they run.
    static QStringList statementTexts();

    // The minute text "yyyy-MM-dd HH:mm" that the memo poll handled last.
    QString lastMemoPollMinute;

    // The lunar month and day "MM-DD" that the contact-date check handled last.
    QString lastBirthdayCheckDay;

    // The lunar month and day of a date as "MM-DD" (two digits each);
    // replaceable.
    std::function<QString(const QDate&)> lunarMonthDay;

    // The sound of contact reminders (ReminderSoundFile): [USERSET] vidfilename,
    // or the program's DefaultAlarm.wav. Replaceable.
    std::function<QString()> contactSound;

private:
    struct Step;
    // A due row read by a step, not yet marked fired.
    struct PendingReminder {
        ReminderEntry entry;
        QString table, keyColumn;
        QVariant keyValue;
        bool needsMark = true; // gqwtx is still 0
        QString key;           // "file:table:key:due"
    };
    Database* connection() const;
    // Runs one step: reads its due rows into out (nothing is marked yet).
    void fire(Database& db, const Step& step, QVector<PendingReminder>& out);
    // Puts the entries on screen, marks their rows fired in the tick's
    // transaction and ends it, then plays the sound and sets the caption.
    void handOff(ReminderSink& sink, Database& db, Transaction& tick, QVector<PendingReminder>& pending);

    std::function<ReminderSink*()> sink_;
    std::function<Database*()> db_;
    // Rows shown although their fired mark could not be written ("file:table:key:due").
    QSet<QString> shownUnmarked_;
    bool busy_ = false;
};

// The default sound of contact reminders: [USERSET] vidfilename (trimmed)
// when set, else AppDir() + "res/sound/DefaultAlarm.wav".
QString ContactReminderSound();

// Hooks the poller into the data module's reminder and memo timers.
void InstallReminderPoller(DataModule& data, ReminderPoller& poller);
