/*
 * Reads and writes the rows of the target table, which form a tree through pid, nodelevel and
 * nodeindex, together with the goal references that tasks, schedules, documents, memos and
 * contacts carry. Loading the whole tree goes through TreeRead, which hands goals over in the
 * order read and then gives their display order as numbers, so the work can be cut into steps.
 * Single goals and linked records are read by plain queries. The writers run in a transaction,
 * return early without committing when a statement fails, and, setPlace() aside, announce the
 * change before the commit. Progress, state and completion time belong together: complete() and
 * reopen() change them as one.
 */
#include "gtd/GoalStore.h"

#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/TextCipher.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <compare>
#include <limits>
#include <vector>

// Named, not anonymous: GoalStore::TreeRead::State, a class
// the header declares, holds these types.
namespace GoalStoreDetail {

// A stored moment; the zero date of older data counts as none.
QDateTime goalMoment(const SqlQuery& q, const QString& column)
{
    const QDateTime m = q.dateTime(column);
    // The limit itself counts as none: 1899-12-30 gives an invalid moment, while 1899-12-31 is
    // kept.
    if (!m.isValid() || m.date() <= QDate(1899, 12, 30)) return QDateTime();
    return m;
}

// An invalid time, which is what goalMoment() gives for a missing date, becomes an empty text, so
// callers can pass its result straight in.
QString goalShownTime(const QDateTime& t, const QString& format)
{
    return t.isValid() ? t.toString(format) : QString();
}

// Fills the same fields as GoalTagReader::read(), but looks the columns up by name on each call,
// which is fine for the single row of loadTag(). A field added to one of the two has to be added
// to the other, or a goal reloaded alone would differ from the same goal in the tree.
GoalNode goalTagOf(const SqlQuery& q)
{
    GoalNode t;
    t.id = q.toInt64(QStringLiteral("id"));
    t.pid = q.toInt64(QStringLiteral("pid"));
    t.tagname = q.str(QStringLiteral("tagname"));
    t.startdate = goalMoment(q, QStringLiteral("startdate"));
    t.enddate = goalMoment(q, QStringLiteral("enddate"));
    t.overdate = goalMoment(q, QStringLiteral("overdate"));
    t.tagstate = q.str(QStringLiteral("tagstate"));
    t.tagjd = q.toInt(QStringLiteral("tagjd"));
    t.taglx = q.str(QStringLiteral("taglx"));
    t.tagjb = q.str(QStringLiteral("tagjb"));
    t.nodeindex = q.toInt(QStringLiteral("nodeindex"));
    return t;
}

// The same for a row of the fast reader.
LocalMoment goalMomentOf(const SqlCursor& c, int column)
{
    if (c.isNull(column)) return {};
    const LocalMoment m = c.localMoment(column);
    // The stored zero date (1899-12-30) and any day before it mean none.
    static const QDate zeroDay(1899, 12, 30);
    const QDate day = m.day();
    if (!day.isValid() || day <= zeroDay) return {};
    return m;
}

// Shared by loadTag() and the tree's cursor. Both readers find columns by name, so the order here
// is free, but each name they ask for must be in the list.
const QString kGoalTagColumns =
    QStringLiteral("id,pid,tagname,startdate,enddate,tagstate,tagjd,taglx,tagjb,nodeindex,overdate");

// A goal of the tree from a row of kGoalTagColumns; the column positions
// are looked up once.
class GoalTagReader {
public:
    // Keeps a reference to the cursor, not a copy: the cursor must outlive the reader and stay at
    // the same address.
    explicit GoalTagReader(const SqlCursor& c)
        : c_(c), id_(c.column(QLatin1StringView("id"))), pid_(c.column(QLatin1StringView("pid"))),
          name_(c.column(QLatin1StringView("tagname"))), start_(c.column(QLatin1StringView("startdate"))),
          end_(c.column(QLatin1StringView("enddate"))), over_(c.column(QLatin1StringView("overdate"))),
          state_(c.column(QLatin1StringView("tagstate"))), progress_(c.column(QLatin1StringView("tagjd"))),
          kind_(c.column(QLatin1StringView("taglx"))), level_(c.column(QLatin1StringView("tagjb"))),
          index_(c.column(QLatin1StringView("nodeindex")))
    {
    }
    // Reads the row the cursor stands on and does not advance it; the caller has to have had a
    // true next() first. NULL numbers come out as 0, which is why the sort keys are taken
    // separately by State::placeOf(), where NULL and 0 stay distinct.
    GoalNode read()
    {
        GoalNode t;
        t.id = c_.integerOr(id_, 0);
        t.pid = c_.integerOr(pid_, 0);
        t.tagname = c_.textOr(name_);
        t.startdate = goalMomentOf(c_, start_);
        t.enddate = goalMomentOf(c_, end_);
        t.overdate = goalMomentOf(c_, over_);
        t.tagstate = states_.of(c_, state_);
        t.tagjd = int(c_.integerOr(progress_, 0));
        t.taglx = kinds_.of(c_, kind_);
        t.tagjb = levels_.of(c_, level_);
        t.nodeindex = int(c_.integerOr(index_, 0));
        return t;
    }

private:
    const SqlCursor& c_;
    const int id_, pid_, name_, start_, end_, over_, state_, progress_, kind_, level_, index_;
    // States, kinds and levels are a few texts repeated on every row: an
    // equal text shares the one made before.
    SqlRepeatedText states_, kinds_, levels_;
};

} // namespace GoalStoreDetail
using namespace GoalStoreDetail;

GoalStore::GoalStore(Database& db) : db_(db) {}

// The positions matter: save() and complete() take last() as the finished state, and reopen()
// takes at(1) as the one in progress. A new state must not go to the end or before the second
// entry without changing them.
const QStringList& GoalStore::states()
{
    static const QStringList s{QStringLiteral("未开始"), QStringLiteral("进行中"), QStringLiteral("正等待"),
                               QStringLiteral("已推迟"), QStringLiteral("已完成")};
    return s;
}

const QStringList& GoalStore::kinds()
{
    static const QStringList s{QStringLiteral("周目标"), QStringLiteral("月目标"), QStringLiteral("季度目标"),
                               QStringLiteral("年度目标"), QStringLiteral("远期目标")};
    return s;
}

const QStringList& GoalStore::levels()
{
    static const QStringList s{QStringLiteral("低"), QStringLiteral("普通"), QStringLiteral("高"), QStringLiteral("核心")};
    return s;
}

// One list of the three sets, end to end: states take positions 0 to 4, levels 5 to 8 and kinds 9
// to 13. Adding a state therefore shifts the positions of the levels and kinds.
const QStringList& GoalStore::sortTexts()
{
    static const QStringList s = states() + levels() + kinds();
    return s;
}

namespace GoalStoreDetail {

// A depth or position: NULL (first) or an integer.
struct GoalTreeKey {
    bool stored;
    qint64 value;
    // Members are compared in the order declared, so stored decides first and false sorts before
    // true: NULL comes ahead of any integer, negative ones included. Two NULLs are equal because
    // placeOf() gives both the value 0.
    auto operator<=>(const GoalTreeKey&) const = default;
};

// The sort record of one goal: its keys, and in number its position in the order read. Only these
// small records are sorted; the goals stay where keep put them.
struct GoalTreePlace {
    GoalTreeKey depth;
    GoalTreeKey position;
    qint64 id;
    qsizetype number;
    bool operator<(const GoalTreePlace& o) const
    {
        // Same order as the query "order by nodelevel,nodeindex,id". At equal depth, a goal with a
        // NULL position and id 9 comes before one with position 0 and id 2. The id breaks ties, so
        // the result does not depend on the reading order.
        if (depth != o.depth) return depth < o.depth;
        if (position != o.position) return position < o.position;
        return id < o.id;
    }
};

} // namespace GoalStoreDetail
using namespace GoalStoreDetail;

// The rows are read as stored and put in tree order once read: sorting a
// few integers per goal costs far less than the database's sorting of
// whole rows. Depths and positions are integers (NULL in some older rows);
// a file holding anything else there is put in the database's order.
struct GoalStore::TreeRead::State {
    // The members are built in the order they are declared: the cursor before the column numbers
    // and the reader that ask it for columns. Moving the cursor's declaration below theirs would
    // have them use it before it exists.
    explicit State(Database& db)
        : db(db), c(db, QStringLiteral("select ") + kGoalTagColumns + QStringLiteral(",nodelevel from target")),
          cLevelNo(c.column(QLatin1StringView("nodelevel"))), cIndex(c.column(QLatin1StringView("nodeindex"))), reader(c)
    {
        // A cursor that failed to open ends the reading at once, so step() does not call next() on
        // it and the tree comes out empty.
        done = c.failed();
    }
    // Turns a stored depth or position into a sort key. NULL is an accepted value, but a text or
    // fraction clears plain for the whole reading, because one such key is enough to make the
    // integer comparison differ from the database's order.
    GoalTreeKey placeOf(int column)
    {
        if (c.isInteger(column)) return {true, c.integer(column)};
        if (!c.isNull(column)) plain = false;
        return {false, 0};
    }

    Database& db;
    SqlCursor c;
    const int cLevelNo, cIndex;
    GoalTagReader reader;
    // Goals read but not yet handed over; stays empty as long as step() is given a keep to pass
    // them to.
    std::vector<GoalNode> goals;
    std::vector<GoalTreePlace> places;
    bool plain = true;
    bool done = false;
    // Once read: how many goals were handed over, their numbers in tree
    // order, and how many of those were placed.
    size_t kept = 0;
    size_t keptAsRead = 0; // of them, handed over by step() as read
    bool ordered = false;
    std::vector<qsizetype> order;
    size_t placed = 0;
};

GoalStore::TreeRead::TreeRead(Database& db) : s_(std::make_unique<State>(db)) {}

// Defined here, where State is complete, since the unique_ptr needs the full type to delete it.
GoalStore::TreeRead::~TreeRead() = default;

qint64 GoalStore::TreeRead::count(Database& db)
{
    SqlCursor c(db, QStringLiteral("select count(*) from target"));
    return c.next() ? c.integerOr(0, 0) : 0;
}

// Makes room for the expected number of rows, usually from count(). It is a hint: the vectors
// still grow if more rows turn up, and the clamp to 0..16777216 keeps a negative or huge number
// from turning into an enormous allocation.
void GoalStore::TreeRead::reserve(qint64 rows)
{
    const size_t n = size_t(std::clamp<qint64>(rows, 0, 1 << 24));
    s_->places.reserve(n);
    s_->order.reserve(n);
}

// Reads at most rows goals and returns true once the cursor has run out. It can be called
// repeatedly, with or without keep; without it the goals are held for finishStep(). A call after
// the end does nothing and returns true again.
bool GoalStore::TreeRead::step(int rows, const std::function<void(GoalNode&&)>& keep)
{
    State& s = *s_;
    for (int n = 0; !s.done && n < rows; ++n) {
        // The end shows only when next() fails, so a table of exactly rows goals needs one more
        // call before true is returned.
        if (!s.c.next()) {
            s.done = true;
            break;
        }
        const GoalTreeKey depth = s.placeOf(s.cLevelNo), position = s.placeOf(s.cIndex);
        GoalNode t = s.reader.read();
        // The number is the count of places before this one is added: the first goal gets 0, the
        // second 1. The goals must reach keep in this same order, as place is later given these
        // numbers.
        s.places.push_back({depth, position, t.id, qsizetype(s.places.size())});
        // Handed over at once, the goal is never copied into a list of
        // its own first.
        if (keep && s.goals.empty()) {
            keep(std::move(t));
            ++s.kept;
            ++s.keptAsRead;
        } else {
            s.goals.push_back(std::move(t));
        }
    }
    // Once a goal has been held, later ones are held too, even if keep is given: passing them on
    // directly would let them overtake the held ones and the numbers would no longer match.
    return s.done;
}

// Does one slice of the remaining work and returns true when all is done. The phases follow each
// other over several calls: hand over held goals, work out the order, then call place for the
// goals in tree order. rows must be positive, or the first and last phases make no progress and a
// loop waiting for true would not end.
bool GoalStore::TreeRead::finishStep(const std::function<void(GoalNode&&)>& keep,
                                     const std::function<void(qsizetype)>& place, int rows)
{
    // Reads whatever is left in one go, so this part is not limited by rows. Without keep, the
    // goals read here go to the held list and are passed on in slices below.
    step(std::numeric_limits<int>::max());
    State& s = *s_;
    // The goals held (those after the ones handed over as read).
    if (s.kept - s.keptAsRead < s.goals.size()) {
        // The difference of the two counters is the index into the held goals. With 3 handed over
        // as read, kept starts at 3 and the first held goal is at 3 - 3 = 0.
        for (int n = 0; n < rows && s.kept - s.keptAsRead < s.goals.size(); ++n)
            keep(std::move(s.goals[s.kept++ - s.keptAsRead]));
        // Frees the emptied goals early. The size drops to 0, so the test above stays false and
        // the next call goes on to the ordering.
        if (s.kept - s.keptAsRead == s.goals.size()) s.goals = {};
        // False even after the last held goal, since the order has still to be worked out.
        return false;
    }
    if (!s.ordered) {
        s.ordered = true;
        if (s.plain) {
            // All keys were integers or NULL, so sorting the small records gives the same order as
            // the database would.
            std::sort(s.places.begin(), s.places.end());
            for (const GoalTreePlace& p : s.places) s.order.push_back(p.number);
        } else {
            // For other stored values the database sorts, and the map leads from each id back to
            // the number it was read under.
            QHash<qint64, qsizetype> numbers;
            numbers.reserve(qsizetype(s.places.size()));
            for (const GoalTreePlace& p : s.places) numbers.insert(p.id, p.number);
            SqlCursor ordered(s.db, QStringLiteral("select id from target order by nodelevel,nodeindex,id"));
            while (ordered.next()) {
                const auto n = numbers.constFind(ordered.integerOr(0, 0));
                // This is a second query, so an id that was not there at the first reading is
                // passed over: no goal was handed to keep for it.
                if (n != numbers.cend()) s.order.push_back(*n);
            }
        }
        // The keys are no longer needed once order is filled. An empty tree is finished here,
        // without a further call.
        s.places = {};
        return s.order.empty();
    }
    // place gets the reading number, not the id. If goals 10, 11 and 12 were read as 0, 1 and 2
    // and the tree order is 12, 10, 11, the calls are place(2), place(0), place(1).
    for (int n = 0; n < rows && s.placed < s.order.size(); ++n) place(s.order[s.placed++]);
    return s.placed == s.order.size();
}

// Runs the reading to its end in one call. Since keep is passed to step(), the goals are not held
// in between, unless earlier calls of step() without keep have left some.
void GoalStore::TreeRead::finish(const std::function<void(GoalNode&&)>& keep, const std::function<void(qsizetype)>& place)
{
    step(std::numeric_limits<int>::max(), keep);
    while (!finishStep(keep, place, std::numeric_limits<int>::max())) {
    }
}

// Each goal has gone to keep before the first call of place, so place can index the caller's
// finished list.
void GoalStore::readTree(const std::function<void(GoalNode&&)>& keep, const std::function<void(qsizetype)>& place) const
{
    TreeRead(db_).finish(keep, place);
}

// After a successful RunSql a SqlQuery already stands on its first row, and eof() tells that there
// is none. A SqlCursor, used for the larger readings here, needs next() before its first row.
std::optional<GoalNode> GoalStore::loadTag(qint64 id) const
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select ") + kGoalTagColumns + QStringLiteral(" from target where id=?"), {id}) || q.eof())
        return std::nullopt;
    return goalTagOf(q);
}

// Ids of 0 and below are answered without a query; they stand for no stored goal.
bool GoalStore::exists(qint64 id) const
{
    if (id <= 0) return false;
    return db_.scalar(QStringLiteral("select count(*) from target where id=?"), {id}).toInt() > 0;
}

// Unlike loadTag(), this brings the whole record, picture bytes included, so it suits one goal at
// a time rather than a list.
std::optional<GoalRecord> GoalStore::load(qint64 id) const
{
    SqlQuery q(&db_);
    if (id <= 0 || !RunSql(q, QStringLiteral("select * from target where id=?"), {id}) || q.eof()) return std::nullopt;
    GoalRecord r;
    r.id = id;
    r.pid = q.toInt64(QStringLiteral("pid"));
    r.nodelevel = q.toInt(QStringLiteral("nodelevel"));
    r.nodeindex = q.toInt(QStringLiteral("nodeindex"));
    r.tagname = q.str(QStringLiteral("tagname"));
    r.startdate = goalMoment(q, QStringLiteral("startdate"));
    r.enddate = goalMoment(q, QStringLiteral("enddate"));
    r.tagstate = q.str(QStringLiteral("tagstate"));
    r.tagjd = q.toInt(QStringLiteral("tagjd"));
    r.taglx = q.str(QStringLiteral("taglx"));
    r.tagjb = q.str(QStringLiteral("tagjb"));
    r.taglh = q.str(QStringLiteral("taglh"));
    r.tagzj = q.str(QStringLiteral("tagzj"));
    r.tagimg = q.blob(QStringLiteral("tagimg"));
    // Trimmed, so a type made up of blanks counts as no type.
    r.imgtype = q.str(QStringLiteral("imgtype")).trimmed();
    r.imgchk = q.toBool(QStringLiteral("imgchk"));
    r.insertdate = goalMoment(q, QStringLiteral("insertdate"));
    r.updatedate = goalMoment(q, QStringLiteral("updatedate"));
    r.overdate = goalMoment(q, QStringLiteral("overdate"));
    return r;
}

// Inserts or updates the goal, then writes its links and contacts in the same transaction, since
// they need the id a new goal gets only from the insert. The caller's record is brought up to date
// in place. ok is set at the very end, after the commit.
GoalSaveResult GoalStore::save(GoalSave& s)
{
    GoalSaveResult result;
    GoalRecord& r = s.record;
    const QDateTime now = Clock::now();
    Transaction t(db_);
    if (!t.isActive()) return result;
    // Remembered from before the write: asked again after an insert it would be true, and the
    // notice and the inserted flag depend on the difference.
    const bool exists = this->exists(r.id);
    SqlQuery q(&db_);
    QByteArray picture;
    QString pictureType;
    // If the file is missing, cannot be opened or is empty, picture stays empty. An update then
    // leaves the stored picture as it is, and an insert stores NULL with an empty type.
    if (!s.newPicturePath.isEmpty() && QFileInfo(s.newPicturePath).isFile()) {
        QFile f(s.newPicturePath);
        if (f.open(QIODevice::ReadOnly)) {
            picture = f.readAll();
            pictureType = pictureTypeOf(s.newPicturePath);
        }
    }
    // Decided by the table, not by the id alone: a record with an id that is no longer stored is
    // inserted too and gets a new one. It starts at depth 0 and position 0, whatever the record
    // held.
    if (!exists) {
        if (!RunSql(q,
                    QStringLiteral("insert into target (pid,nodelevel,nodeindex,tagname,startdate,enddate,tagstate,tagjd,"
                                   "taglx,tagjb,taglh,tagzj,tagimg,imgtype,imgchk,insertdate,updatedate,overdate) "
                                   "values (?,0,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {r.pid, r.tagname, DbTime::toDb(r.startdate), DbTime::toDb(r.enddate), r.tagstate, r.tagjd, r.taglx,
                     r.tagjb, r.taglh, r.tagzj, picture.isEmpty() ? QVariant() : QVariant(picture),
                     picture.isEmpty() ? QString() : pictureType, r.imgchk ? 1 : 0, DbTime::toDb(now), DbTime::toDb(now),
                     DbTime::toDb(r.overdate)}))
            return result;
        r.id = db_.lastInsertId();
        r.insertdate = now;
        r.nodelevel = 0;
        r.nodeindex = 0;
    } else {
        // Just the fields flagged in changed are written, so the others keep what is stored.
        // Columns and values are added in pairs to keep the placeholders in step, and updatedate
        // is added each time, so the list is not empty. With only Subject flagged and no picture,
        // the statement is "update target set tagname=?,updatedate=? where id=?".
        QStringList sets;
        QVariantList values;
        auto set = [&](const char* column, const QVariant& v) {
            sets << QLatin1String(column) + QStringLiteral("=?");
            values << v;
        };
        if (s.changed & GoalSave::Subject) set("tagname", r.tagname);
        if (s.changed & GoalSave::Dates) {
            set("startdate", DbTime::toDb(r.startdate));
            set("enddate", DbTime::toDb(r.enddate));
        }
        if (s.changed & GoalSave::Progress) {
            set("tagstate", r.tagstate);
            set("tagjd", r.tagjd);
            // The completion time is written with the finished state alone; for other states the
            // column is left untouched.
            if (r.tagstate == states().last()) set("overdate", DbTime::toDb(r.overdate));
        }
        if (s.changed & GoalSave::Kind) set("taglx", r.taglx);
        if (s.changed & GoalSave::Level) set("tagjb", r.tagjb);
        if (s.changed & GoalSave::Analysis) set("taglh", r.taglh);
        if (s.changed & GoalSave::Summary) set("tagzj", r.tagzj);
        if (s.changed & GoalSave::DreamBoard) set("imgchk", r.imgchk ? 1 : 0);
        if (!picture.isEmpty()) {
            set("tagimg", picture);
            set("imgtype", pictureType);
        }
        set("updatedate", DbTime::toDb(now));
        values << r.id;
        // The column names are fixed texts of this function.
        if (!RunSql(q, QStringLiteral("update target set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where id=?"),
                    values))
            return result;
    }
    r.updatedate = now;
    // The text stored beside the goal id in linked records. A blank goalText falls back to the
    // goal's trimmed name; any other is taken as given, outer blanks included.
    const QString goalText = s.goalText.trimmed().isEmpty() ? r.tagname.trimmed() : s.goalText;
    if (!writeLinks(r.id, goalText, s.links)) return result;
    if (s.contactsChanged && !writeContacts(r.id, s.contacts)) return result;
    ChangeNotices::announce(RecordKind::Goal, r.id, exists ? ChangeKind::Updated : ChangeKind::Inserted);
    // A goalId of -1 marks a link as still to be written, so putting it back lets a repeated save
    // write it again.
    if (!t.commit()) {
        // The links of this save were not written after all.
        for (GoalLink& l : s.links)
            if (l.goalId == r.id) l.goalId = -1;
        return result;
    }
    // The stored picture and dates as they are now.
    if (auto stored = load(r.id)) {
        r.tagimg = stored->tagimg;
        r.imgtype = stored->imgtype;
        r.insertdate = stored->insertdate;
        r.overdate = stored->overdate;
        r.pid = stored->pid;
        r.nodelevel = stored->nodelevel;
        r.nodeindex = stored->nodeindex;
    }
    result.ok = true;
    result.id = r.id;
    result.inserted = !exists;
    return result;
}

// Writes the goal's id and text into the record behind each link whose goalId is -1; links with
// another goalId are left alone. Must run inside the caller's transaction, as it opens none. False
// means a statement failed and the caller should not commit.
bool GoalStore::writeLinks(qint64 goalId, const QString& goalText, QVector<GoalLink>& links)
{
    SqlQuery q(&db_);
    for (GoalLink& l : links) {
        if (l.goalId != -1) continue;
        bool ok = true;
        switch (l.kind) {
        case GoalLinkTask:
            ok = RunSql(q, QStringLiteral("update mytask set tagid=?,tagpath=? where id=?"), {goalId, goalText, l.recordId});
            if (ok) ChangeNotices::announce(RecordKind::Task, l.recordId, ChangeKind::Updated);
            break;
        case GoalLinkSchedule:
            // A schedule item has one row in rcmytask and its occurrences in rctable, tied to it
            // by groupid. Both carry the goal and are set together.
            ok = RunSql(q, QStringLiteral("update rctable set tagid=?,tagpath=? where groupid=?"), {goalId, goalText, l.recordId}) &&
                 RunSql(q, QStringLiteral("update rcmytask set tagid=?,tagpath=? where id=?"), {goalId, goalText, l.recordId});
            if (ok) ChangeNotices::announce(RecordKind::ScheduleItem, l.recordId, ChangeKind::Updated);
            break;
        case GoalLinkMemo:
            ok = RunSql(q, QStringLiteral("update newnote set tagid=?,tagpath=? where keyid=?"), {goalId, goalText, l.recordId});
            if (ok) ChangeNotices::announce(RecordKind::Memo, l.recordId, ChangeKind::Updated);
            break;
        case GoalLinkReference:
        case GoalLinkDiary:
            ok = RunSql(q, QStringLiteral("update dydoc set tagid=?,tagpath=? where id=?"), {goalId, goalText, l.recordId});
            if (ok) ChangeNotices::announce(RecordKind::Document, l.recordId, ChangeKind::Updated);
            break;
        // This continues the loop, not the switch: a link of another kind is skipped without
        // failing the save and keeps its -1.
        default: continue;
        }
        if (!ok) return false;
        l.goalId = goalId;
    }
    return true;
}

// Replaces the goal's whole set of contacts, so an empty list removes them all; save() calls it
// only when the contacts changed. The rows go in by list order, and linkedContacts() reads them
// back by rowid.
bool GoalStore::writeContacts(qint64 goalId, const QVector<GoalLink>& contacts)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("delete from taruser where tagid=?"), {goalId})) return false;
    for (const GoalLink& c : contacts)
        if (!RunSql(q, QStringLiteral("insert into taruser (uid,uname,tagid) values (?,?,?)"), {c.recordId, c.text, goalId}))
            return false;
    return true;
}

// A light reading for display: the two long texts are cut to maxChars, with the Cut flags telling
// whether something was left off. A shortened text must not be written back through
// saveAnalysis(), as the rest would be lost.
std::optional<GoalStore::SidePanel> GoalStore::sidePanel(qint64 id, qsizetype maxChars) const
{
    if (id <= 0) return std::nullopt;
    SqlCursor c(db_, QStringLiteral("select taglh,tagzj,tagimg,imgtype from target where id=?"), {id});
    if (!c.next()) return std::nullopt;
    SidePanel p;
    p.taglh = c.textPrefix(0, maxChars, &p.taglhCut);
    p.tagzj = c.textPrefix(1, maxChars, &p.tagzjCut);
    p.imgtype = c.textOr(3).trimmed();
    // The picture bytes are fetched only if a type is stored. clearPicture() and an insert without
    // a picture leave the type empty, so nothing is read for them.
    if (!p.imgtype.isEmpty()) p.tagimg = c.value(2).toByteArray();
    return p;
}

// A text not given is left as stored, while a given but empty one clears the column. With neither
// given the answer is true and nothing is written or announced, provided the goal exists.
bool GoalStore::saveAnalysis(qint64 id, const std::optional<QString>& taglh, const std::optional<QString>& tagzj)
{
    if (!exists(id)) return false;
    if (!taglh && !tagzj) return true;
    Transaction t(db_);
    SqlQuery q(&db_);
    const bool written =
        taglh && tagzj ? RunSql(q, QStringLiteral("update target set taglh=?,tagzj=? where id=?"), {*taglh, *tagzj, id})
        : taglh        ? RunSql(q, QStringLiteral("update target set taglh=? where id=?"), {*taglh, id})
                       : RunSql(q, QStringLiteral("update target set tagzj=? where id=?"), {*tagzj, id});
    if (!written) return false;
    ChangeNotices::announce(RecordKind::Goal, id, ChangeKind::Updated);
    return t.commit();
}

// Bytes, type and the imgchk mark are cleared in one statement, so no goal keeps the mark or a
// type without its picture.
bool GoalStore::clearPicture(qint64 id)
{
    if (!exists(id)) return false;
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update target set tagimg=null,imgtype='',imgchk=0 where id=?"), {id})) return false;
    ChangeNotices::announce(RecordKind::Goal, id, ChangeKind::Updated);
    return t.commit();
}

// The time is taken once, so overdate and updatedate are equal. A progress of 100 is also what
// takes the goal out of openGoals().
bool GoalStore::complete(qint64 id)
{
    const QVariant now = DbTime::toDb(Clock::now());
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update target set tagjd=100,tagstate=?,overdate=?,updatedate=? where id=?"),
                {states().last(), now, now, id}))
        return false;
    ChangeNotices::announce(RecordKind::Goal, id, ChangeKind::Updated);
    return t.commit();
}

// The counterpart of complete(): progress goes to 50 whatever it was before completion, the state
// to the second of states(), and the completion time is removed. Being below 100, the goal shows
// in openGoals() again.
bool GoalStore::reopen(qint64 id)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update target set tagjd=50,updatedate=?,tagstate=?,overdate=null where id=?"),
                {DbTime::toDb(Clock::now()), states().at(1), id}))
        return false;
    ChangeNotices::announce(RecordKind::Goal, id, ChangeKind::Updated);
    return t.commit();
}

// Gives the goal its new parent, position and depth, renumbers the goals in renumbered, and
// carries the new depth down the whole branch. The caller works out the positions; an entry for
// the moved goal itself would replace nodeindex, since the list is written afterwards.
bool GoalStore::move(qint64 id, qint64 pid, int nodeindex, int nodelevel, const QVector<Position>& renumbered)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update target set nodeindex=?,pid=?,nodelevel=? where id=?"), {nodeindex, pid, nodelevel, id}))
        return false;
    for (const Position& p : renumbered)
        if (!RunSql(q, QStringLiteral("update target set nodeindex=? where id=?"), {p.nodeindex, p.id})) return false;
    // The depth of everything below the moved goal, level by level.
    QVector<qint64> parents{id};
    // A goal moved to depth 1 gives its children depth 2 and their children 3, one round of the
    // loop for each level.
    int level = nodelevel + 1;
    QSet<qint64> seen{id};
    while (!parents.isEmpty()) {
        QVector<qint64> next;
        for (qint64 parent : std::as_const(parents)) {
            if (!RunSql(q, QStringLiteral("update target set nodelevel=? where pid=?"), {level, parent})) return false;
            SqlQuery c(&db_);
            if (!RunSql(c, QStringLiteral("select id from target where pid=?"), {parent})) return false;
            for (; !c.eof(); c.next()) {
                const qint64 child = c.toInt64(QStringLiteral("id"));
                // A goal is followed once only, so stored parents that form a ring cannot keep the
                // loop running.
                if (!seen.contains(child)) {
                    seen.insert(child);
                    next.append(child);
                }
            }
        }
        parents = next;
        ++level;
    }
    ChangeNotices::announce(RecordKind::Goal, id, ChangeKind::Updated);
    return t.commit();
}

// Writes this one row: unlike move(), it leaves the parent and the depths of the goals below
// unchanged, and it announces nothing.
bool GoalStore::setPlace(qint64 id, int nodeindex, int nodelevel)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update target set nodeindex=?,nodelevel=? where id=?"), {nodeindex, nodelevel, id})) return false;
    return t.commit();
}

// Deletes the goal with everything below it and returns the deleted ids, parents first. An empty
// list means that nothing was committed: the goal is not stored, or a step failed.
QVector<qint64> GoalStore::deleteGoal(qint64 id)
{
    QVector<qint64> order;
    if (!exists(id)) return order;
    // Parents before children, siblings in tree order.
    QVector<qint64> stack{id};
    QSet<qint64> seen;
    while (!stack.isEmpty()) {
        const qint64 g = stack.takeLast();
        // Stops a ring of parents from being walked forever and keeps an id from being listed
        // twice.
        if (seen.contains(g)) continue;
        seen.insert(g);
        order.append(g);
        SqlQuery c(&db_);
        // Sorted backwards because the stack hands out the last one first. For children 2 and 3
        // the query gives 3, 2; then 2 is taken with its whole branch before 3.
        if (!RunSql(c, QStringLiteral("select id from target where pid=? order by nodeindex desc,id desc"), {g})) return {};
        for (; !c.eof(); c.next()) stack.append(c.toInt64(QStringLiteral("id")));
    }
    // The branch is collected before the transaction starts, so a failure while reading leaves
    // nothing to undo.
    Transaction t(db_);
    if (!t.isActive()) return {};
    SqlQuery q(&db_);
    for (qint64 g : std::as_const(order)) {
        if (!RunSql(q, QStringLiteral("delete from taruser where tagid=?"), {g})) return {};
        if (!AttachmentStore::deleteRecordAttachments(int(g), OwnerGoal)) return {};
        if (!RunSql(q, QStringLiteral("delete from target where id=?"), {g})) return {};
        ChangeNotices::announce(RecordKind::Goal, g, ChangeKind::Deleted);
    }
    if (!t.commit()) return {};
    return order;
}

// Takes the goal off one linked record by setting its goal id to 0 and its goal text to empty, so
// the linked queries below no longer find it. Contacts have no case here; save() rewrites them as
// a set.
bool GoalStore::unlink(int kind, qint64 recordId)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    bool ok = false;
    switch (kind) {
    case GoalLinkTask:
        ok = RunSql(q, QStringLiteral("update mytask set tagid=0,tagpath='' where id=?"), {recordId});
        ChangeNotices::announce(RecordKind::Task, recordId, ChangeKind::Updated);
        break;
    case GoalLinkSchedule:
        // The occurrences carry the item's goal: they lose it with the item.
        ok = RunSql(q, QStringLiteral("update rcmytask set tagid=0,tagpath='' where id=?"), {recordId}) &&
             RunSql(q, QStringLiteral("update rctable set tagid=0,tagpath='' where groupid=?"), {recordId});
        ChangeNotices::announce(RecordKind::ScheduleItem, recordId, ChangeKind::Updated);
        break;
    case GoalLinkReference:
    case GoalLinkDiary:
        ok = RunSql(q, QStringLiteral("update dydoc set tagid=0,tagpath='' where id=?"), {recordId});
        ChangeNotices::announce(RecordKind::Document, recordId, ChangeKind::Updated);
        break;
    case GoalLinkMemo:
        ok = RunSql(q, QStringLiteral("update newnote set tagid=0,tagpath='' where keyid=?"), {recordId});
        ChangeNotices::announce(RecordKind::Memo, recordId, ChangeKind::Updated);
        break;
    default: return false;
    }
    // No commit is tried after a failed statement; for a schedule both tables must have been
    // updated.
    return ok && t.commit();
}

// Tasks come first, then schedules, each by id. The two queries stand alone: if one fails, the
// rows of the other are still returned.
QVector<GoalLinkRow> GoalStore::linkedTasksAndSchedules(qint64 id) const
{
    QVector<GoalLinkRow> out;
    SqlQuery q(&db_);
    if (RunSql(q, QStringLiteral("select id,rctitle,startdtime,enddtime,progress from mytask where tagid=? order by id"), {id})) {
        for (; !q.eof(); q.next()) {
            GoalLinkRow r;
            // The values are the goal id, the record's own id, its progress, the kind and the
            // text. The text stays empty, as the title goes into caption.
            r.link = {id, q.toInt64(QStringLiteral("id")), q.toInt(QStringLiteral("progress")), GoalLinkTask, {}};
            r.caption = q.str(QStringLiteral("rctitle"));
            r.date1 = goalShownTime(goalMoment(q, QStringLiteral("startdtime")), QStringLiteral("yyyy-MM-dd"));
            r.date2 = goalShownTime(goalMoment(q, QStringLiteral("enddtime")), QStringLiteral("yyyy-MM-dd"));
            out.append(r);
        }
    }
    if (RunSql(q, QStringLiteral("select id,rctitle,startdtime,enddtime,progress from rcmytask where tagid=? order by id"), {id})) {
        for (; !q.eof(); q.next()) {
            GoalLinkRow r;
            r.link = {id, q.toInt64(QStringLiteral("id")), q.toInt(QStringLiteral("progress")), GoalLinkSchedule, {}};
            r.caption = q.str(QStringLiteral("rctitle"));
            // Schedules are shown with hours and minutes, tasks above with the day alone.
            r.date1 = goalShownTime(goalMoment(q, QStringLiteral("startdtime")), QStringLiteral("yyyy-MM-dd HH:mm"));
            r.date2 = goalShownTime(goalMoment(q, QStringLiteral("enddtime")), QStringLiteral("yyyy-MM-dd HH:mm"));
            out.append(r);
        }
    }
    return out;
}

QVector<GoalLink> GoalStore::linkedContacts(qint64 id) const
{
    QVector<GoalLink> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select uid,uname from taruser where tagid=? order by rowid"), {id})) return out;
    for (; !q.eof(); q.next()) out.append({id, q.toInt64(QStringLiteral("uid")), 0, 0, q.str(QStringLiteral("uname"))});
    return out;
}

QVector<GoalLinkRow> GoalStore::linkedDocuments(qint64 id) const
{
    QVector<GoalLinkRow> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id,title,createdate,updatedate,docmode from dydoc where tagid=? order by id"), {id}))
        return out;
    for (; !q.eof(); q.next()) {
        GoalLinkRow r;
        // References and diary entries share one table; a docmode below 1 means a reference, 1 and
        // above a diary entry.
        const int kind = q.toInt(QStringLiteral("docmode")) < 1 ? GoalLinkReference : GoalLinkDiary;
        r.link = {id, q.toInt64(QStringLiteral("id")), 0, kind, {}};
        // Document titles are stored encrypted and have to be decrypted for display, unlike the
        // task, schedule and memo titles, which are taken as stored.
        r.caption = DecryptHex(q.str(QStringLiteral("title")), DesKey());
        r.date1 = goalShownTime(goalMoment(q, QStringLiteral("createdate")), QStringLiteral("yyyy-MM-dd HH:mm"));
        r.date2 = goalShownTime(goalMoment(q, QStringLiteral("updatedate")), QStringLiteral("yyyy-MM-dd HH:mm"));
        out.append(r);
    }
    return out;
}

QVector<GoalLinkRow> GoalStore::linkedMemos(qint64 id) const
{
    QVector<GoalLinkRow> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select keyid,nodetitle,createdate,updatedate from newnote where tagid=? order by keyid"), {id}))
        return out;
    for (; !q.eof(); q.next()) {
        GoalLinkRow r;
        // Memos are identified by keyid, the same column writeLinks() and unlink() use to find
        // them.
        r.link = {id, q.toInt64(QStringLiteral("keyid")), 0, GoalLinkMemo, {}};
        r.caption = q.str(QStringLiteral("nodetitle"));
        r.date1 = goalShownTime(goalMoment(q, QStringLiteral("createdate")), QStringLiteral("yyyy-MM-dd HH:mm"));
        r.date2 = goalShownTime(goalMoment(q, QStringLiteral("updatedate")), QStringLiteral("yyyy-MM-dd HH:mm"));
        out.append(r);
    }
    return out;
}

QVector<GoalMoneyRow> GoalStore::moneyRows(qint64 id) const
{
    QVector<GoalMoneyRow> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id,srje,zcje,xmname,szrq,remark from moneylist where tagid=? order by id"), {id}))
        return out;
    for (; !q.eof(); q.next()) {
        GoalMoneyRow r;
        r.id = q.toInt64(QStringLiteral("id"));
        r.income = q.toDouble(QStringLiteral("srje"));
        r.expense = q.toDouble(QStringLiteral("zcje"));
        r.itemName = q.str(QStringLiteral("xmname"));
        r.date = goalMoment(q, QStringLiteral("szrq"));
        r.remark = q.str(QStringLiteral("remark"));
        out.append(r);
    }
    return out;
}

// Presents the linked records as goal nodes so that they can be listed like goals, with the kind
// of record in taglx. The ids come from different tables and can coincide, say a task 7 and a memo
// 7, so an id must be read together with taglx.
QVector<GoalNode> GoalStore::relatedItems(qint64 id) const
{
    QVector<GoalNode> out;
    for (const GoalLinkRow& r : linkedTasksAndSchedules(id)) {
        GoalNode t;
        t.id = r.link.recordId;
        t.tagname = r.caption;
        t.taglx = r.link.kind == GoalLinkTask ? QStringLiteral("任务") : QStringLiteral("日程");
        t.tagjd = r.link.progress;
        out.append(t);
    }
    for (const GoalLink& c : linkedContacts(id)) {
        GoalNode t;
        t.id = c.recordId;
        t.tagname = c.text;
        t.taglx = QStringLiteral("关联人");
        out.append(t);
    }
    for (const GoalLinkRow& r : linkedDocuments(id)) {
        GoalNode t;
        t.id = r.link.recordId;
        t.tagname = r.caption;
        t.taglx = r.link.kind == GoalLinkReference ? QStringLiteral("资料") : QStringLiteral("日记");
        out.append(t);
    }
    for (const GoalLinkRow& r : linkedMemos(id)) {
        GoalNode t;
        t.id = r.link.recordId;
        t.tagname = r.caption;
        t.taglx = QStringLiteral("备忘录");
        out.append(t);
    }
    return out;
}

// Goals without a stored progress count as open. Just id, pid and name are filled in. An open goal
// below a finished one is listed too, with a pid that is not in the result, so a caller building a
// tree has to allow for missing parents.
QVector<GoalNode> GoalStore::openGoals() const
{
    QVector<GoalNode> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id,pid,tagname from target where tagjd<100 or tagjd is null order by nodelevel,nodeindex,id")))
        return out;
    for (; !q.eof(); q.next()) {
        GoalNode t;
        t.id = q.toInt64(QStringLiteral("id"));
        t.pid = q.toInt64(QStringLiteral("pid"));
        t.tagname = q.str(QStringLiteral("tagname"));
        out.append(t);
    }
    return out;
}

// Takes what follows the last dot, in lower case: "Photo.JPG" gives "jpg". The name alone decides;
// the file's content is not looked at.
QString GoalStore::pictureTypeOf(const QString& path) { return QFileInfo(path).suffix().toLower(); }
