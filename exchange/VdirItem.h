#pragma once
// One item file of a vdir collection: a vCard (contacts) or an iCalendar
// file with one VTODO, VEVENT or VJOURNAL. The file is read when the item
// is first asked for more than its name and stamp, so a pass that finds a
// file unchanged by its stamp never parses it. A card file is split into
// cards as the vCard import splits it; the item is its first card with a
// name or a value. What the reading leaves out is named (notes()): the
// file's further items or cards, a card that lost its END, a day no field
// can hold, a DURATION that is none, an end before the start (read as the
// start, as the schedule editor takes it), a to-do's start after its due
// date (read as written), a NUL byte (left out), a card's value no code
// page reads (none). The reminder is the first alarm that shows or sounds
// (ACTION DISPLAY or AUDIO); any other alarm (an e-mail) is kept as it is.
// A journal's text is its DESCRIPTION, its SUMMARY where it has none, and
// its SUMMARY then the description where the SUMMARY is a title of its own
// (written back so).
//
// A write replaces only the lines of the properties that changed and keeps
// every other line as it was (VTIMEZONE, CATEGORIES, X- lines, a foreign
// RRULE, alarm lines beside the trigger); a file without a UID gets the one
// it is known by, its file's name. A date or date-time keeps the form it
// had: its TZID (the moment written in that zone), UTC, floating or a
// DATE; a DURATION stays while the length is unchanged, else it becomes a
// DTEND in DTSTART's form. An item made here states its times in the
// machine's zone (TZID with the zone's VTIMEZONE; UTC on a machine that
// keeps UTC).
#include "exchange/ItemStore.h"
#include "exchange/VcardCodec.h"
#include "platform/FileStamp.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct VdirLine;

class VdirItem : public StoreItem, public std::enable_shared_from_this<VdirItem> {
public:
    // The item of a file in dir (ending in "/"), read when first needed.
    VdirItem(StoreFolderKind kind, QString dir, FileStamp file);
    // A new item with that UID, written to file in dir when first saved.
    static std::shared_ptr<VdirItem> made(StoreFolderKind kind, const QString& dir, const QString& file,
                                          const QString& uid);
    ~VdirItem() override;

    bool isKind(StoreItemKind kind) const override;
    QVariant property(const QString& name) const override;
    bool setProperty(const QString& name, const QVariant& value) override;
    bool save() override;
    QString uid() const override;
    QString name() const override { return file_.name; }
    QString stamp() const override { return file_.stamp; }
    QDateTime storedTime() const override { return file_.modified; }
    QString problem() const override;
    QStringList notes() const override;
    QString saveError() const override { return saveError_; }

    // Called once when a new item's file was first written.
    std::function<void(const std::shared_ptr<VdirItem>&)> onFirstSave;
    // Whether the last save wrote a new file that still waits for the
    // folder's flush to the disk.
    bool wroteNewFile() const { return wroteNew_; }

private:
    struct Lines;
    struct Card;
    Card cardLines() const;
    void ensure() const;
    void parse(const QByteArray& bytes) const;
    void pickCard(const QList<VcardCodec::ContentLine>& content, const QList<VcardCodec::CardSpan>& spans) const;
    void checkDates() const;
    void nameOthers() const;
    void note(const QString& text) const;
    void locate() const;
    void readSeries() const;
    void read() const;
    int find(const char* name, const std::function<bool(const VdirLine&)>& match, int nth = 0) const;
    int findInAlarm(const char* name) const;
    QString textOf(int at) const;
    QVariant momentOf(int at) const;
    void apply();
    void applyContact(const std::function<bool(const char*)>& changed);
    void applyContactFields(const std::function<bool(const char*)>& changed);
    void applyTask(const std::function<bool(const char*)>& changed);
    void applyEvent(const std::function<bool(const char*)>& changed);
    void applySeries(const std::function<bool(const char*)>& changed);

    void put(int at, const QString& head, const QString& value, bool keepHead = true);
    void putText(const char* name, const char* head, const QString& value,
                 const std::function<bool(const VdirLine&)>& match);
    void putMoment(const char* name, const QDateTime& t, bool dateOnly, const char* sibling);
    void putInMachineZone(int at, const char* name, const QDateTime& t);
    void putDay(int at, const char* name, const QDateTime& t);
    void putTrigger(bool on, std::optional<qint64> lead, const QDateTime& absolute, const QDateTime& base,
                    bool relatedEnd);
    const QSet<QString>& known() const;

    StoreFolderKind kind_;
    QString dir_;
    FileStamp file_;
    QString newUid_;
    bool stored_ = true;
    bool wroteNew_ = false;
    mutable bool read_ = false;
    mutable QString problem_;
    mutable QStringList notes_; // what the reading left out (notes())
    mutable int unnamedNotes_ = 0;
    QString saveError_;
    mutable bool titled_ = false; // a journal whose SUMMARY is its text's first line, DESCRIPTION the rest
    mutable std::unique_ptr<Lines> lines_;
    mutable QHash<QString, QVariant> values_;
    mutable QHash<QString, QVariant> original_;
    QSet<QString> dirty_;
};
