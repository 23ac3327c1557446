/*
 * Finds contacts by walking rows in memory or by building a like statement. searchAllFields and
 * searchFieldSet share one pattern: they fix the column positions once, read each value through
 * ContactRowReader::plainAt so that enciphered rows can match too, and stop at the first field
 * that hits. Text is compared with Latin letters folded and other characters exact; the name
 * column may also match by pinyin initials. The first sorts its hits itself, while the second
 * keeps the order in which its statement returns them.
 */
#include "contacts/ContactSearch.h"

#include "contacts/ContactCellRules.h"
#include "contacts/ContactListRead.h"
#include "contacts/ContactListReader.h"
#include "contacts/ContactRowReader.h"
#include "core/TextRoutines.h"
#include "platform/Gbk.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <QSet>
#include <algorithm>
#include <numeric>
#include <climits>
#include <vector>

namespace {

// Only A to Z change, so the result does not depend on the locale and no other script is touched.
char16_t foldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Whether lowerNeedle (Latin letters already lower case) occurs in the
// text with its Latin letters lower-cased; an empty needle is in nothing.
bool containsFolded(const QString& text, const QString& lowerNeedle)
{
    const qsizetype n = lowerNeedle.size();
    if (n == 0 || text.size() < n) return false;
    const char16_t* h = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* k = reinterpret_cast<const char16_t*>(lowerNeedle.constData());
    const char16_t first = k[0];
    // The last start that still leaves room for the whole needle: 5 characters and a needle of 2
    // give starts 0 to 3, so h[i + j] stays inside the text.
    for (qsizetype i = 0, last = text.size() - n; i <= last; ++i) {
        if (foldAscii(h[i]) != first) continue;
        qsizetype j = 1;
        while (j < n && foldAscii(h[i + j]) == k[j]) ++j;
        if (j == n) return true;
    }
    return false;
}

QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
    return out;
}

} // namespace

QString ContactSearch::asciiLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return out;
}

// A match from the start of the name: characters after the typed ones are ignored, but a typed
// text longer than the name fails. Two two-byte characters make 4 bytes, so a third typed
// character (i = 2) finds 4 >= 4 and returns false, even when it is "?".
bool ContactSearch::matchPinyinInitials(const QString& name, const QString& typed)
{
    if (typed.isEmpty()) return false;
    const QByteArray bytes = Gbk::encode(name);
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // Character i of the name: its bytes 2i and 2i + 1.
        if (2 * i >= bytes.size()) return false;
        const QChar t = typed.at(i);
        if (t == QLatin1Char('?')) continue;
        const QString ch = Gbk::decode(bytes.mid(2 * i, 2));
        if (asciiUpper(QString(t)) != PinyinInitial(ch)) return false;
    }
    return true;
}

// The added backslash works only together with the statement's escape clause. For example, 5%_a
// becomes %5\%\_a%.
QString ContactSearch::likeContains(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The values are appended in the order of the question marks, so a condition and its value have to
// be added together. The brackets around the or-terms keep nodetype=2 in force for each of them;
// without them a group could match by umtel or kzfield1.
QString ContactSearch::nameSearchSql(const QString& text, QVariantList& params)
{
    params.clear();
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    QString where = QStringLiteral("uname like ? escape '\\' or kzfield1 like ? escape '\\'");
    // kzfield1 is asked for the upper-cased text, so typed "wj" looks for "WJ" there.
    params << likeContains(t) << likeContains(asciiUpper(t));
    // A text of six bytes or more may be part of a mobile number.
    if (Gbk::byteLength(t) >= 6) {
        where += QStringLiteral(" or umtel like ? escape '\\'");
        params << likeContains(t);
    }
    return ContactListReader::selectColumns() + QStringLiteral(" where nodetype=2 and (") + where +
           QStringLiteral(") order by uname collate GBK");
}

bool ContactSearch::filterByInitial(const QString& letter, const QStringList& columns, QVector<ContactListRow>& rows) const
{
    // The caller's rows are replaced only after a complete read; on failure they keep what they
    // held.
    const std::unique_ptr<ContactListRead> read = ContactListRead::letter(db_, letter, columns);
    if (!read->readAll()) return false;
    rows = read->takeRows();
    return true;
}

bool ContactSearch::searchAllFields(const QString& text, const QStringList& columns, QVector<ContactListRow>& rows,
                                    const Progress& progress, bool* stopped) const
{
    rows.clear();
    if (stopped) *stopped = false;
    SqlCursor q(db_, ContactListReader::allContactsUnorderedSql());
    if (q.failed()) return false;
    // Used for the progress report alone, and capped because Progress takes an int.
    const int total = int(qMin<qint64>(db_.rowidSpan(QLatin1StringView("userinfo")), INT_MAX));
    const QString t = asciiLower(text);
    const ContactRowReader row(q);
    const QStringList& names = row.columns();
    const QStringList& skipped = ContactFieldSets::skippedByAllFields();
    QVector<int> walked;
    for (int i = 0; i < names.size(); ++i)
        if (!skipped.contains(names[i])) walked << i;
    const int unameAt = int(names.indexOf(QStringLiteral("uname")));
    // The hits by name as the statement's "order by uname collate GBK"
    // gave them: by the stored name's bytes, equal names by key.
    QVector<ContactListRow> hits;
    std::vector<QByteArray> keys;
    for (int read = 0;; ++read) {
        // Asked before the first row and then every 500 rows. A stop returns before any hit is
        // moved to rows, which is why rows stays empty then.
        if (progress && read % 500 == 0 && !progress(read, total)) {
            if (stopped) *stopped = true;
            return false;
        }
        if (!q.next()) break;
        bool hit = false;
        for (int i : std::as_const(walked)) {
            const QString v = row.plainAt(i);
            hit = (i == unameAt && matchPinyinInitials(asciiLower(v), t)) || containsFolded(v, t);
            if (hit) break;
        }
        if (!hit) continue;
        // The key comes from textAt, the name as stored, not from the deciphered text the match
        // used. keys and hits grow together, so one index serves both.
        keys.push_back(Gbk::encode(row.textAt(unameAt)));
        hits.append(ContactListReader::makeRow(ContactCellRuleSet::Simple, row, columns));
    }
    // The order is worked out on the keys; each row is moved once.
    std::vector<int> order(hits.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting indexes keeps keys and hits aligned. With names b, a, a and keys 5, 9, 3 the order
    // becomes 2, 1, 0: the equal names are settled by the smaller key.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = Gbk::compareBytes(keys[size_t(a)], keys[size_t(b)]);
        return c != 0 ? c < 0 : hits[a].keyid < hits[b].keyid;
    });
    rows.reserve(hits.size());
    for (int i : order) rows.append(std::move(hits[i]));
    // A read error ends the loop like the end of the rows does, so it is told apart only here,
    // after the hits found so far have been handed over.
    return !q.failed();
}

// The text is trimmed here, unlike in searchAllFields. A blank text finds nothing, since an empty
// needle matches no field and gives no valid date.
bool ContactSearch::searchFieldSet(ContactSearchScope scope, const QString& text, const QStringList& columns,
                                   QVector<ContactListRow>& rows) const
{
    rows.clear();
    SqlQuery q(&db_);
    if (!RunSql(q, ContactListReader::allContactsSql())) return false;
    const QString t = text.trimmed();
    const QString lowerT = asciiLower(t);
    const QDateTime typedDate = ContactCellRules::readDateTime(t);
    const ContactRowReader row(q);
    const QStringList& names = row.columns();
    const QStringList& dateColumns = ContactFieldSets::dateColumns(scope);
    const QStringList& fieldList = ContactFieldSets::fields(scope);
    const QSet<QString> fields(fieldList.cbegin(), fieldList.cend());
    // The columns that take part, in the result's order: dates first
    // decided by their kind, then the others.
    struct Probe { int at; bool date; bool name; };
    QVector<Probe> probes;
    for (int i = 0; i < names.size(); ++i) {
        // A column in both lists is treated as a date, so it is never searched as text.
        if (dateColumns.contains(names[i])) probes.append({i, true, false});
        else if (fields.contains(names[i])) probes.append({i, false, names[i] == QLatin1String("uname")});
    }
    for (; !q.eof(); q.next()) {
        bool hit = false;
        for (const Probe& p : std::as_const(probes)) {
            const QString v = row.plainAt(p.at);
            if (p.date) {
                if (!typedDate.isValid() || v.trimmed().isEmpty()) continue;
                const QDateTime d = ContactCellRules::readDateTime(v);
                // Only the day counts: a stored time of 09:30 on the typed day is a hit.
                hit = d.isValid() && d.date() == typedDate.date();
            } else {
                hit = (p.name && matchPinyinInitials(asciiLower(v), lowerT)) || containsFolded(v, lowerT);
            }
            if (hit) break;
        }
        if (hit) rows.append(ContactListReader::makeRow(ContactCellRuleSet::FieldSet, row, columns));
    }
    return true;
}
