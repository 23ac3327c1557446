#pragma once
// The keys of the rows an import compares with, read from the account a
// step of rows at a time (ImportKeyRead), and read ahead while the user is
// still on the wizard's pages (ImportKeysAhead): the import then finds
// them at hand instead of reading a large table after the click that
// starts it.
#include "exchange/ImportKeyIndex.h"
#include "platform/Database.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

enum class ImportMode;

// Which keys of the rows that exist an index holds: names (contacts),
// subjects with their end moments (schedule items) or due days (tasks), or
// the subjects with their start days of the tasks without a due day.
enum class ImportKeyKind { Keys, Undated };

// The keys of one kind of the rows that exist: each key keeps the smallest
// id that has it (the lookup it stands for took the row of the smallest
// id). Tasks and schedule items are read in the order of their ids, a step
// of rows from where the last step ended; contact names, from the small
// index of their column, in one step.
class ImportKeyRead {
public:
    ImportKeyRead(ImportMode mode, ImportKeyKind kind) : mode_(mode), kind_(kind) {}

    // Reads up to rows more rows into index; true once no step is left
    // (every row read, or the read failed).
    bool step(Database& db, ImportKeyIndex& index, int rows);
    bool failed() const { return failed_; }
    bool done() const { return done_; }
    ImportMode mode() const { return mode_; }
    ImportKeyKind kind() const { return kind_; }
    // Reads every row still to read (stillWanted asked between steps);
    // false when the read failed or was no longer wanted.
    bool finish(Database& db, ImportKeyIndex& index, const std::function<bool()>& stillWanted = {});

    // The rows one step of an import reads.
    static constexpr int kStepRows = 4096;

private:
    ImportMode mode_;
    ImportKeyKind kind_;
    qint64 after_ = 0; // the last id read
    bool sized_ = false;
    bool done_ = false;
    bool failed_ = false;
};

// Reads the keys an import will want while its wizard's pages show: a few
// steps in each turn of the event loop (about a fiftieth of a second), so
// the window keeps answering. What was read holds while no row of the
// account changes (Database::changeMark): a change restarts the read, and
// the import takes the keys only when none came after the read began.
class ImportKeysAhead : public QObject {
    Q_OBJECT
public:
    explicit ImportKeysAhead(Database& db, QObject* parent = nullptr);
    ~ImportKeysAhead() override;

    // Starts reading the keys of kind for mode, unless those are read or
    // being read already (the keys of another kind are dropped).
    void read(ImportMode mode, ImportKeyKind kind);
    // Drops the read and what it read.
    void stop();
    // Whether every key of the read is read (and nothing changed since).
    bool done() const;

    // What was read of mode's keys of kind, and the read to go on with,
    // when no row changed since the read began; none otherwise (the caller
    // then reads them itself). Taking ends the read here.
    struct Keys {
        ImportKeyRead read;
        ImportKeyIndex index;
    };
    std::unique_ptr<Keys> take(ImportMode mode, ImportKeyKind kind);

Q_SIGNALS:
    // Every key of the read is read.
    void finished();

private:
    void turn();
    // Whether nothing changed in the account since the read began.
    bool unchanged();

    Database& db_;
    std::unique_ptr<Keys> keys_;
    Database::ChangeMark mark_;
    QTimer timer_;
};
