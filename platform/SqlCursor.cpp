#include "platform/SqlCursor.h"

#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/DebugLog.h"
#include "platform/PinnedLocalZone.h"
#include "platform/StoredMoment.h"

#include <sqlite3.h>

#include <QVarLengthArray>

#include <algorithm>

namespace {

// Decodes well-formed UTF-8 into d, which has room for as many units as
// there are bytes; -1 at the first malformed, cut or overlong sequence or
// encoded surrogate.
qsizetype decodeWellFormed(const uchar* s, qsizetype n, char16_t* d)
{
    char16_t* const first = d;
    for (qsizetype i = 0; i < n;) {
        const uchar lead = s[i];
        if (lead < 0x80) {
            *d++ = lead;
            ++i;
            continue;
        }
        qsizetype length = 0;
        uchar low = 0x80, high = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;       // overlong below
            else if (lead == 0xED) high = 0x9F; // surrogates above
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;       // overlong below
            else if (lead == 0xF4) high = 0x8F; // beyond U+10FFFF above
        } else {
            return -1;
        }
        if (n - i < length || s[i + 1] < low || s[i + 1] > high) return -1;
        for (qsizetype k = 2; k < length; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return -1;
        if (length == 2) {
            *d++ = char16_t(((lead & 0x1F) << 6) | (s[i + 1] & 0x3F));
        } else if (length == 3) {
            *d++ = char16_t(((lead & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
        } else {
            const char32_t code = (char32_t(lead & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) |
                                  (char32_t(s[i + 2] & 0x3F) << 6) | char32_t(s[i + 3] & 0x3F);
            *d++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
            *d++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return d - first;
}

// The text of well-formed UTF-8 in a string of exactly its length:
// QString::fromUtf8 reserves a character for every byte, three times what
// a Chinese text needs, and a list of many rows keeps every one of them.
// The bytes are decoded once, into a buffer on the stack for the usual
// short texts, and copied into the string. Anything else (a malformed, cut
// or overlong sequence, an encoded surrogate, a leading byte order mark) is
// read by QString::fromUtf8, which replaces or skips it as it always has.
QString exactUtf8(QByteArrayView b)
{
    const auto* s = reinterpret_cast<const uchar*>(b.data());
    const qsizetype n = b.size();
    if (n == 0 || (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)) return QString::fromUtf8(b);
    QVarLengthArray<char16_t, 256> units(n);
    const qsizetype count = decodeWellFormed(s, n, units.data());
    if (count < 0) return QString::fromUtf8(b);
    return QString(reinterpret_cast<const QChar*>(units.constData()), count);
}

} // namespace

SqlCursor::SqlCursor(Database& db, const QString& sql, const QVariantList& params) : db_(db), sql_(sql)
{
    // The rows' moments are made in the zone of the system as it is now.
    PinnedLocalZone::follow();
    stmt_ = db_.isOpen() ? db_.prepare(sql, params) : nullptr;
    if (stmt_) {
        types_.assign(size_t(sqlite3_column_count(stmt_)), -1);
        cells_.assign(types_.size(), nullptr);
    }
    if (!stmt_) {
        failed_ = true;
        done_ = true;
        if (db_.isOpen()) qCWarning(lcSql).noquote() << "statement failed:" << sql_.simplified() << "--" << db_.lastError();
    }
}

SqlCursor::~SqlCursor()
{
    if (stmt_) db_.release(stmt_);
}

bool SqlCursor::next()
{
    if (done_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        ++rows_;
        std::fill(types_.begin(), types_.end(), -1);
        std::fill(cells_.begin(), cells_.end(), nullptr);
        return true;
    }
    done_ = true;
    if (rc != SQLITE_DONE) {
        failed_ = true;
        const QString error = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
        db_.setError(error);
        qCWarning(lcSql).noquote() << "statement failed:" << sql_.simplified() << "--" << error;
    }
    return false;
}

QString SqlCursor::text(int column) const { return QString::fromUtf8(utf8(column)); }

QString SqlCursor::textPrefix(int column, qsizetype maxChars, bool* more) const
{
    if (!isText(column)) {
        if (more) *more = false;
        return textOr(column);
    }
    const QByteArrayView b = utf8(column);
    // Every UTF-16 character takes at least one byte: a text of no more
    // bytes than maxChars is read whole.
    if (b.size() <= maxChars) {
        if (more) *more = false;
        return exactUtf8(b);
    }
    // Walks lead bytes: one UTF-16 character for each sequence of up to
    // three bytes, two for a four-byte one (a surrogate pair, kept whole).
    qsizetype at = 0, units = 0;
    while (at < b.size() && units < maxChars) {
        const uchar lead = uchar(b[at]);
        qsizetype step = 1;
        if (lead >= 0xF0) step = 4;
        else if (lead >= 0xE0) step = 3;
        else if (lead >= 0xC0) step = 2;
        units += step == 4 ? 2 : 1;
        at = qMin(at + step, b.size());
    }
    if (more) *more = at < b.size();
    return exactUtf8(at == b.size() ? b : b.first(at));
}

QVariant SqlCursor::value(int column) const { return Database::columnValue(stmt_, column); }

int SqlCursor::column(QLatin1StringView name) const
{
    if (!stmt_) return -1;
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        const char* own = sqlite3_column_name(stmt_, i);
        if (own && QLatin1StringView(own).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QStringList SqlCursor::columnNames() const
{
    QStringList names;
    if (!stmt_) return names;
    const int n = sqlite3_column_count(stmt_);
    names.reserve(n);
    for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt_, i));
    return names;
}

qint64 SqlCursor::otherInteger(int column, qint64 def) const
{
    bool ok = false;
    const QVariant v = value(column);
    const qint64 n = v.toLongLong(&ok);
    if (ok) return n;
    const double d = v.toDouble(&ok);
    return ok ? qint64(d) : def;
}

bool SqlCursor::otherFlag(int column) const
{
    const QVariant v = value(column);
    if (v.typeId() != QMetaType::QString) return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok && d != 0;
}

QDateTime SqlCursor::moment(int column) const
{
    if (isNull(column)) return {};
    StoredMoment::Fields f;
    if (isText(column) && StoredMoment::read(utf8(column), f))
        return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
    return DbTime::fromDb(value(column));
}

LocalMoment SqlCursor::localMoment(int column) const
{
    if (isNull(column)) return {};
    StoredMoment::Fields f;
    if (isText(column) && StoredMoment::read(utf8(column), f))
        return LocalMoment::fromFields(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
    return LocalMoment(DbTime::fromDb(value(column)));
}

QDate SqlCursor::day(int column) const
{
    if (isNull(column)) return {};
    if (isText(column)) {
        const QByteArrayView b = utf8(column);
        StoredMoment::Fields f;
        if (b.size() >= 10 && StoredMoment::readDay(b.data(), f) && (b.size() == 10 || StoredMoment::read(b, f)))
            return QDate(f.year, f.month, f.day);
    }
    return DbTime::dateFromDb(value(column));
}

QString SqlRepeatedText::of(const SqlCursor& c, int column)
{
    if (!c.isText(column)) return c.textOr(column);
    return made(c.utf8(column), [](QByteArrayView b) { return QString::fromUtf8(b); });
}

size_t SqlRepeatedText::hashOf(QByteArrayView bytes)
{
    // FNV-1a: the texts are short, and a differing hash skips the compare.
    size_t h = 14695981039346656037ull;
    for (const char ch : bytes) h = (h ^ uchar(ch)) * 1099511628211ull;
    return h;
}
