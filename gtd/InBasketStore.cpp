/*
 * Reads and writes in-basket items in the table usernote, with their labels also kept as links
 * through LabelStore. Texts exist in two forms, plain and enciphered, told apart by isjm: reading
 * accepts both, while save writes only the plain one. save looks up the stored row first, then
 * inserts or updates, then rewrites the links if needed, announces the change and commits. load
 * and save read reminders through the same helper, so "no reminder" means the same in both.
 */
#include "gtd/InBasketStore.h"

#include "core/ChangeNotices.h"
#include "core/LabelStore.h"
#include "core/SharedServices.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

namespace {
// Reminder moments are kept to the minute the pickers show.
QDateTime toMinute(const QDateTime& t)
{
    // An invalid moment stays invalid, so save finds two missing reminders equal. A valid 08:30:45
    // becomes 08:30:00.
    if (!t.isValid()) return t;
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}
} // namespace

InBasketStore::InBasketStore(Database& db) : db_(db) {}

QString InBasketStore::itemText(const QString& nodetitle, const QString& isjm)
{
    // The mark "2" means plain text. Anything else is deciphered, and when that yields nothing the
    // stored text is returned as it stands.
    if (isjm.trimmed() == QLatin1String("2")) return nodetitle;
    const QString plain = DecryptHex(nodetitle, DesKey());
    return plain.isEmpty() ? nodetitle : plain;
}

QString InBasketStore::defaultSoundFile() { return AppDir() + QStringLiteral("res/sound/DefaultAlarm.wav"); }

QDateTime InBasketStore::reminderOf(const QVariant& stored)
{
    const QDateTime t = DbTime::fromDb(stored);
    // Older data wrote "no reminder" as the zero date.
    if (!t.isValid() || t <= QDateTime(QDate(1899, 12, 30), QTime(0, 0))) return QDateTime();
    return t;
}

bool InBasketStore::exists(qint64 key) const
{
    // New keys start at 1, so zero and negative keys are answered without a query. A failed query
    // also counts as not existing.
    if (key <= 0) return false;
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("select keyid from usernote where keyid=?"), {key}) && !q.eof();
}

QString InBasketStore::labelText(qint64 key, const QString& placenames) const
{
    // The linked labels win; the text in the row serves only when the links give a blank.
    const QString linked = LabelStore(db_, LabelStore::Family::InBasket).linkedText(key);
    return linked.trimmed().isEmpty() ? placenames : linked;
}

qint64 InBasketStore::maxKey() const
{
    const QVariant v = db_.scalar(QStringLiteral("select max(keyid) from usernote"));
    // An empty table gives 0, so the first item stored gets key 1.
    return v.isValid() ? v.toLongLong() : 0;
}

std::optional<InBasketItem> InBasketStore::load(qint64 key) const
{
    SqlQuery q(&db_);
    // A failed query and an absent row both end in nullopt, so the caller can't tell them apart.
    if (!RunSql(q,
                QStringLiteral("select keyid,nodetitle,isjm,placenames,txtime,soundfile,gqwtx,createdate,updatedate "
                               "from usernote where keyid=?"),
                {key}) ||
        q.eof())
        return std::nullopt;
    InBasketItem it;
    it.key = key;
    it.text = itemText(q.str(QStringLiteral("nodetitle")), q.str(QStringLiteral("isjm")));
    it.storedLabels = q.str(QStringLiteral("placenames"));
    it.reminder = reminderOf(q.value(QStringLiteral("txtime")));
    it.soundFile = q.str(QStringLiteral("soundfile"));
    it.fired = q.toBool(QStringLiteral("gqwtx"));
    it.created = q.dateTime(QStringLiteral("createdate"));
    it.updated = q.dateTime(QStringLiteral("updatedate"));
    q.close();
    it.labels = labelText(key, it.storedLabels);
    return it;
}

// Callers must look at ok, which is set only after the commit succeeded. A key of 0 or less means
// a new item; a positive key with no row is inserted only when insertWhenMissing is set, and
// otherwise reported as missing.
InBasketSaveResult InBasketStore::save(const InBasketItemSave& item)
{
    InBasketSaveResult res;
    if (!db_.isOpen()) return res;
    const QDateTime now = Clock::now();
    const QDateTime reminder = toMinute(item.reminder);
    Transaction t(db_);
    SqlQuery q(&db_);
    bool found = false;
    QString storedLabels;
    QString isjm;
    QDateTime storedReminder;
    if (item.key > 0) {
        if (!RunSql(q, QStringLiteral("select placenames,isjm,txtime from usernote where keyid=?"), {item.key}))
            return res;
        found = !q.eof();
        if (found) {
            storedLabels = q.str(QStringLiteral("placenames"));
            isjm = q.str(QStringLiteral("isjm")).trimmed();
            storedReminder = reminderOf(q.value(QStringLiteral("txtime")));
        }
        q.close();
    }

    bool rewriteLabels = false;
    if (!found) {
        if (!item.insertWhenMissing) {
            res.missing = true;
            return res;
        }
        // The new row always takes the next free key at the top, even if item.key named another:
        // with a highest key of 41 it becomes 42. Callers must go on with res.key.
        const qint64 key = maxKey() + 1;
        if (!RunSql(q,
                    QStringLiteral("insert into usernote (keyid,nodetitle,nodetype,createdate,updatedate,placenames,"
                                   "isjm,txtime,soundfile,gqwtx) values (?,?,?,?,?,?,?,?,?,0)"),
                    {key, item.text, QStringLiteral("2"), DbTime::toDb(now), DbTime::toDb(now), item.labels,
                     QStringLiteral("2"), DbTime::toDb(reminder), item.soundFile}))
            return res;
        res.key = key;
        res.inserted = true;
        rewriteLabels = true;
    } else {
        // sets and values grow in step, as the placeholders are bound by position; the key for the
        // where clause is therefore appended last.
        QStringList sets{QStringLiteral("nodetype=?"), QStringLiteral("isjm=?"), QStringLiteral("updatedate=?")};
        QVariantList values{QStringLiteral("2"), QStringLiteral("2"), DbTime::toDb(now)};
        // An older row keeps its text enciphered until it is written as plain text.
        if (item.textChanged || isjm != QLatin1String("2")) {
            // Every update sets the mark to "2", so a row still enciphered must get its plain text
            // in the same statement, or itemText would later show the cipher as text. item.text
            // must thus be filled even when textChanged is false.
            sets << QStringLiteral("nodetitle=?");
            values << item.text;
        }
        if (item.labelsChanged) {
            sets << QStringLiteral("placenames=?");
            values << item.labels;
            // Labels that differ only in outer blanks update the column but leave the links alone.
            rewriteLabels = storedLabels.trimmed() != item.labels.trimmed();
        }
        if (item.reminderChanged) {
            sets << QStringLiteral("soundfile=?") << QStringLiteral("txtime=?");
            values << item.soundFile << DbTime::toDb(reminder);
            // A new time arms the reminder again; the same time keeps a fired one fired.
            if (toMinute(storedReminder) != reminder) {
                // Both sides are cut to the minute: a stored 09:30:20 against a new 09:30 changes
                // nothing, while 09:31, or removing the reminder, resets the flag.
                sets << QStringLiteral("gqwtx=?");
                values << 0;
            }
        }
        values << item.key;
        if (!RunSql(q, QStringLiteral("update usernote set ") + sets.join(QLatin1Char(',')) +
                           QStringLiteral(" where keyid=?"),
                    values))
            return res;
        res.key = item.key;
    }
    // On failure a fresh result is returned, so that the key and the inserted flag set above don't
    // reach the caller.
    if (rewriteLabels && !LabelStore(db_, LabelStore::Family::InBasket).saveLinks(res.key, item.labels.trimmed()))
        return InBasketSaveResult{};
    ChangeNotices::announce(RecordKind::InBasket, res.key, res.inserted ? ChangeKind::Inserted : ChangeKind::Updated);
    if (!t.commit()) return InBasketSaveResult{};
    res.ok = true;
    return res;
}

bool InBasketStore::remove(qint64 key) { return SharedServices::deleteInBasketItem(key); }

// The order is written twice because the inner one only picks the newest rows and doesn't order
// the outer result. The key breaks ties between equal dates.
QVector<InBasketStore::ListEntry> InBasketStore::listEntries(int maxBytes, int limit) const
{
    QVector<ListEntry> out;
    // The newest keys are picked from the dates and keys alone; only their
    // rows' texts are read, and of a plain text only as much as a caption
    // can show (a character is at least one byte).
    SqlCursor c(db_,
                QStringLiteral("select keyid,nodetitle,isjm from usernote where keyid in (select keyid from usernote "
                               "order by createdate desc, keyid desc limit ?) order by createdate desc, keyid desc"),
                {limit});
    const int cKey = c.column(QLatin1StringView("keyid")), cTitle = c.column(QLatin1StringView("nodetitle")),
              cPlain = c.column(QLatin1StringView("isjm"));
    // One character more than can fit shows that a text was longer: with maxBytes 10, 11
    // characters take at least 11 bytes, so the caption is cut and gets its dots. Without the
    // extra one, a cut text could pass for a whole one.
    const qsizetype readChars = qMax(0, maxBytes) + 1;
    while (c.next()) {
        const QString mark = c.textOr(cPlain);
        // Only a plain text may be read in part; an enciphered one is read whole and deciphered
        // before it is cut.
        const QString text = mark.trimmed() == QLatin1String("2") ? c.textPrefix(cTitle, readChars)
                                                                   : itemText(c.textOr(cTitle), mark);
        QString caption = TruncateGbk(text, maxBytes);
        // The dots come on top of maxBytes, so a cut caption can be three bytes longer than the
        // limit.
        if (caption != text) caption += QStringLiteral("...");
        out.append({c.integerOr(cKey, 0), caption});
    }
    return out;
}
