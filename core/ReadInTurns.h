#pragma once
// A page's read of many rows spread over turns of the event loop, so the
// window paints and takes input while the page reads: each turn reads rows
// for at most a tenth of a second, a step of rows at a time, then lets the
// event loop turn; once every row is read, done runs in a turn of its own.
// Meanwhile the page shows the busy cursor and a busy sign over each view
// that is still empty (core/ViewBusySign.h). The read stops when the
// account closes, when it is cancelled or started again, and with its page.
// What cannot be cut into steps (a statement that counts, a model's reset)
// gets a turn of its own: a step ends its turn (endTurn()), and done runs
// alone.
//
// A page decides by counting its rows first (never by a time): from
// rowsReadInTurns rows on, it reads over turns.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAbstractItemView;
class QListView;
class QWidget;
class ViewBusySign;

class ReadInTurns : public QObject {
    Q_OBJECT
public:
    // About a third of a second's read on an ordinary machine.
    static int rowsReadInTurns;
    // Whether count rows are read over turns.
    static bool takesTurns(qint64 count) { return count >= rowsReadInTurns; }
    // Why a read at once is bounded: its rows were counted first, and are
    // fewer than rowsReadInTurns (a ReadBound's reason, platform/StatementWatch.h).
    static constexpr const char* kCountedFirst = "read at once: counted first, fewer than ReadInTurns::rowsReadInTurns rows";

    // Reads for page (its cursor shows the read).
    explicit ReadInTurns(QWidget* page);
    ~ReadInTurns() override;

    // The sign shown over view while a read is under way, below its first
    // rowsAbove rows.
    void signOver(QAbstractItemView* view, const QString& text, int rowsAbove = 0);

    // Starts reading (a read under way is dropped first): step(rows) reads
    // up to rows more rows and says whether every row is read; done puts
    // them in place. Neither runs before the event loop turns.
    void start(std::function<bool(int rows)> step, std::function<void()> done);
    // Called by a step: the turn ends once the step returns, so that the
    // step after it (a piece of work that cannot be cut, such as one
    // statement) starts a turn of its own.
    void endTurn() { turnEnds_ = true; }
    // Drops the read under way: neither its step nor its done runs again.
    void cancel();
    bool running() const { return bool(step_); }
    // Whether a busy sign is shown.
    bool showsSign() const;

    // A change that came while the read was under way (which the read may
    // or may not have seen): done asks changedMeanwhile() and reads again.
    void noteChange();
    bool changedMeanwhile() const { return changed_; }

Q_SIGNALS:
    // Every row read and put in place (after done).
    void finished();

private:
    void turn();
    void end();

    QPointer<QWidget> page_;
    std::function<bool(int)> step_;
    std::function<void()> done_;
    bool changed_ = false;
    // Whether step_ said every row is read (done runs next turn).
    bool read_ = false;
    bool turnEnds_ = false;
    int generation_ = 0;
    struct Sign {
        QPointer<ViewBusySign> sign;
        int rowsAbove = 0;
    };
    std::vector<Sign> signs_;
};

// Lays a long list of icons out a batch of rows at a time, so the window
// paints between the batches of a list of many thousand rows.
void LayOutInBatches(QListView* view);
