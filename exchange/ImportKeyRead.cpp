#include "exchange/ImportKeyRead.h"

#include "exchange/CsvImport.h"
#include "platform/SqlCursor.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

// A moment stored as the program stores it is taken as it is; others are
// read into that form first.
const char* const kStoredMoment = "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]";

// The statement of a step: the id, the key's text and (keys with a day or
// moment) the day or moment, of the rows after ?2 in id order, at most ?3.
QString StepStatement(ImportMode mode, ImportKeyKind kind)
{
    switch (mode) {
    case ImportMode::Contacts: return QStringLiteral("select keyid,uname from userinfo where nodetype=2");
    case ImportMode::Tasks:
        return kind == ImportKeyKind::Undated
                   ? QStringLiteral("select id,rctitle,case when startdtime glob ?1 then substr(startdtime,1,10) "
                                    "else strftime('%Y-%m-%d',startdtime) end from mytask where id>?2 and "
                                    "(enddtime is null or enddtime='') order by id limit ?3")
                   : QStringLiteral("select id,rctitle,case when enddtime glob ?1 then substr(enddtime,1,10) "
                                    "else strftime('%Y-%m-%d',enddtime) end from mytask where id>?2 order by id limit ?3");
    case ImportMode::Schedule:
        return QStringLiteral("select id,rctitle,case when enddate glob ?1 then enddate "
                              "else strftime('%Y-%m-%d %H:%M:%S',enddate) end from rctable where id>?2 order by id limit ?3");
    }
    return {};
}

} // namespace

bool ImportKeyRead::step(Database& db, ImportKeyIndex& index, int rows)
{
    if (done_ || failed_) return true;
    // The hash is sized for the table's rows at once instead of growing
    // step by step (the count walks the smallest index).
    if (!sized_) {
        sized_ = true;
        SqlCursor n(db, QStringLiteral("select count(*) from ") + CsvImport::tableOf(mode_));
        const qint64 bound = n.next() ? std::clamp<qint64>(n.integerOr(0, 0), 0, 1 << 22) : 0;
        index.reserve(index.size() + bound);
    }
    const bool whole = mode_ == ImportMode::Contacts;
    // The undated tasks are keyed with their start day, none when they
    // have none; the others have no key without their day or moment.
    const bool undated = kind_ == ImportKeyKind::Undated;
    SqlCursor c(db, StepStatement(mode_, kind_),
                whole ? QVariantList{} : QVariantList{QLatin1String(kStoredMoment), after_, std::max(rows, 1)});
    if (c.failed()) {
        failed_ = true;
        return true;
    }
    int read = 0;
    // The texts as stored (UTF-8), each a key as it is or without its
    // blanks: no text is made of them.
    QByteArray subjectScratch, key;
    while (c.next()) {
        ++read;
        const qint64 id = c.integer(0);
        after_ = std::max(after_, id);
        const QByteArrayView subject = ImportKeyIndex::trimmedKey(c.utf8(1), subjectScratch);
        if (whole) {
            index.add(subject, id);
            continue;
        }
        if (c.isNull(2) && !undated) continue;
        key.clear();
        key.append(subject);
        key.append('\x1F');
        const QByteArrayView when = c.isNull(2) ? QByteArrayView() : c.utf8(2);
        if (when.isValidUtf8()) key.append(when);
        else key.append(QString::fromUtf8(when).toUtf8());
        index.add(key, id);
    }
    if (c.failed()) {
        failed_ = true;
        return true;
    }
    done_ = whole || read < std::max(rows, 1);
    return done_;
}

bool ImportKeyRead::finish(Database& db, ImportKeyIndex& index, const std::function<bool()>& stillWanted)
{
    while (!step(db, index, kStepRows))
        if (stillWanted && !stillWanted()) return false;
    return !failed_;
}

ImportKeysAhead::ImportKeysAhead(Database& db, QObject* parent) : QObject(parent), db_(db)
{
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &ImportKeysAhead::turn);
}

ImportKeysAhead::~ImportKeysAhead() = default;

void ImportKeysAhead::read(ImportMode mode, ImportKeyKind kind)
{
    if (keys_ && keys_->read.mode() == mode && keys_->read.kind() == kind && (timer_.isActive() || unchanged())) return;
    keys_ = std::make_unique<Keys>(Keys{ImportKeyRead(mode, kind), {}});
    mark_ = db_.changeMark();
    timer_.start();
}

void ImportKeysAhead::stop()
{
    timer_.stop();
    keys_.reset();
}

bool ImportKeysAhead::unchanged() { return db_.isOpen() && db_.changeMark() == mark_; }

bool ImportKeysAhead::done() const { return keys_ && keys_->read.done(); }

void ImportKeysAhead::turn()
{
    if (!keys_) return;
    if (!db_.isOpen()) {
        stop();
        return;
    }
    // A row changed since the read began (a save in another window): what
    // was read may be out of date, so the read begins again.
    if (!unchanged()) {
        keys_ = std::make_unique<Keys>(Keys{ImportKeyRead(keys_->read.mode(), keys_->read.kind()), {}});
        mark_ = db_.changeMark();
    }
    QElapsedTimer spent;
    spent.start();
    // Steps of a thousand rows (a few milliseconds each) while the turn
    // lasts.
    while (!keys_->read.step(db_, keys_->index, 1024))
        if (spent.elapsed() >= 20) {
            timer_.start();
            return;
        }
    if (keys_->read.failed()) {
        keys_.reset();
        return;
    }
    Q_EMIT finished();
}

std::unique_ptr<ImportKeysAhead::Keys> ImportKeysAhead::take(ImportMode mode, ImportKeyKind kind)
{
    timer_.stop();
    std::unique_ptr<Keys> keys = std::move(keys_);
    if (!keys || keys->read.mode() != mode || keys->read.kind() != kind || keys->read.failed() || !unchanged())
        return nullptr;
    return keys;
}
