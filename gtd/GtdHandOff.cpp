/*
 * Prepares what an in-basket item passes on to another editor, and records an item done at once as
 * a finished schedule item. The first part builds a subject, a list of attachments or an HTML page
 * and leaves the item's records alone. The two do-it-now methods share one sequence inside a
 * transaction: insert the series row, derive its occurrence row from it, copy the attachment rows,
 * then delete the in-basket item. A step that fails returns 0 before the commit is reached.
 */
#include "gtd/GtdHandOff.h"

#include "core/ChangeNotices.h"
#include "core/SharedServices.h"
#include "core/TextRoutines.h"
#include "gtd/InBasketStore.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "platform/TempDir.h"
#include "schedule/Schedule.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// The statement that gives an item's attachment rows to a schedule item.
const QString kCopyInboxAttachments = QStringLiteral(
    "insert into doc (dbtype,dbid,filename,filedatetime,filesize,fileblob) "
    "select ?,?,filename,filedatetime,filesize,fileblob from doc where dbtype=? and dbid=?");

bool inBasketItemHasAttachments(Database& db, qint64 key)
{
    return db.scalar(QStringLiteral("select count(*) from doc where dbtype=? and dbid=?"), {int(OwnerInBasket), key})
               .toInt() > 0;
}

// Copies the rows inside the database, giving them the schedule item as owner. It has to run
// before the in-basket item is deleted, since it reads that item's rows. An item without
// attachments inserts nothing and still counts as success.
bool copyAttachmentsToSchedule(Database& db, qint64 key, qint64 seriesId)
{
    SqlQuery q(&db);
    return RunSql(q, kCopyInboxAttachments, {int(OwnerSchedule), seriesId, int(OwnerInBasket), key});
}

// The occurrence row of a one-time series, its columns taken from the series.
qint64 insertOccurrenceOf(Database& db, qint64 seriesId, const QDateTime& now)
{
    // The three times fill the start, the end and the update time; the other values come from the
    // series row, so that row must be complete before this runs. Its progress goes to rwjindw,
    // placenames to qvtext1 and existfile to fjnum.
    SqlQuery q(&db);
    if (!RunSql(q,
                QStringLiteral("insert into rctable (groupid,rctitle,soundfile,isalarm,alarmdate,styletype,activelevel,"
                               "tasklevel,rwjindw,startdate,enddate,gqwtx,isgroup,isqtsj,updatetime,qvtext1,fjnum) "
                               "select id,rctitle,soundfile,isalarm,alarmdate,styletype,activelevel,tasklevel,"
                               "progress,?,?,0,0,0,?,placenames,existfile from rcmytask where id=?"),
                {DbTime::toDb(now), DbTime::toDb(now), DbTime::toDb(now), seriesId}) ||
        db.changes() != 1)
        return 0;
    return db.lastInsertId();
}

void announceScheduleItem(qint64 seriesId, qint64 occurrenceId)
{
    ChangeNotices::announce(RecordKind::ScheduleItem, seriesId, ChangeKind::Inserted);
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, occurrenceId, ChangeKind::Inserted);
}

// Works in one pass over the source characters, so the "&" of an entity it has just written is not
// escaped again: "a<b" becomes "a&lt;b".
QString escapeHtmlText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString GtdHandOff::subject(const QString& text, int subjectLength)
{
    // A Chinese character takes two bytes in code page 936, so a length of 10 allows 20 bytes: ten
    // Chinese characters or twenty ASCII ones.
    return TruncateGbk(text, 2 * subjectLength);
}

QList<Attachment> GtdHandOff::attachments(qint64 ownerKey, int ownerKind)
{
    QList<Attachment> out;
    for (Attachment d : AttachmentStore::load(int(ownerKey), ownerKind)) {
        // Built afresh rather than copied from d, so only the fields set here pass to the
        // receiver.
        Attachment n;
        n.attachKind = d.attachKind;
        n.addedTime = d.addedTime;
        n.caption = d.caption;
        if (d.attachKind == AttachStored) {
            // Each stored file gets a private folder of its own, so two files
            // of one name keep their own bytes.
            n.filePath = AttachmentStore::extract(d);
            // A stored file that cannot be written out is left out of the list; the others still
            // go over.
            if (n.filePath.isEmpty()) continue;
        } else if (d.attachKind == AttachCopy) {
            n.filePath = AttachmentStore::fileOf(d);
            const int slash = int(d.filePath.lastIndexOf(QLatin1Char('/')));
            // Keeps the folder part with its slash: "docs/a.txt" gives "docs/". A path with no
            // slash, or with its only slash at the start, gives an empty folder.
            n.targetFolder = slash > 0 ? d.filePath.left(slash + 1) : QString();
        } else {
            n.filePath = AttachmentStore::fileOf(d);
        }
        out << n;
    }
    return out;
}

QString GtdHandOff::referencePage(const QString& text, bool withLanguage)
{
    // Escaping comes first, otherwise the "<" of the inserted "<br>" tags would be escaped too.
    QString body = escapeHtmlText(text);
    // The pair is replaced before the single characters, so "a\r\nb" gets one "<br>" and not two.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    body.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    QString page = QStringLiteral("<HTML><HEAD><TITLE>墨舟</TITLE>\r\n"
                                  "<META http-equiv=Content-Type content=\"text/html; charset=GB2312\">\r\n");
    if (withLanguage) page += QStringLiteral("<META http-equiv=Content-Language content=zh-cn>\r\n");
    page += QStringLiteral("</HEAD>\r\n"
                           "<BODY style=\"FONT-SIZE: 10pt; FONT-FAMILY: 宋体\" leftMargin=5 topMargin=5 bgColor=#ffffff>\r\n"
                           "<P class=MsoNormal style=\"MARGIN: 0cm 0cm 0pt\" align=left>");
    page += body;
    page += QStringLiteral("</P></BODY></HTML>\r\n");
    return page;
}

QString GtdHandOff::writeReferencePage(const QString& text, bool withLanguage)
{
    // The name is fixed, so each call replaces the page of the call before; a caller must be done
    // with the file by then.
    const QString path = TempDir() + QStringLiteral("tep.htm");
    // QSaveFile puts the new page in place only on commit, so a failed write leaves an earlier
    // page as it was. An error during write also makes commit return false.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(Gbk::encode(referencePage(text, withLanguage)));
    if (!f.commit() || !QFileInfo::exists(path)) return QString();
    return path;
}

// Start and end are both the current time and progress is 100, which makes the item finished from
// the outset.
qint64 GtdHandOff::doItNow(Database& db, qint64 key, const QString& text)
{
    if (!db.isOpen() || key <= 0) return 0;
    const QDateTime now = Clock::now();
    const QString title = text.trimmed();
    Transaction t(db);
    SqlQuery q(&db);
    if (!RunSql(q,
                QStringLiteral("insert into rcmytask (rctitle,startdate,startdtime,enddate,enddtime,progress,updatetime,"
                               "existfile) values (?,?,?,?,?,100,?,?)"),
                {title, DbTime::toDb(now.date()), DbTime::toDb(now), DbTime::toDb(now.date()), DbTime::toDb(now),
                 DbTime::toDb(now), inBasketItemHasAttachments(db, key)}))
        return 0;
    // Read straight after the insert, because the occurrence insert that follows replaces the last
    // id.
    const qint64 id = db.lastInsertId();
    const qint64 occurrence = insertOccurrenceOf(db, id, now);
    if (occurrence <= 0) return 0;
    if (!copyAttachmentsToSchedule(db, key, id)) return 0;
    if (!SharedServices::deleteInBasketItem(key)) return 0;
    announceScheduleItem(id, occurrence);
    return t.commit() ? id : 0;
}

// Title, reminder time and sound are read from the stored row, so a collector must have saved its
// edits before calling; only labels and reminderOn come from the caller.
qint64 GtdHandOff::doItNowFromCollector(Database& db, qint64 key, const QString& labels, bool reminderOn)
{
    if (!db.isOpen() || key <= 0) return 0;
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select nodetitle,isjm,txtime,soundfile from usernote where keyid=?"), {key}) ||
        q.eof())
        return 0;
    const QString title = InBasketStore::itemText(q.str(QStringLiteral("nodetitle")), q.str(QStringLiteral("isjm")));
    const QDateTime reminder = InBasketStore::reminderOf(q.value(QStringLiteral("txtime")));
    const QString sound = q.str(QStringLiteral("soundfile"));
    // Closed because the same query object runs the insert below.
    q.close();

    const QDateTime now = Clock::now();
    Transaction t(db);
    if (!RunSql(q,
                QStringLiteral("insert into rcmytask (rctitle,startdate,startdtime,enddate,enddtime,alarmdate,isalarm,"
                               "progress,soundfile,placenames,updatetime,existfile) values (?,?,?,?,?,?,?,100,?,?,?,?)"),
                {title, DbTime::toDb(now.date()), DbTime::toDb(now), DbTime::toDb(now.date()), DbTime::toDb(now),
                 DbTime::toDb(reminder), reminderOn, sound, labels, DbTime::toDb(now), inBasketItemHasAttachments(db, key)}))
        return 0;
    // Taken before the labels are saved, as that may insert rows of its own and change the last
    // id.
    const qint64 id = db.lastInsertId();
    // "全部" stands for every label in the filters: never a schedule label.
    if (!SaveScheduleLabels(labels, id)) return 0;
    const qint64 occurrence = insertOccurrenceOf(db, id, now);
    if (occurrence <= 0) return 0;
    if (!copyAttachmentsToSchedule(db, key, id)) return 0;
    if (!SharedServices::deleteInBasketItem(key)) return 0;
    announceScheduleItem(id, occurrence);
    return t.commit() ? id : 0;
}
