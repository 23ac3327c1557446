/*
 * Keeps the safe's entries, label links and question in the account database, with each text
 * either sealed by the answer's key or in the program's text cipher. safePlain tells the form from
 * the stored value, while safeStored chooses it by whether there is a key, so both forms can be
 * read side by side. List rows carry their stored texts and a share of the key and decipher on
 * demand; load deciphers a whole entry at once. A change of answer runs through setQuestion, which
 * rewrites question, entries and drafts in one transaction, and copyChange describes the same step
 * for the account's copies.
 */
#include "records/SafeStore.h"

#include "core/Backup.h"
#include "core/ChangeNotices.h"
#include "core/EditorKinds.h"
#include "core/LabelStore.h"
#include "core/PasswordDigest.h"
#include "core/PendingFollow.h"
#include "core/SealKey.h"
#include "core/TextCipher.h"
#include "core/UnsavedDrafts.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/Clock.h"

#include <QRegularExpression>
#include <QSet>
#include <limits>

namespace {

// The text columns of an entry; each is sealed with its name as context.
constexpr const char* kSafeTextColumns[] = {"boxtype", "boxtitle", "boxname", "boxpsd1",
                                            "boxpsd2", "boxurl",   "boxremark", "psdwordtow"};
// Sizes the arrays of save and resealRows, which pair index i with this order. Their SQL names the
// columns in the same order, so a column added or moved here must change in those statements too.
constexpr int kSafeTextColumnCount = int(std::size(kSafeTextColumns));
// The columns of the list fields, in SafeListRow::Field order.
constexpr const char* kSafeFieldColumns[SafeListRow::FieldCount] = {"boxtitle", "boxname", "boxurl", "boxremark"};

// The plain text of a stored value: a sealed one opened with key, any
// other in the text cipher. ok (when given) is false for a sealed value
// that does not open; its text is then empty.
QString safePlain(const QString& stored, const SealKey* key, const char* column, bool* ok = nullptr)
{
    if (SealKey::isSealedText(stored)) {
        QString plain;
        // A sealed value without a key counts as not opened. The column name must be the one
        // safeStored was given when the value was sealed.
        const bool opened = key && key->openText(stored, QByteArrayView(column), plain);
        if (ok) *ok = opened;
        return opened ? plain : QString();
    }
    // A value in the text cipher reports ok with or without a key, which lets resealRows take rows
    // of either form.
    if (ok) *ok = true;
    return DecryptHex(stored);
}

// The stored form of a plain text: sealed with key, or in the text cipher
// without one (which throws CipherError for a text it cannot hold).
QString safeStored(const QString& plain, const SealKey* key, const char* column)
{
    return key ? key->sealText(plain, QByteArrayView(column)) : EncryptHex(plain);
}

// What the lists read: the confirmation (boxpsd2) is never listed.
const QString kSafeListColumns = QStringLiteral("psdbox.id,boxtitle,boxname,boxpsd1,boxurl,boxremark,updatetime,psdwordtow");

// Latin letters in lower case, every other character as it is.
QString safeAsciiLower(const QString& s)
{
    QString out = s;
    // The distance from A (65) to a (97) is 32. Full Unicode lowering is avoided on purpose of the
    // rule above: "ABCÉ" becomes "abcÉ".
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return out;
}

// keyword must be in lower case already, as search makes it, or its capitals would match nothing.
// The fields are deciphered one after another and the first hit ends the work; the passwords are
// not searched.
bool safeMatches(const SafeListRow& r, const QString& keyword)
{
    for (int f = 0; f < SafeListRow::FieldCount; ++f)
        if (safeAsciiLower(r.text(SafeListRow::Field(f))).contains(keyword)) return true;
    return false;
}

} // namespace

const QString& SafeListRow::text(Field f) const
{
    // Each field has one bit in deciphered_: field 2 uses the value 4. The text is kept after the
    // first call, also when it did not open and is empty, so hex and key must be set before text
    // is first asked for.
    const unsigned char bit = (unsigned char)(1u << f);
    if (!(deciphered_ & bit)) {
        plain_[f] = safePlain(hex[f], key.get(), kSafeFieldColumns[f]);
        deciphered_ |= bit;
    }
    return plain_[f];
}

// Unlike text, this keeps nothing in the row: each call deciphers anew, and gives an empty text
// when the stored value is sealed and does not open.
QString SafeListRow::password() const { return safePlain(passwordHex, key.get(), "boxpsd1"); }

QString SafeListRow::secondPassword() const { return safePlain(secondHex, key.get(), "psdwordtow"); }

// The state of one read between calls of step: the open cursor, the positions of its columns, the
// rows gathered so far and whether the end was reached. It holds its own share of the key, and
// each row takes one from it, so rows can still be deciphered when the store object is gone.
struct SafeStore::EntriesRead::State {
    State(Database& db, const QString& sql, const QVariantList& params, std::shared_ptr<const SealKey> key,
          const QString& keyword)
        : c(db, sql, params), key(std::move(key)), keyword(keyword)
    {
        // Positions are looked up by name once, before the first row, so the order of the select
        // list does not matter but each of these names must be in it.
        cId = c.column(QLatin1StringView("id"));
        cField[SafeListRow::Title] = c.column(QLatin1StringView("boxtitle"));
        cField[SafeListRow::User] = c.column(QLatin1StringView("boxname"));
        cField[SafeListRow::Url] = c.column(QLatin1StringView("boxurl"));
        cField[SafeListRow::Remark] = c.column(QLatin1StringView("boxremark"));
        cPsd1 = c.column(QLatin1StringView("boxpsd1"));
        cTime = c.column(QLatin1StringView("updatetime"));
        cSecond = c.column(QLatin1StringView("psdwordtow"));
        // A query that failed is finished from the start and yields an empty list.
        done = c.failed();
    }
    SqlCursor c;
    const std::shared_ptr<const SealKey> key;
    const QString keyword;
    int cId = -1, cField[SafeListRow::FieldCount] = {}, cPsd1 = -1, cTime = -1, cSecond = -1;
    QList<SafeListRow> out;
    bool done = false;
};

SafeStore::EntriesRead::EntriesRead(const SafeStore& store, const QString& sql, const QVariantList& params,
                                    const QString& keyword)
    : s_(std::make_unique<State>(store.db_, sql, params, store.key_, keyword))
{
}

// Selects the same rows as entriesOf, but leaves the reading to the caller, who can take it in
// portions with step.
SafeStore::EntriesRead::EntriesRead(const SafeStore& store, const QString& label)
    : EntriesRead(store, QStringLiteral("select ") + kSafeListColumns +
                             QStringLiteral(" from psdbox join psdboxplace on psdbox.id=psdboxplace.psdboxid where placename=?"),
                  {label}, QString())
{
}

SafeStore::EntriesRead::~EntriesRead() = default;

// Reads at most rows further rows and returns true once the end was met. With 100 rows, step(50)
// returns false twice, and the third call finds the end and returns true. Rows the keyword rejects
// count towards the limit too, so a search with few hits still returns in time.
bool SafeStore::EntriesRead::step(int rows)
{
    State& s = *s_;
    for (int n = 0; !s.done && n < rows; ++n) {
        if (!s.c.next()) {
            s.done = true;
            break;
        }
        SafeListRow r;
        // The key goes in before the keyword test, because safeMatches deciphers through the row.
        // The password columns are read only after it, so rejected rows do not cost them.
        r.key = s.key;
        r.id = s.c.integerOr(s.cId, 0);
        for (int f = 0; f < SafeListRow::FieldCount; ++f) r.hex[f] = s.c.textOr(s.cField[f]);
        if (!s.keyword.isEmpty() && !safeMatches(r, s.keyword)) continue;
        r.passwordHex = s.c.textOr(s.cPsd1);
        r.secondHex = s.c.textOr(s.cSecond);
        r.updated = s.c.localMoment(s.cTime);
        s.out.append(std::move(r));
    }
    return s.done;
}

// Reads whatever step has left and hands the list over. The rows are moved out, so it is meant to
// be called once, at the end.
QList<SafeListRow> SafeStore::EntriesRead::take()
{
    step(std::numeric_limits<int>::max());
    return std::move(s_->out);
}

QList<SafeListRow> SafeStore::read(const QString& sql, const QVariantList& params, const QString& keyword) const
{
    return EntriesRead(*this, sql, params, keyword).take();
}

QList<SafeLabelCount> SafeStore::labels() const
{
    QList<SafeLabelCount> out;
    // Every label's links counted in one pass over the links as stored
    // ("+": not in the order of their entries' index, which would read
    // each link apart), not one pass per label.
    SqlCursor c(db_, QStringLiteral("select p.plname,coalesce(n.num,0) from psdboxpls p left join "
                                    "(select placename as name,count(*) as num from psdboxplace where +psdboxid>0 "
                                    "group by placename) n on n.name=p.plname order by p.indexnum,p.rowid"));
    while (c.next()) out.append({c.textOr(0), int(c.integerOr(1, 0))});
    return out;
}

// Counts the entries themselves, with or without labels; setQuestion in the dialog uses it as the
// length of the progress.
int SafeStore::totalCount() const
{
    SqlCursor c(db_, QStringLiteral("select count(id) from psdbox"));
    return c.next() ? int(c.integerOr(0, 0)) : 0;
}

QList<SafeListRow> SafeStore::entriesOf(const QString& label) const
{
    return read(QStringLiteral("select ") + kSafeListColumns +
                    QStringLiteral(" from psdbox join psdboxplace on psdbox.id=psdboxplace.psdboxid where placename=?"),
                {label}, QString());
}

QList<SafeListRow> SafeStore::allEntries() const
{
    return read(QStringLiteral("select ") + kSafeListColumns + QStringLiteral(" from psdbox"), {}, QString());
}

QList<SafeListRow> SafeStore::search(const QString& keyword) const
{
    // The texts are stored enciphered, so SQL cannot compare them: each row is read and tested in
    // safeMatches. A keyword of blanks gives an empty list, not the whole safe.
    const QString k = safeAsciiLower(keyword.trimmed());
    if (k.isEmpty()) return {};
    return read(QStringLiteral("select ") + kSafeListColumns + QStringLiteral(" from psdbox"), {}, k);
}

bool SafeStore::load(qint64 id, SafeEntry& entry, QString& labels) const
{
    {
        SqlCursor c(db_,
                    QStringLiteral("select boxtitle,boxname,boxpsd1,boxpsd2,boxurl,boxremark,updatetime,psdwordtow "
                                   "from psdbox where id=?"),
                    {id});
        // An unknown id leaves both entry and labels as the caller had them.
        if (!c.next()) return false;
        entry = SafeEntry();
        entry.id = id;
        const SealKey* key = key_.get();
        entry.title = safePlain(c.textOr(0), key, "boxtitle");
        entry.user = safePlain(c.textOr(1), key, "boxname");
        entry.password = safePlain(c.textOr(2), key, "boxpsd1");
        entry.confirm = safePlain(c.textOr(3), key, "boxpsd2");
        entry.url = safePlain(c.textOr(4), key, "boxurl");
        entry.remark = safePlain(c.textOr(5), key, "boxremark");
        entry.updated = c.moment(6);
        entry.password2 = safePlain(c.textOr(7), key, "psdwordtow");
    }
    labels.clear();
    SqlCursor c(db_, QStringLiteral("select placename from psdboxplace where psdboxid=?"), {id});
    while (c.next()) labels += c.textOr(0).trimmed() + QLatin1Char(' ');
    return true;
}

QStringList SafeStore::userNames() const
{
    // Sealed names differ as stored even where they are equal: one item per
    // distinct name, in the order met.
    QStringList out;
    QSet<QString> seen;
    SqlCursor c(db_, QStringLiteral("select boxname from psdbox group by boxname"));
    while (c.next()) {
        const QString name = safePlain(c.textOr(0), key_.get(), "boxname");
        if (!seen.contains(name)) {
            seen.insert(name);
            out << name;
        }
    }
    return out;
}

// An unknown id and an entry without an address both give an empty text.
QString SafeStore::addressOf(qint64 id) const
{
    SqlCursor c(db_, QStringLiteral("select boxurl from psdbox where id=?"), {id});
    return c.next() ? safePlain(c.textOr(0), key_.get(), "boxurl").trimmed() : QString();
}

SafeStore::SaveResult SafeStore::save(SafeEntry& entry, const QString& labelsText, QString& firstLabel)
{
    const QString second = entry.password2.trimmed();
    // The limit is in GBK bytes, where a Latin letter takes one and a Chinese character two, so
    // the count of characters is not enough.
    if (Gbk::byteLength(second) > kSecondPasswordBytes) return SaveResult::TooLong;
    QVariantList values;
    // All texts are put in their stored form before the transaction begins, so one the text cipher
    // cannot hold ends the save with the database untouched. The list of pointers follows
    // kSafeTextColumns, with the labels text standing for boxtype.
    try {
        const QString* fields[kSafeTextColumnCount] = {&labelsText, &entry.title,  &entry.user,   &entry.password,
                                                       &entry.confirm, &entry.url, &entry.remark, &second};
        for (int i = 0; i < kSafeTextColumnCount; ++i)
            values << safeStored(fields[i]->trimmed(), key_.get(), kSafeTextColumns[i]);
    } catch (const CipherError&) {
        return SaveResult::Failed;
    }
    // Taken once, so that the stored time and entry.updated are the same moment.
    const QDateTime now = Clock::now();
    values << DbTime::toDb(now);
    Transaction t(db_);
    if (!t.isActive()) return SaveResult::Failed;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id from psdbox where id=?"), {entry.id})) return SaveResult::Failed;
    // The row in the database decides between update and insert, not the value of the id: an id
    // that no longer exists leads to a new entry under a new id.
    const bool found = !q.isEmpty();
    if (found) {
        if (!RunSql(q,
                    QStringLiteral("update psdbox set boxtype=?,boxtitle=?,boxname=?,boxpsd1=?,boxpsd2=?,boxurl=?,"
                                   "boxremark=?,psdwordtow=?,updatetime=? where id=?"),
                    values + QVariantList{entry.id}))
            return SaveResult::Failed;
    } else {
        if (!RunSql(q,
                    QStringLiteral("insert into psdbox (boxtype,boxtitle,boxname,boxpsd1,boxpsd2,boxurl,boxremark,"
                                   "psdwordtow,updatetime) values (?,?,?,?,?,?,?,?,?)"),
                    values))
            return SaveResult::Failed;
    }
    // Read before the labels are saved, since the links are inserts of their own and would change
    // the last id.
    const qint64 id = found ? entry.id : db_.lastInsertId();
    const QStringList names = LabelStore::splitLabels(labelsText.trimmed());
    // An empty labels text leaves the links as they are.
    if (!names.isEmpty()) {
        // SaveEntryLabels: the links of the entry, new names at the top.
        LabelStore labels(db_, LabelStore::Family::Safe);
        if (!labels.saveLinks(id, labelsText.trimmed())) return SaveResult::Failed;
    }
    if (!t.commit()) return SaveResult::Failed;
    // entry and firstLabel change only after the commit, so a failed save leaves the caller's data
    // as it was. The notice comes last for the same reason: whoever hears it can already read the
    // stored row. firstLabel is empty when there are no labels.
    entry.id = id;
    entry.updated = now;
    firstLabel = names.value(0);
    ChangeNotices::announce(RecordKind::PasswordEntry, id, found ? ChangeKind::Updated : ChangeKind::Inserted);
    return SaveResult::Saved;
}

bool SafeStore::remove(qint64 id)
{
    // The entry and its links go in one transaction, so no link is left pointing at a removed
    // entry. An id without a row also returns true.
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("delete from psdbox where id=?"), {id})) return false;
    if (!RunSql(q, QStringLiteral("delete from psdboxplace where psdboxid=?"), {id})) return false;
    if (!t.commit()) return false;
    ChangeNotices::announce(RecordKind::PasswordEntry, id, ChangeKind::Deleted);
    return true;
}

void SafeStore::readQuestion(QString& question, QString& storedAnswer) const
{
    question.clear();
    storedAnswer.clear();
    SqlCursor c(db_, QStringLiteral("select boxtext1,boxtext2 from usermsg limit 1"));
    if (!c.next()) return;
    // The question comes back as plain text, the answer in its stored form, which is what
    // verifyAnswer expects. Without a row both stay empty.
    question = DecryptHex(c.textOr(0));
    storedAnswer = c.textOr(1);
}

bool SafeStore::questionInForce(const QString& question, const QString& storedAnswer)
{
    // Both halves are needed: a question without an answer, or an answer without a question,
    // guards nothing.
    return !question.isEmpty() && !storedAnswer.trimmed().isEmpty();
}

bool SafeStore::setQuestion(bool on, const QString& question, const QString& answer, const SealKey* from,
                            std::shared_ptr<SealKey>* newKey, const std::function<bool(int, int)>& step)
{
    QString q1, q2;
    std::shared_ptr<SealKey> key;
    // When the question goes, q1 and q2 stay empty and key stays null, and the null key is what
    // turns the entries back to the text cipher below.
    if (on) {
        try {
            q1 = EncryptHex(question.trimmed());
        } catch (const CipherError&) {
            return false;
        }
        // The key is made from the very digest that is stored, because later askQuestion derives
        // it again from the typed answer and that digest. The question is trimmed, the answer is
        // passed on as typed.
        q2 = MakePasswordDigest(answer);
        key = answerKey(answer, q2);
        if (!key) return false;
    }
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id from usermsg limit 1"))) return false;
    const bool ok = q.isEmpty() ? RunSql(q, QStringLiteral("insert into usermsg (boxtext1,boxtext2) values (?,?)"), {q1, q2})
                                : RunSql(q, QStringLiteral("update usermsg set boxtext1=?,boxtext2=? where id=?"),
                                         {q1, q2, q.value(0)});
    // The entries change with the answer that seals them, or not at all;
    // with a new answer, the copies of the account are to follow it.
    if (!ok || !resealRows(from, key.get(), step) || (on && !PendingFollow::mark(db_, PendingFollow::kSafe)) ||
        !t.commit())
        return false;
    if (newKey) *newKey = std::move(key);
    return true;
}

bool SafeStore::verifyAnswer(const QString& typed, const QString& storedAnswer, QString* digest)
{
    // Cleared first, so that a wrong answer never leaves an earlier digest with the caller.
    if (digest) digest->clear();
    if (IsPasswordDigest(storedAnswer)) {
        if (!VerifyPassword(typed, storedAnswer)) return false;
        if (digest) *digest = storedAnswer;
        return true;
    }
    // An older account keeps the answer enciphered: it matches once, exactly,
    // and is then kept as a digest. Only a digest that was stored gives a
    // key: entries are never sealed under a salt the account does not keep.
    if (storedAnswer.trimmed().isEmpty() || DecryptHex(storedAnswer) != typed) return false;
    const QString made = MakePasswordDigest(typed);
    SqlQuery q(&db_);
    // The condition on boxtext2 replaces the old form only where it is still the value just
    // checked.
    if (RunSql(q, QStringLiteral("update usermsg set boxtext2=? where boxtext2=?"), {made, storedAnswer}) && digest)
        *digest = made;
    return true;
}

// Both askQuestion and setQuestion derive the key here; the same answer with another digest is no
// match for the sealed entries.
std::shared_ptr<SealKey> SafeStore::answerKey(const QString& answer, const QString& digest)
{
    return SealKey::forDigest(answer, digest, "safe");
}

bool SafeStore::hasUnsealed() const
{
    // An entry is always written whole, in one form: its first text
    // (boxtype, the labels text every save writes) tells, and it lies at the
    // head of the row, so the check reads no more of a long row. A row
    // without it is judged by its other texts.
    QString others;
    for (const char* column : kSafeTextColumns) {
        if (QByteArrayView(column) == "boxtype") continue;
        if (!others.isEmpty()) others += QStringLiteral(" or ");
        // For boxurl this gives (boxurl<>'' and substr(boxurl,1,3)<>'S1:'). An empty or null
        // column makes its part not true, so a row without any text does not count as unsealed.
        others += QStringLiteral("(%1<>'' and substr(%1,1,3)<>'S1:')").arg(QLatin1String(column));
    }
    // The limit ends the search at the first unsealed entry. A boxtype beginning with S1: settles
    // its row as sealed, and the other columns are then not looked at.
    SqlCursor c(db_, QStringLiteral("select 1 from psdbox where case when ifnull(boxtype,'')<>'' then "
                                    "substr(boxtype,1,3)<>'S1:' else (") +
                         others + QStringLiteral(") end limit 1"));
    return c.next();
}

// Wraps resealRows in a transaction of its own; setQuestion already has one open and calls
// resealRows directly.
bool SafeStore::reseal(const SealKey* from, const SealKey* to, const std::function<bool(int, int)>& step)
{
    Transaction t(db_);
    if (!t.isActive()) return false;
    return resealRows(from, to, step) && t.commit();
}

// Opens each text with from, or failing that with alsoFrom, and writes it back in the form to asks
// for, a null to meaning the text cipher. It starts no transaction: a false return can leave some
// rows rewritten, and reseal and setQuestion answer it by not committing.
bool SafeStore::resealRows(const SealKey* from, const SealKey* to, const std::function<bool(int, int)>& step,
                           const SealKey* alsoFrom)
{
    struct Stored {
        qint64 id = 0;
        QString values[kSafeTextColumnCount];
    };
    // All rows are read before the first update, so the cursor does not walk a table that is being
    // changed.
    QList<Stored> rows;
    {
        SqlCursor c(db_, QStringLiteral("select id,boxtype,boxtitle,boxname,boxpsd1,boxpsd2,boxurl,boxremark,psdwordtow "
                                        "from psdbox"));
        while (c.next()) {
            Stored r;
            r.id = c.integerOr(0, 0);
            for (int i = 0; i < kSafeTextColumnCount; ++i) r.values[i] = c.textOr(i + 1);
            rows.append(std::move(r));
        }
        // A read that broke off must stop here: the rows it missed would stay under the old key
        // while the answer changes.
        if (c.failed()) return false;
    }
    SqlQuery q(&db_);
    const int total = int(rows.size());
    for (int n = 0; n < total; ++n) {
        QVariantList values;
        for (int i = 0; i < kSafeTextColumnCount; ++i) {
            bool opened = false;
            QString plain = safePlain(rows[n].values[i], from, kSafeTextColumns[i], &opened);
            if (!opened && alsoFrom) plain = safePlain(rows[n].values[i], alsoFrom, kSafeTextColumns[i], &opened);
            // safePlain gives an empty text for a value that does not open. Going on would store
            // that emptiness over the entry, so one unreadable value ends the whole run.
            if (!opened) return false;
            try {
                values << safeStored(plain, to, kSafeTextColumns[i]);
            } catch (const CipherError&) {
                return false;
            }
        }
        // The id comes ninth, after the eight texts, for the where clause. updatetime is not in
        // the statement, so resealing does not make an entry look edited.
        values << rows[n].id;
        if (!RunSql(q,
                    QStringLiteral("update psdbox set boxtype=?,boxtitle=?,boxname=?,boxpsd1=?,boxpsd2=?,boxurl=?,"
                                   "boxremark=?,psdwordtow=? where id=?"),
                    values))
            return false;
        // Called after each row, from 1 of total up to total of total; false stops the run. An
        // empty safe never calls it.
        if (step && !step(n + 1, total)) return false;
    }
    // The safe's drafts go with its entries: sealed with the new answer, or
    // without their passwords when the question goes.
    return UnsavedDrafts::reseal(db_, UnsavedDraft::SafeAnswer, from, to, EditorKinds::safeEntry());
}

// Describes how a copy is brought in line with this account. The functions hold the stored
// question and answer by value and share the keys, so they do not depend on this store object.
// Both keys may be null when only needed is to be asked, as SafeFollowResume does in find.
Backup::CopyChange SafeStore::copyChange(std::shared_ptr<const SealKey> from, std::shared_ptr<const SealKey> to) const
{
    QString question, answer;
    {
        SqlCursor c(db_, QStringLiteral("select boxtext1,boxtext2 from usermsg limit 1"));
        if (c.next()) {
            // Kept in the stored form, because the copy must hold the same digest as the account
            // for the same answer to give the same key.
            question = c.textOr(0);
            answer = c.textOr(1);
        }
    }
    Backup::CopyChange change;
    // Without a question in force nothing of the safe is sealed, in the
    // account or its copies.
    if (!questionInForce(DecryptHex(question), answer)) {
        change.needed = [](Database&) { return false; };
        change.apply = [](Database&) { return true; };
        return change;
    }
    change.needed = [question, answer](Database& db) {
        SqlCursor c(db, QStringLiteral("select boxtext1,boxtext2 from usermsg limit 1"));
        // A copy needs the change when its question row is missing or differs in either column,
        // or, with equal rows, when an entry is still unsealed.
        if (!c.next() || c.textOr(0) != question || c.textOr(1) != answer) return true;
        return SafeStore(db).hasUnsealed();
    };
    change.apply = [question, answer, from, to](Database& db) {
        // Without the answer's key the entries cannot be sealed.
        if (!to) return false;
        SqlQuery q(&db);
        if (!RunSql(q, QStringLiteral("select id from usermsg limit 1"))) return false;
        const bool written =
            q.isEmpty() ? RunSql(q, QStringLiteral("insert into usermsg (boxtext1,boxtext2) values (?,?)"), {question, answer})
                        : RunSql(q, QStringLiteral("update usermsg set boxtext1=?,boxtext2=? where id=?"),
                                 {question, answer, q.value(0)});
        // An entry of the copy may be sealed already with the new answer.
        return written && SafeStore(db).resealRows(from.get(), to.get(), {}, to.get());
    };
    return change;
}

// Returns an address fit to be opened, or an empty QUrl for the rest. A text without a scheme is
// taken as http, while one that names another scheme, such as file:, is refused by the list below.
QUrl SafeStore::webAddress(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = scheme.match(t);
    QUrl url(m.hasMatch() ? t : QStringLiteral("http://") + t, QUrl::StrictMode);
    if (!url.isValid()) return {};
    const QString s = url.scheme().toLower();
    // A mail address has no host, so it is judged by the @ in its path before the host test would
    // reject it.
    if (s == QLatin1String("mailto")) return url.path().contains(QLatin1Char('@')) ? url : QUrl();
    if (s != QLatin1String("http") && s != QLatin1String("https") && s != QLatin1String("ftp")) return {};
    if (url.host().isEmpty()) return {};
    return url;
}
