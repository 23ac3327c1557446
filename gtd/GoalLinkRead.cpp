/*
 * Walks the tables that hold a goal's linked records one part after another and hands each row to
 * a callback. The caller sets the callbacks and then calls step() repeatedly, or readAll() once.
 * The cursor and the index of the current part are kept between calls, so a step resumes at the
 * row where the previous one stopped. readRow turns the cursor's current row into a link, contact
 * or money row, relying on the column order of the statements here.
 */
#include "gtd/GoalLinkRead.h"

#include "core/InstallSettings.h"
#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"
#include "platform/StoredMoment.h"

#include <limits>

namespace {

// The statement of a part; its columns in the order readRow reads them.
QString goalLinkSql(GoalLinkRead::Part part)
{
    switch (part) {
    case GoalLinkRead::Part::Tasks:
        return QStringLiteral("select id,rctitle,startdtime,enddtime,progress from mytask where tagid=? order by id");
    case GoalLinkRead::Part::Schedules:
        return QStringLiteral("select id,rctitle,startdtime,enddtime,progress from rcmytask where tagid=? order by id");
    case GoalLinkRead::Part::Contacts:
        return QStringLiteral("select uid,uname from taruser where tagid=? order by rowid");
    case GoalLinkRead::Part::Documents:
        return QStringLiteral("select id,title,createdate,updatedate,docmode from dydoc where tagid=? order by id");
    case GoalLinkRead::Part::Memos:
        return QStringLiteral("select keyid,nodetitle,createdate,updatedate from newnote where tagid=? order by keyid");
    case GoalLinkRead::Part::Money:
        return QStringLiteral("select id,srje,zcje,xmname,szrq,remark from moneylist where tagid=? order by id");
    }
    return {};
}

// The statement of a part for one record, by its key: its rows where it
// is linked to the goal (values: the record, the goal).
QString goalLinkOfRecordSql(GoalLinkRead::Part part)
{
    // The replacement matches the exact text " where tagid=?", so every statement above has to
    // keep that spelling. For a memo the result reads "where keyid=? and tagid=? order by keyid",
    // which is why step() binds the record before the goal.
    QString sql = goalLinkSql(part);
    const QString key = part == GoalLinkRead::Part::Contacts ? QStringLiteral("uid")
                        : part == GoalLinkRead::Part::Memos  ? QStringLiteral("keyid")
                                                             : QStringLiteral("id");
    sql.replace(QStringLiteral(" where tagid=?"), QStringLiteral(" where %1=? and tagid=?").arg(key));
    return sql;
}

// A stored moment as the lists show it: its first chars characters
// ("yyyy-MM-dd" or "yyyy-MM-dd HH:mm") from its fields; the zero date of
// older data and anything before it show nothing.
QString goalShownMoment(const SqlCursor& c, int column, qsizetype chars)
{
    if (c.isNull(column)) return {};
    static const QDate zeroDay(1899, 12, 30);
    if (c.isText(column)) {
        const QByteArrayView b = c.utf8(column);
        StoredMoment::Fields f;
        // Text that parses is cut rather than reformatted: "2024-03-05 14:30:00" with chars 10
        // gives "2024-03-05", with 16 "2024-03-05 14:30". A day up to 1899-12-30 gives an empty
        // string.
        if (StoredMoment::read(b, f))
            return QDate(f.year, f.month, f.day) <= zeroDay ? QString() : QString::fromLatin1(b.first(chars));
    }
    // Reached by values not stored as text and by text the field reader did not accept.
    const QDateTime m = c.moment(column);
    if (!m.isValid() || m.date() <= zeroDay) return {};
    return m.toString(chars == 10 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// The database is held by reference and has to outlive this object. No statement is opened until
// the first step.
GoalLinkRead::GoalLinkRead(Database& db, qint64 goalId, QVector<Part> parts, qint64 recordId)
    : db_(db), goalId_(goalId), recordId_(recordId), parts_(std::move(parts))
{
}

// Defined here, where SqlCursor is a complete type; the header merely declares it, and the
// unique_ptr member needs the full type to delete it.
GoalLinkRead::~GoalLinkRead() = default;

bool GoalLinkRead::step(int rows)
{
    // The count rises for rows read, not for parts that end, so one call may pass through several
    // parts. If the last part has 3 rows, step(3) reads them and returns false, because its end
    // has not been met yet; the next call finds the end and returns true.
    for (int n = 0; n < rows;) {
        if (at_ >= parts_.size()) return true;
        if (!cursor_)
            cursor_ = recordId_ > 0 ? std::make_unique<SqlCursor>(db_, goalLinkOfRecordSql(parts_[at_]),
                                                                  QVariantList{recordId_, goalId_})
                                    : std::make_unique<SqlCursor>(db_, goalLinkSql(parts_[at_]), QVariantList{goalId_});
        if (!cursor_->next()) {
            // next() returns false at the end and on an error alike, so the cursor is asked which
            // it was. The flag stays set once raised, and reading goes on with the next part.
            failed_ = failed_ || cursor_->failed();
            cursor_.reset();
            ++at_;
            continue;
        }
        readRow(*cursor_);
        ++n;
    }
    return at_ >= parts_.size();
}

void GoalLinkRead::readAll()
{
    // A single call normally suffices, since the limit is the largest int; the loop covers the
    // case of that limit being reached first.
    while (!step(std::numeric_limits<int>::max())) {
    }
}

// Has to run before at_ moves on, as the part decides how the columns are understood. Each case
// checks its callback first, so a row nobody wants is not decoded, though step() still counts it.
void GoalLinkRead::readRow(const SqlCursor& c)
{
    const Part part = parts_[at_];
    switch (part) {
    case Part::Tasks:
    case Part::Schedules: {
        if (!onLink) return;
        GoalLinkRow r;
        const bool task = part == Part::Tasks;
        r.link = {goalId_, c.integerOr(0, 0), int(c.integerOr(4, 0)), task ? GoalLinkTask : GoalLinkSchedule, {}};
        r.caption = c.textOr(1);
        // Tasks show the day alone (10 characters), schedule items the time to the minute as well
        // (16).
        r.date1 = goalShownMoment(c, 2, task ? 10 : 16);
        r.date2 = goalShownMoment(c, 3, task ? 10 : 16);
        onLink(r);
        return;
    }
    case Part::Contacts:
        if (onContact) onContact({goalId_, c.integerOr(0, 0), 0, 0, c.textOr(1)});
        return;
    case Part::Documents: {
        if (!onLink) return;
        GoalLinkRow r;
        // A docmode of 0, below 0 or null makes the row a reference; 1 and above makes it a diary
        // entry.
        const int kind = c.integerOr(4, 0) < 1 ? GoalLinkReference : GoalLinkDiary;
        r.link = {goalId_, c.integerOr(0, 0), 0, kind, {}};
        // Document titles are stored as encrypted hex and have to be decrypted for display; the
        // captions of the other parts are used as they are read.
        r.caption = DecryptHex(c.textOr(1), DesKey());
        r.date1 = goalShownMoment(c, 2, 16);
        r.date2 = goalShownMoment(c, 3, 16);
        onLink(r);
        return;
    }
    case Part::Memos: {
        if (!onLink) return;
        GoalLinkRow r;
        r.link = {goalId_, c.integerOr(0, 0), 0, GoalLinkMemo, {}};
        r.caption = c.textOr(1);
        r.date1 = goalShownMoment(c, 2, 16);
        r.date2 = goalShownMoment(c, 3, 16);
        onLink(r);
        return;
    }
    case Part::Money: {
        if (!onMoney) return;
        GoalMoneyRow m;
        m.id = c.integerOr(0, 0);
        m.income = c.realOr(1, 0);
        m.expense = c.realOr(2, 0);
        m.itemName = c.textOr(3);
        m.date = c.moment(4);
        // Same limit as for the other parts' dates, but here the row carries a QDateTime, so an
        // invalid one stands for no date.
        if (m.date.isValid() && m.date.date() <= QDate(1899, 12, 30)) m.date = QDateTime();
        m.remark = c.textOr(5);
        onMoney(m);
        return;
    }
    }
}
