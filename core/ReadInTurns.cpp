#include "core/ReadInTurns.h"

#include "core/ChangeNotices.h"
#include "core/ViewBusySign.h"
#include "platform/StatementWatch.h"

#include <QElapsedTimer>
#include <QListView>
#include <QTimer>
#include <QWidget>

namespace {

// A turn of the event loop reads rows for this long.
constexpr qint64 kReadMsPerTurn = 100;
// Rows read between two looks at the clock.
constexpr int kReadRowsPerStep = 250;

} // namespace

int ReadInTurns::rowsReadInTurns = 10000;

ReadInTurns::ReadInTurns(QWidget* page) : QObject(page), page_(page)
{
    // Nothing more is read from an account that closes.
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, &ReadInTurns::cancel);
}

ReadInTurns::~ReadInTurns() = default;

void ReadInTurns::signOver(QAbstractItemView* view, const QString& text, int rowsAbove)
{
    auto* sign = new ViewBusySign(view, text);
    signs_.push_back({sign, rowsAbove});
    if (running()) sign->showOver(rowsAbove);
}

void ReadInTurns::start(std::function<bool(int rows)> step, std::function<void()> done)
{
    cancel();
    step_ = std::move(step);
    done_ = std::move(done);
    read_ = false;
    changed_ = false;
    if (page_) page_->setCursor(Qt::BusyCursor);
    for (const Sign& s : signs_)
        if (s.sign) s.sign->showOver(s.rowsAbove);
    const int generation = ++generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_) turn();
    });
}

void ReadInTurns::cancel()
{
    if (!running()) return;
    ++generation_;
    // Whatever the read holds (a statement of the account) goes now.
    step_ = {};
    done_ = {};
    end();
}

bool ReadInTurns::showsSign() const
{
    for (const Sign& s : signs_)
        if (s.sign && !s.sign->isHidden()) return true;
    return false;
}

void ReadInTurns::noteChange()
{
    if (running()) changed_ = true;
}

void ReadInTurns::turn()
{
    if (!running()) return;
    if (read_) {
        // Every row is read: they are put in place in a turn of their own.
        const std::function<void()> done = std::move(done_);
        step_ = {};
        done_ = {};
        end();
        if (done) done();
        Q_EMIT finished();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    turnEnds_ = false;
    const ReadBound bound("a turn of a read over turns reads for a tenth of a second");
    while (!read_ && !turnEnds_ && clock.elapsed() < kReadMsPerTurn) read_ = step_(kReadRowsPerStep);
    const int generation = generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_) turn();
    });
}

void ReadInTurns::end()
{
    if (page_) page_->unsetCursor();
    for (const Sign& s : signs_)
        if (s.sign) s.sign->hide();
}

void LayOutInBatches(QListView* view)
{
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(500);
}
