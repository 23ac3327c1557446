/*
 * Reads goals from the target table into plain structs and works out how the board shows them.
 * loadGoals gives the light list rows, and an id from there goes to loadGoal for the picture and
 * end date. Completion changes go through GoalStore on the same database. The layout, countdown
 * and extension rules are static and need no database.
 */
#include "gtd/DreamBoard.h"

#include "gtd/GoalStore.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"

#include <algorithm>

namespace {
// An end date of older data may hold the zero date: no end date.
QDateTime dreamGoalEnd(const SqlQuery& q)
{
    const QDateTime m = q.dateTime(QStringLiteral("enddate"));
    // Returning an invalid date lets countdownText treat the zero date like a missing one.
    if (!m.isValid() || m.date() <= QDate(1899, 12, 30)) return QDateTime();
    return m;
}
} // namespace

DreamBoard::DreamBoard(Database& db) : db_(db) {}

QVector<TodayRow> DreamBoard::loadGoals() const
{
    QVector<TodayRow> rows;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id,tagname,tagjd from target where imgchk<>0 order by id"))) return rows;
    for (; !q.eof(); q.next()) {
        TodayRow r;
        r.id = q.toInt(QStringLiteral("id"));
        r.title = q.str(QStringLiteral("tagname"));
        r.progress = q.toInt(QStringLiteral("tagjd"));
        rows.append(r);
    }
    return rows;
}

std::optional<DreamGoal> DreamBoard::loadGoal(qint64 id) const
{
    SqlQuery q(&db_);
    // A failed query and a missing row both give nullopt, so callers cannot tell them apart.
    if (!RunSql(q, QStringLiteral("select id,tagname,tagimg,imgtype,enddate from target where id=?"), {id}) || q.eof())
        return std::nullopt;
    DreamGoal g;
    g.id = q.toInt64(QStringLiteral("id"));
    g.tagname = q.str(QStringLiteral("tagname"));
    g.tagimg = q.blob(QStringLiteral("tagimg"));
    g.imgtype = q.str(QStringLiteral("imgtype")).trimmed();
    g.enddate = dreamGoalEnd(q);
    return g;
}

bool DreamBoard::setDone(qint64 id, bool done)
{
    // The goal tree's own completion: the same values and notices.
    GoalStore store(db_);
    return done ? store.complete(id) : store.reopen(id);
}

QRect DreamBoard::fitRect(const QSize& picture, const QSize& box)
{
    const qint64 pw = picture.width(), ph = picture.height();
    const qint64 bw = box.width(), bh = box.height();
    if (pw <= 0 || ph <= 0) return QRect(0, 0, 0, 0);
    // The width the picture takes when its height fills the box.
    const qint64 g = pw * bh / ph;
    // A 400x300 picture in a 200x200 box has g = 266, wider than the box, so the width rules: h =
    // 150, top = 25. The products are 64-bit so that large sizes do not overflow.
    if (bw < g) {
        const qint64 h = ph * bw / pw;
        const qint64 top = (bh - h) / 2;
        return QRect(0, int(top), int(bw), int(h));
    }
    const qint64 left = (bw - g) / 2;
    return QRect(int(left), 0, int(g), int(bh));
}

QString DreamBoard::countdownText(const QDateTime& enddate, const QDate& today)
{
    if (!enddate.isValid()) return QStringLiteral("未设置截止日期");
    const QDate end = enddate.date();
    const QString day = enddate.toString(QStringLiteral("yyyy年MM月dd日"));
    // Only dates are compared, so a goal due today is not overdue and shows 0 days left.
    if (end < today) return day + QStringLiteral("到期，已过期") + QString::number(end.daysTo(today)) + QStringLiteral("天");
    return day + QStringLiteral("到期，距今还有") + QString::number(today.daysTo(end)) + QStringLiteral("天");
}

int DreamBoard::pictureSectionHeight(int width)
{
    // Width 1024 gives 768 + 46 = 814; a negative width counts as 0 and gives 46.
    return int(qint64(std::max(width, 0)) * 768 / 1024) + 46;
}

bool DreamBoard::isPlainExtension(const QString& imgtype)
{
    if (imgtype.isEmpty() || imgtype.size() > 8) return false;
    // isLetterOrNumber also accepts non-ASCII letters, hence the extra range test. "jpg" passes;
    // ".jpg" fails on its dot.
    for (QChar c : imgtype)
        if (!(c.unicode() < 128 && c.isLetterOrNumber())) return false;
    return true;
}
