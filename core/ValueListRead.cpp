/*
 * Gathers the distinct non-empty values of chosen columns in one pass over a cursor, with one set
 * per column to drop repeats, and sorts them only at the end. start() counts the table and then
 * either runs readSome() and finish() straight through or leaves them to turn(), which posts
 * itself again through a zero timer until the rows are done. Both ways share the State, whose
 * cursor also tells whether the read is alive: a closing account resets it, and the read then goes
 * without calling done.
 */
#include "core/ValueListRead.h"

#include "core/ChangeNotices.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/SqlCursor.h"
#include "platform/StatementWatch.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {

// A turn of the event loop reads rows for this long.
constexpr qint64 kValueListMsPerTurn = 30;
// Rows read between two looks at the clock.
constexpr int kValueListRowsPerLook = 200;

// The wanted columns come before the extra ones, so result column i is wanted column i, which
// readSome() relies on. Columns a and b, extra c and where "c>0" on table t give "select a,b,c
// from t where c>0".
QString valueListSelect(const ValueListRead::Wanted& wanted)
{
    // The table, the columns and the condition are the callers' fixed
    // texts, never data.
    QString sql = QStringLiteral("select ") + (wanted.columns + wanted.extra).join(QLatin1Char(',')) + QStringLiteral(" from ") + wanted.table;
    if (!wanted.where.isEmpty()) sql += QStringLiteral(" where ") + wanted.where;
    return sql;
}

} // namespace

int ValueListRead::rowsReadInSlices = 10000;

struct ValueListRead::State {
    State(Database& db, const Wanted& s, Done d) : wanted(s), done(std::move(d)), cursor(std::make_unique<SqlCursor>(db, valueListSelect(s)))
    {
        // Extra columns get no set; they are selected for keep alone.
        seen.resize(wanted.columns.size());
    }
    Wanted wanted;
    Done done;
    std::unique_ptr<SqlCursor> cursor;
    // Each column's values as stored (UTF-8), each once.
    QVector<QSet<QByteArray>> seen;
};

ValueListRead::ValueListRead(QObject* owner, Database& db, const Wanted& wanted, Done done)
    : QObject(owner), s_(std::make_unique<State>(db, wanted, std::move(done)))
{
    // The statement goes before the connection closes; nothing is handed on.
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, [this] {
        // A turn() already posted finds no cursor and returns, as deleteLater() acts only back in
        // the event loop.
        s_->cursor.reset();
        deleteLater();
    });
}

ValueListRead::~ValueListRead() = default;

ValueListRead* ValueListRead::start(QObject* owner, Database& db, const Wanted& wanted, Done done)
{
    // Counts the whole table, without the condition, so a narrow condition on a large table still
    // goes over turns.
    const qint64 rows = db.scalar(QStringLiteral("select count(*) from ") + wanted.table).toLongLong();
    auto* read = new ValueListRead(owner, db, wanted, std::move(done));
    if (rows < rowsReadInSlices) {
        // A negative budget switches the clock test off, so this returns only at the end of the
        // rows.
        read->readSome(-1);
        read->finish();
        return nullptr;
    }
    QTimer::singleShot(0, read, &ValueListRead::turn);
    return read;
}

bool ValueListRead::readSome(qint64 budgetMs)
{
    SqlCursor* c = s_->cursor.get();
    if (!c) return true;
    // A slice over turns, or a table counted first and found small.
    const ReadBound bound("values read in slices of 30 ms over turns, or at once below ValueListRead::rowsReadInSlices rows");
    const int columns = int(s_->wanted.columns.size());
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The clock is read after each 200 rows, so a turn can overrun its budget by one such
        // batch but always moves on.
        for (int i = 0; i < kValueListRowsPerLook; ++i) {
            // False also when the cursor fails; finish() tells the two apart.
            if (!c->next()) return true;
            for (int column = 0; column < columns; ++column) {
                if (c->isNull(column)) continue;
                // Asked before the set is looked at, since a value refused in one row may count in
                // another.
                if (s_->wanted.keep && !s_->wanted.keep(*c, column)) continue;
                QByteArray bytes;
                if (c->isText(column)) {
                    const QByteArrayView v = c->utf8(column);
                    if (v.isEmpty()) continue;
                    // Looked up without a copy; kept once.
                    const QByteArray view = QByteArray::fromRawData(v.data(), v.size());
                    if (s_->seen[column].contains(view)) continue;
                    // A copy of its own, because view only borrows the cursor's bytes.
                    bytes = QByteArray(v.data(), v.size());
                } else {
                    bytes = c->textOr(column).toUtf8();
                    if (bytes.isEmpty()) continue;
                }
                s_->seen[column].insert(bytes);
            }
        }
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs) return false;
    }
}

void ValueListRead::turn()
{
    if (!s_->cursor) return;
    if (!readSome(kValueListMsPerTurn)) {
        QTimer::singleShot(0, this, &ValueListRead::turn);
        return;
    }
    finish();
}

void ValueListRead::finish()
{
    // After a failure done still gets one list per column, all empty, and not the part read so
    // far.
    const bool failed = !s_->cursor || s_->cursor->failed();
    s_->cursor.reset();
    QVector<QStringList> values(s_->wanted.columns.size());
    if (!failed) {
        for (int column = 0; column < values.size(); ++column) {
            QList<QByteArray> bytes(s_->seen[column].cbegin(), s_->seen[column].cend());
            if (s_->wanted.order == Order::Gbk) {
                QStringList texts;
                for (const QByteArray& b : bytes) texts << QString::fromUtf8(b);
                std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return Gbk::compare(a, b) < 0; });
                values[column] = texts;
                continue;
            }
            std::sort(bytes.begin(), bytes.end(), [](const QByteArray& a, const QByteArray& b) {
                // Unsigned bytes over the common length, then the shorter first: "ab" comes before
                // "abc".
                const int n = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
                return n != 0 ? n < 0 : a.size() < b.size();
            });
            for (const QByteArray& b : bytes) values[column] << QString::fromUtf8(b);
        }
    }
    // Moved to a local, so the callback may delete the owner, and this read with it, while it
    // runs.
    const Done done = std::move(s_->done);
    deleteLater();
    if (done) done(values);
}
