#include "exchange/SyncPasses.h"

#include "exchange/RruleReader.h"
#include "exchange/SyncCalendarSeries.h"
#include "exchange/SyncPassDriver.h"

#include "core/ChangeNotices.h"
#include "core/PersonName.h"
#include "core/RepeatRule.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/SqlCursor.h"
#include "platform/WorkBeside.h"

#include <QHash>
#include <QSet>
#include <cstdlib>
#include <tuple>

namespace {

const QString kSubject = QStringLiteral("Subject");
const QString kBody = QStringLiteral("Body");

QString syncLatin(const char* s)
{
    return QString::fromLatin1(s);
}

// A date property as the account stores it: none for the store's no-date.
QVariant syncDateValue(const StoreItem& item, const QString& name)
{
    const QDateTime t = item.moment(name);
    return IsStoreNoDate(t) ? QVariant() : DbTime::toDb(t);
}

// Whether a moment read from a row is a date (not empty, not the zero day).
bool syncHasDay(const QDateTime& t)
{
    return t.isValid() && t.date() != QDate(1899, 12, 30) && !IsStoreNoDate(t);
}

// Inserts a row of the columns and values; its new id, or 0 on failure.
qint64 syncInsert(Database& db, const char* table, const QStringList& columns, const QVariantList& values)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    const QString sql = QStringLiteral("insert into ") + syncLatin(table) + QStringLiteral(" (") +
                        columns.join(QLatin1Char(',')) + QStringLiteral(") values (") + marks.join(QLatin1Char(',')) +
                        QLatin1Char(')');
    if (!db.exec(sql, values)) return 0;
    return db.lastInsertId();
}

// Updates the columns of the row whose key column holds id.
bool syncUpdate(Database& db, const char* table, const char* key, qint64 id, const QStringList& columns,
                QVariantList values)
{
    QStringList sets;
    for (const QString& c : columns) sets << c + QStringLiteral("=?");
    values << id;
    return db.exec(QStringLiteral("update ") + syncLatin(table) + QStringLiteral(" set ") +
                       sets.join(QLatin1Char(',')) + QStringLiteral(" where ") + syncLatin(key) +
                       QStringLiteral("=?"),
                   values);
}

// Sets a new item's subject, or an existing one's when the row was renamed.
bool syncSubject(StoreItem& item, const QString& subject, bool isNew)
{
    return (!isNew && item.text(kSubject) == subject) || item.setProperty(kSubject, subject);
}

// The reminder sound as it goes to the store: its file name only (a path of
// this machine means nothing to another program or machine).
QString syncSoundOut(const QString& stored)
{
    const QString p = QString(stored).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.section(QLatin1Char('/'), -1);
}

// The reminder sound coming back: the row keeps its own (a path) when the
// name is the same; any other is taken as a name only, found in the sound
// folder when it plays.
QString syncSoundIn(const QString& fromStore, const QString& rowSound)
{
    const QString name = syncSoundOut(fromStore);
    if (!rowSound.isEmpty() && syncSoundOut(rowSound) == name) return rowSound;
    return name;
}

// A field of a text property; the row's text from rowText.
SyncField syncTextField(const QString& caption, const QString& property, std::function<QString(int)> rowText)
{
    SyncField f;
    f.caption = caption;
    f.fromItem = [property](const StoreItem& item) { return QVariant(item.text(property)); };
    f.fromRow = [rowText = std::move(rowText)](int row) { return QVariant(rowText(row)); };
    f.toItem = [property](StoreItem& item, const QVariant& v) { return item.setProperty(property, v.toString()); };
    return f;
}

// A field of a date property; none for the store's no-date. The row's
// moment from rowMoment (none unless it holds a day).
SyncField syncMomentField(const QString& caption, const QString& property, std::function<QDateTime(int)> rowMoment)
{
    SyncField f;
    f.caption = caption;
    f.fromItem = [property](const StoreItem& item) {
        const QDateTime t = item.moment(property);
        return IsStoreNoDate(t) ? QVariant() : QVariant(t);
    };
    f.fromRow = [rowMoment = std::move(rowMoment)](int row) {
        const QDateTime t = rowMoment(row);
        return syncHasDay(t) ? QVariant(t) : QVariant();
    };
    f.toItem = [property](StoreItem& item, const QVariant& v) {
        return item.setProperty(property, SyncField::isNone(v) ? StoreNoDate() : v.toDateTime());
    };
    return f;
}

// The reminder sound as a field: its file name (a row keeps its own path
// while the name is the same).
SyncField syncSoundField(std::function<QString(int)> rowSound)
{
    SyncField f = syncTextField(QStringLiteral("提示音"), QStringLiteral("ReminderSoundFile"),
                                [rowSound = std::move(rowSound)](int row) { return syncSoundOut(rowSound(row)); });
    f.fromItem = [](const StoreItem& item) { return QVariant(syncSoundOut(item.text(QStringLiteral("ReminderSoundFile")))); };
    return f;
}

// A name as a first match compares it: without blanks, in lower case.
QString syncCompactName(const QString& name)
{
    QString out;
    for (const QChar c : name)
        if (!c.isSpace()) out += c.toLower();
    return out;
}

// The forms a name is known by: itself, and its two words the other way
// round (khard writes a Chinese name given name first: "娜 李").
QStringList syncNameForms(const QString& name)
{
    QStringList out{syncCompactName(name)};
    const QStringList words = name.simplified().split(QLatin1Char(' '));
    if (words.size() == 2) out << syncCompactName(words.at(1) + words.at(0));
    return out;
}

// Whether a surname and a given name make the name (in either order, a
// blank between them or none).
bool syncPartsMake(const QString& name, const QString& surname, const QString& given)
{
    const QString s = surname.trimmed(), g = given.trimmed();
    if (s.isEmpty() && g.isEmpty()) return false;
    const QString blank = QStringLiteral(" ");
    return name == s + g || name == s + blank + g || name == g + blank + s;
}

// A task's keys: its subject with the day it is due (else starts), so
// tasks of one subject due on other days are other tasks; a task without
// either day meets one of its subject with a day (a day one side lacks is
// no other day). A row's keys are matched against an item's.
QStringList syncTaskKeys(const QString& subject, const QDateTime& start, const QDateTime& due, bool ofRow)
{
    const QDateTime day = syncHasDay(due) ? due : start;
    const QString head = subject + QChar(0x1f);
    const QString dated = head + QStringLiteral("*"), undated = head + QStringLiteral("-");
    if (!syncHasDay(day)) return ofRow ? QStringList{undated} : QStringList{undated, dated};
    const QString own = head + day.toString(QStringLiteral("yyyy-MM-dd"));
    return ofRow ? QStringList{own, dated} : QStringList{own, undated};
}

// ---- contacts ----------------------------------------------------------------

// A contact column, the store property it is exchanged with and what the
// user calls it.
struct SyncContactField {
    const char* column;
    const char* property;
    const char* caption;
};
// The text fields of a contact in the order they are sent; Birthday and
// Anniversary go after the first four.
const SyncContactField kSyncContactTexts[] = {
    {"uwkaddress", "CompanyName", "单位"},
    {"uemail", "Email1Address", "电子邮件"},
    {"text1", "Email2Address", "电子邮件2"},
    {"uhtml", "WebPage", "网页"},
    {"uzw", "JobTitle", "职务"},
    {"upo", "Spouse", "配偶姓名"},
    {"unc", "NickName", "昵称"},
    {"ujtdz", "HomeAddress", "家庭地址"},
    {"uhtlp", "HomeTelephoneNumber", "住宅电话"},
    {"uwtlp", "CompanyMainTelephoneNumber", "办公电话"},
    {"uwcz", "BusinessFaxNumber", "单位传真"},
    {"text2", "BusinessAddress", "单位地址"},
    {"umtel", "MobileTelephoneNumber", "手机号码"},
    {"ubm2", "Department", "部门"},
};
constexpr int kSyncTextsBeforeDates = 4;

// The place of a column in kSyncContactTexts.
int syncContactText(const char* column)
{
    for (int i = 0; i < int(std::size(kSyncContactTexts)); ++i)
        if (qstrcmp(kSyncContactTexts[i].column, column) == 0) return i;
    return -1;
}

const QString kSyncSolar = QStringLiteral("阳历");
const QString kSyncLunar = QStringLiteral("阴历");

class SyncContactsMap : public SyncKindMap {
public:
    // Where contacts new to the account go; withInitials sets kzfield1.
    // The sync and the import of the folder's cards take the same columns:
    // a contact the import made meets its card in a later pass as the same
    // record, and what it had left out would go back out empty.
    SyncContactsMap(qint64 group, int level, bool withInitials)
        : group_(group), level_(level), withInitials_(withInitials)
    {
        fields_ << syncTextField(QStringLiteral("姓"), QStringLiteral("LastName"),
                                 [this](int row) { return rows_.at(row).surname; })
                << syncTextField(QStringLiteral("名"), QStringLiteral("FirstName"),
                                 [this](int row) { return rows_.at(row).given; });
        for (int i = 0; i < int(std::size(kSyncContactTexts)); ++i)
            fields_ << syncTextField(QString::fromUtf8(kSyncContactTexts[i].caption), syncLatin(kSyncContactTexts[i].property),
                                     [this, i](int row) { return rows_.at(row).texts.at(i); });
        fields_ << syncTextField(QStringLiteral("备注"), kBody, [this](int row) { return rows_.at(row).body; });
        birthdayField_ = int(fields_.size());
        fields_ << birthdayField() << anniversaryField();
        // The name: one in either order of its words is the same name.
        key_ = syncTextField(QStringLiteral("姓名"), kSubject, [this](int row) { return rows_.at(row).name; });
        key_.same = [](const QVariant& a, const QVariant& b) {
            const QStringList x = syncNameForms(a.toString());
            for (const QString& form : syncNameForms(b.toString()))
                if (x.contains(form)) return true;
            return false;
        };
    }

    StoreItemKind itemKind() const override { return StoreItemKind::Contact; }
    const char* stateKind() const override { return SyncState::Contacts; }
    RecordKind noticeKind() const override { return RecordKind::Contact; }
    QString captionFromStore() const override { return QStringLiteral("正在同步人脉到墨舟..."); }
    QString labelToStore() const override { return QStringLiteral("正在同步人脉到OutLook..."); }

    bool loadRows(Database& db) override
    {
        rows_.clear();
        userColumns_ = db.columns(QStringLiteral("userinfo"));
        // Read in key order straight from the table (no sort before the
        // first row: the windows get their turn while it reads).
        SqlCursor c(db, QStringLiteral("select * from userinfo where +nodetype=2 order by keyid"));
        const int cId = c.column(QLatin1StringView("keyid")), cMark = c.column(QLatin1StringView("kzfield2")),
                  cTime = c.column(QLatin1StringView("updatetime")), cBirth = c.column(QLatin1StringView("glrq")),
                  cKind = c.column(QLatin1StringView("udtfmt")), cLunar = c.column(QLatin1StringView("uhsr"));
        QVector<int> textColumns;
        for (const SyncContactField& f : kSyncContactTexts) textColumns << c.column(QLatin1StringView(f.column));
        const int cName = c.column(QLatin1StringView("uname")), cNote = c.column(QLatin1StringView("ufz")),
                  cAnniversary = c.column(QLatin1StringView("ujhjnr")), cSurname = c.column(QLatin1StringView("text30")),
                  cGiven = c.column(QLatin1StringView("text44"));
        while (c.next()) {
            if (!rowRead(c.rowNumber())) break;
            const QString mark = c.textOr(cMark);
            auto plain = [&c, &mark](int at, const char* column) {
                return CryptContactField(c.textOr(at), syncLatin(column), mark, true);
            };
            Row row{c.integer(cId), c.textOr(cTime), plain(cName, "uname"), plain(cNote, "ufz"),
                    plain(cAnniversary, "ujhjnr"), c.moment(cBirth), c.textOr(cKind).trimmed(), c.textOr(cLunar), {},
                    mark.trimmed() != QLatin1String("2"), plain(cSurname, "text30"), plain(cGiven, "text44")};
            int i = 0;
            for (const SyncContactField& f : kSyncContactTexts) row.texts << plain(textColumns.at(i++), f.column);
            splitCompany(row.texts);
            rows_ << row;
        }
        return !c.failed();
    }
    int rowCount() const override { return int(rows_.size()); }
    qint64 rowId(int row) const override { return rows_.at(row).id; }
    QString rowTime(int row) const override { return rows_.at(row).time; }
    // A contact is matched by its name in either order of its words, and
    // by its family and given name where they make it.
    QStringList rowKeys(int at) const override
    {
        const Row& row = rows_.at(at);
        QStringList keys = syncNameForms(row.name);
        if (namedBy(row)) keys << syncCompactName(row.surname + row.given);
        return keys;
    }
    QString rowTitle(int row) const override { return rows_.at(row).name; }
    const QVector<SyncField>& fields() const override { return fields_; }
    const SyncField& keyField() const override { return key_; }
    QString itemKey(const StoreItem& item) const override { return itemKeys(item).first(); }
    QStringList itemKeys(const StoreItem& item) const override
    {
        QStringList keys = syncNameForms(item.text(kSubject));
        const QString parts = item.text(QStringLiteral("LastName")) + item.text(QStringLiteral("FirstName"));
        if (!parts.trimmed().isEmpty()) keys << syncCompactName(parts);
        return keys;
    }
    // A renamed row's name goes out with its parts: the row's own where
    // they make the name; else, where the row's parts are none or still
    // made the old name, the name split keeping the family name the card
    // or the row has; parts the row changed itself go out as fields.
    bool sendKey(int at, StoreItem& item) override
    {
        const Row& row = rows_.at(at);
        const QString old = item.text(kSubject);
        if (old == row.name) return true;
        if (!item.setProperty(kSubject, row.name)) return false;
        const bool stale = (row.surname.trimmed().isEmpty() && row.given.trimmed().isEmpty()) ||
                           syncPartsMake(old, row.surname, row.given);
        if (!namedBy(row) && !stale) return true;
        const QPair<QString, QString> parts =
            namedBy(row) ? QPair<QString, QString>{row.surname, row.given}
                         : SyncPasses::nameParts(row.name, {item.text(QStringLiteral("LastName")), row.surname});
        return item.setProperty(QStringLiteral("LastName"), parts.first) &&
               item.setProperty(QStringLiteral("FirstName"), parts.second);
    }

    // The row's columns from the item (for a new row, or row's update).
    qint64 takeIn(Database& db, const StoreItem& item, int at, const QDateTime& time) override
    {
        const Row* row = at >= 0 ? &rows_.at(at) : nullptr;
        const QString name = item.text(kSubject);
        QStringList cols{QStringLiteral("uname"), QStringLiteral("text44"), QStringLiteral("text30"), QStringLiteral("ufz")};
        QVariantList vals{name, item.text(QStringLiteral("FirstName")), item.text(QStringLiteral("LastName")),
                          item.text(kBody)};
        for (const SyncContactField& f : kSyncContactTexts) {
            cols << syncLatin(f.column);
            vals << item.text(syncLatin(f.property));
        }
        birthdayColumns(item, row, cols, vals);
        // An anniversary the item no longer has is cleared in the row (a
        // text the row holds that is no date is none of the sync's).
        const QDateTime anniversary = item.moment(QStringLiteral("Anniversary"));
        if (!IsStoreNoDate(anniversary) ||
            (row && !row->anniversary.trimmed().isEmpty() && DbTime::fromDb(row->anniversary.trimmed()).isValid())) {
            cols << QStringLiteral("ujhjnr");
            vals << (IsStoreNoDate(anniversary) ? QString() : anniversary.date().toString(QStringLiteral("yyyy-MM-dd")));
        }
        if (withInitials_) {
            cols << QStringLiteral("kzfield1");
            vals << PinyinInitials(name);
        }
        cols << QStringLiteral("kzfield2") << QStringLiteral("updatetime");
        vals << QStringLiteral("2") << DbTime::toDb(time);
        if (!row) {
            cols << QStringLiteral("nodetype") << QStringLiteral("readcount") << QStringLiteral("inserttime")
                 << QStringLiteral("nodeindex") << QStringLiteral("nodeparentkey") << QStringLiteral("nodelevel");
            vals << 2 << 1 << DbTime::toDb(Clock::now()) << 0 << group_ << level_;
            return syncInsert(db, "userinfo", cols, vals);
        }
        // A legacy row becomes a plain one: its other enciphered columns
        // are written deciphered with it.
        if (row->legacy) {
            const QSet<QString> mapped(cols.begin(), cols.end());
            SqlCursor c(db, QStringLiteral("select * from userinfo where keyid=?"), {row->id});
            if (c.next()) {
                const QString mark = c.textOr(c.column(QLatin1StringView("kzfield2")));
                for (const QString& column : std::as_const(userColumns_)) {
                    if (mapped.contains(column) || !CryptFieldList().contains(column + QLatin1Char(','))) continue;
                    const int pos = c.column(QLatin1StringView(column.toLatin1()));
                    if (pos < 0 || c.isNull(pos)) continue;
                    cols << column;
                    vals << CryptContactField(c.textOr(pos), column, mark, true);
                }
            }
        }
        return syncUpdate(db, "userinfo", "keyid", row->id, cols, vals) ? row->id : 0;
    }

    bool sendOut(int at, StoreItem& item, bool isNew) override
    {
        const Row& row = rows_.at(at);
        bool ok = true;
        // A new item, or one whose row was renamed, takes the name and its
        // parts: the row's own where they make the name (a new item: where
        // it has any), else the family name the card or the row has while
        // the name still starts with it.
        if (isNew || item.text(kSubject) != row.name) {
            const bool ownParts = namedBy(row) || (isNew && !(row.surname.trimmed() + row.given.trimmed()).isEmpty());
            const QPair<QString, QString> parts =
                ownParts ? QPair<QString, QString>{row.surname, row.given}
                             : SyncPasses::nameParts(row.name, {isNew ? QString() : item.text(QStringLiteral("LastName")),
                                                                row.surname});
            ok = item.setProperty(kSubject, row.name) && item.setProperty(QStringLiteral("LastName"), parts.first) &&
                 item.setProperty(QStringLiteral("FirstName"), parts.second);
        }
        for (int i = 0; ok && i < int(std::size(kSyncContactTexts)); ++i) {
            if (i == kSyncTextsBeforeDates) {
                // A failing date leaves the other fields to be set. A
                // Gregorian birthday takes the place of a lunar one the card
                // had (which the card would be read back by).
                const QVariant birthday = fields_.at(birthdayField_).fromRow(at);
                if (!SyncField::isNone(birthday)) (void)fields_.at(birthdayField_).toItem(item, birthday);
                if (!row.anniversary.trimmed().isEmpty()) {
                    const QDateTime a = DbTime::fromDb(row.anniversary.trimmed());
                    if (a.isValid()) (void)item.setProperty(QStringLiteral("Anniversary"), a);
                }
            }
            ok = item.setProperty(syncLatin(kSyncContactTexts[i].property), row.texts.at(i));
        }
        return ok && item.setProperty(kBody, row.body);
    }

    // The plain names of the account's contacts (the imports skip them),
    // read alone (asking rowRead() as it goes); false when the read failed
    // or was stopped.
    bool readNames(Database& db, QSet<QString>& out) const
    {
        SqlCursor c(db, QStringLiteral("select uname, kzfield2 from userinfo where +nodetype=2 order by keyid"));
        while (c.next()) {
            if (!rowRead(c.rowNumber())) return false;
            out.insert(CryptContactField(c.textOr(0), QStringLiteral("uname"), c.textOr(1), true));
        }
        return !c.failed();
    }

private:
    struct Row {
        qint64 id;
        QString time;
        QString name, body, anniversary;
        QDateTime birthday;
        QString kind;  // udtfmt
        QString lunar; // uhsr
        QStringList texts;
        bool legacy;
        QString surname, given; // text30, text44
    };

    // A row an earlier sync wrote keeps ORG's organisation and units in 单位
    // as "公司;部门" with 部门 empty: they are read as the two fields.
    static void splitCompany(QStringList& texts)
    {
        static const int company = syncContactText("uwkaddress"), department = syncContactText("ubm2");
        QString& c = texts[company];
        if (!texts[department].isEmpty() || !c.contains(QLatin1Char(';'))) return;
        texts[department] = c.section(QLatin1Char(';'), 1);
        c = c.section(QLatin1Char(';'), 0, 0);
    }

    // Whether the row's surname and given name make its name (in either
    // order, a blank between them or none); a rename in the editor leaves
    // the old ones.
    static bool namedBy(const Row& row) { return syncPartsMake(row.name, row.surname, row.given); }

    // The birthday: "阳历 yyyy-MM-dd", or the lunar date as the row keeps
    // it ("阴历 yyyy-MM-dd"); the Gregorian day where the row has one, the
    // lunar date where the card has one (as each is taken in). A date that
    // cannot be set leaves the other fields to be set.
    SyncField birthdayField()
    {
        SyncField f;
        f.caption = QStringLiteral("生日");
        f.fromRow = [this](int at) {
            const Row& row = rows_.at(at);
            if (syncHasDay(row.birthday))
                return QVariant(kSyncSolar + QLatin1Char(' ') + row.birthday.date().toString(QStringLiteral("yyyy-MM-dd")));
            if (row.kind == kSyncLunar && !row.lunar.trimmed().isEmpty())
                return QVariant(kSyncLunar + QLatin1Char(' ') + row.lunar.trimmed());
            return QVariant();
        };
        f.fromItem = [](const StoreItem& item) {
            const QString lunar = item.text(QStringLiteral("LunarBirthday")).trimmed();
            if (!lunar.isEmpty()) return QVariant(kSyncLunar + QLatin1Char(' ') + lunar);
            const QDateTime day = item.moment(QStringLiteral("Birthday"));
            if (IsStoreNoDate(day)) return QVariant();
            return QVariant(kSyncSolar + QLatin1Char(' ') + day.date().toString(QStringLiteral("yyyy-MM-dd")));
        };
        f.toItem = [](StoreItem& item, const QVariant& v) {
            const QString text = v.toString();
            const QString day = text.section(QLatin1Char(' '), 1);
            if (SyncField::isNone(v)) {
                (void)item.setProperty(QStringLiteral("Birthday"), StoreNoDate());
                if (!item.text(QStringLiteral("LunarBirthday")).isEmpty())
                    (void)item.setProperty(QStringLiteral("LunarBirthday"), QString());
            } else if (text.startsWith(kSyncLunar)) {
                (void)item.setProperty(QStringLiteral("LunarBirthday"), day);
            } else {
                (void)item.setProperty(QStringLiteral("Birthday"),
                                       QDateTime(QDate::fromString(day, QStringLiteral("yyyy-MM-dd")), QTime(0, 0)));
                if (!item.text(QStringLiteral("LunarBirthday")).isEmpty())
                    (void)item.setProperty(QStringLiteral("LunarBirthday"), QString());
            }
            return true;
        };
        return f;
    }

    // The wedding anniversary, a day (a text the row cannot read as one is
    // none).
    SyncField anniversaryField()
    {
        SyncField f;
        f.caption = QStringLiteral("结婚纪念日");
        f.fromRow = [this](int at) {
            const QString text = rows_.at(at).anniversary.trimmed();
            const QDateTime a = text.isEmpty() ? QDateTime() : DbTime::fromDb(text);
            return a.isValid() ? QVariant(a.date()) : QVariant();
        };
        f.fromItem = [](const StoreItem& item) {
            const QDateTime a = item.moment(QStringLiteral("Anniversary"));
            return IsStoreNoDate(a) ? QVariant() : QVariant(a.date());
        };
        f.toItem = [](StoreItem& item, const QVariant& v) {
            (void)item.setProperty(QStringLiteral("Anniversary"),
                                   SyncField::isNone(v) ? StoreNoDate() : QDateTime(v.toDate(), QTime(0, 0)));
            return true;
        };
        return f;
    }

    // The birthday as the contact editor keeps it: its kind (udtfmt), the
    // date in its own calendar (uhsr, srmd) and the Gregorian day (glrq).
    // A birthday the row already holds is left as it is.
    static void birthdayColumns(const StoreItem& item, const Row* row, QStringList& cols, QVariantList& vals)
    {
        const QString lunar = item.text(QStringLiteral("LunarBirthday")).trimmed();
        const QDateTime birthday = item.moment(QStringLiteral("Birthday"));
        if (!lunar.isEmpty()) {
            if (row && row->kind == kSyncLunar && row->lunar.trimmed() == lunar) return;
            cols << QStringLiteral("udtfmt") << QStringLiteral("uhsr") << QStringLiteral("srmd")
                 << QStringLiteral("glrq");
            vals << kSyncLunar << lunar << lunar.mid(5) << QVariant();
            return;
        }
        if (IsStoreNoDate(birthday)) {
            // A birthday the item no longer has is cleared in the row.
            if (row && (syncHasDay(row->birthday) || (row->kind == kSyncLunar && !row->lunar.trimmed().isEmpty()))) {
                cols << QStringLiteral("glrq") << QStringLiteral("udtfmt") << QStringLiteral("uhsr") << QStringLiteral("srmd");
                vals << QVariant() << QString() << QString() << QString();
            }
            return;
        }
        const QDate day = birthday.date();
        if (row && row->kind.startsWith(kSyncSolar) && row->birthday.date() == day) return;
        cols << QStringLiteral("glrq") << QStringLiteral("udtfmt") << QStringLiteral("uhsr") << QStringLiteral("srmd");
        vals << DbTime::toDb(QDateTime(day, QTime(0, 0))) << kSyncSolar << day.toString(QStringLiteral("yyyy-MM-dd"))
             << day.toString(QStringLiteral("MM-dd"));
    }

    qint64 group_;
    int level_;
    bool withInitials_;
    QVector<Row> rows_;
    QStringList userColumns_;
    QVector<SyncField> fields_;
    SyncField key_;
    int birthdayField_ = -1;
};

// ---- tasks -------------------------------------------------------------------

class SyncTasksMap : public SyncKindMap {
public:
    SyncTasksMap()
    {
        fields_ << syncMomentField(QStringLiteral("开始日期"), QStringLiteral("StartDate"),
                                   [this](int row) { return rows_.at(row).start; })
                << syncMomentField(QStringLiteral("截止日期"), QStringLiteral("DueDate"),
                                   [this](int row) { return rows_.at(row).due; });
        // The reminder: its moment while it is on.
        SyncField alarm = syncMomentField(QStringLiteral("提醒"), QStringLiteral("ReminderTime"), [this](int row) {
            const Row& r = rows_.at(row);
            return r.alarmOn ? r.alarm : QDateTime();
        });
        alarm.fromItem = [](const StoreItem& item) {
            const QDateTime t = item.moment(QStringLiteral("ReminderTime"));
            return item.property(QStringLiteral("ReminderSet")).toBool() && !IsStoreNoDate(t) ? QVariant(t) : QVariant();
        };
        alarm.toItem = [](StoreItem& item, const QVariant& v) {
            if (SyncField::isNone(v))
                return item.setProperty(QStringLiteral("ReminderTime"), StoreNoDate()) &&
                       item.setProperty(QStringLiteral("ReminderSet"), false);
            return item.setProperty(QStringLiteral("ReminderTime"), v.toDateTime()) &&
                   item.setProperty(QStringLiteral("ReminderSet"), true);
        };
        fields_ << alarm << syncSoundField([this](int row) { return rows_.at(row).sound; })
                << syncTextField(QStringLiteral("备注"), kBody, [this](int row) { return rows_.at(row).body; });
        // The progress; none at 0 %.
        SyncField progress;
        progress.caption = QStringLiteral("完成进度");
        progress.fromRow = [this](int row) { return rows_.at(row).progress > 0 ? QVariant(rows_.at(row).progress) : QVariant(); };
        progress.fromItem = [](const StoreItem& item) {
            const int p = item.property(QStringLiteral("PercentComplete")).toInt();
            return p > 0 ? QVariant(p) : QVariant();
        };
        progress.toItem = [](StoreItem& item, const QVariant& v) {
            return item.setProperty(QStringLiteral("PercentComplete"), v.toInt());
        };
        fields_ << progress;
        key_ = syncTextField(QStringLiteral("主题"), kSubject, [this](int row) { return rows_.at(row).subject; });
    }

    StoreItemKind itemKind() const override { return StoreItemKind::Task; }
    const char* stateKind() const override { return SyncState::Tasks; }
    RecordKind noticeKind() const override { return RecordKind::Task; }
    QString captionFromStore() const override { return QStringLiteral("正在同步任务到墨舟..."); }
    QString labelToStore() const override { return QStringLiteral("正在同步任务到OutLook..."); }

    bool loadRows(Database& db) override
    {
        rows_.clear();
        SqlCursor c(db, QStringLiteral("select id,rctitle,startdtime,enddtime,alarmdate,soundfile,remarck,progress,"
                                       "isalarm,updatetime from mytask order by id"));
        while (c.next()) {
            if (!rowRead(c.rowNumber())) break;
            rows_ << Row{c.integer(0), c.textOr(1), c.textOr(5),  c.textOr(6),           c.moment(2),
                         c.moment(3),  c.moment(4), c.textOr(9), int(c.integerOr(7, 0)), c.flag(8)};
        }
        return !c.failed();
    }
    int rowCount() const override { return int(rows_.size()); }
    qint64 rowId(int row) const override { return rows_.at(row).id; }
    QString rowTime(int row) const override { return rows_.at(row).time; }
    QStringList rowKeys(int row) const override
    {
        const Row& r = rows_.at(row);
        return syncTaskKeys(r.subject, r.start, r.due, true);
    }
    QString rowTitle(int row) const override { return rows_.at(row).subject; }
    const QVector<SyncField>& fields() const override { return fields_; }
    const SyncField& keyField() const override { return key_; }
    QString itemKey(const StoreItem& item) const override { return itemKeys(item).first(); }
    QStringList itemKeys(const StoreItem& item) const override
    {
        return syncTaskKeys(item.text(kSubject), item.moment(QStringLiteral("StartDate")),
                            item.moment(QStringLiteral("DueDate")), false);
    }

    qint64 takeIn(Database& db, const StoreItem& item, int at, const QDateTime& time) override
    {
        const QString subject = item.text(kSubject);
        const int percent = item.property(QStringLiteral("PercentComplete")).toInt();
        const bool alarmOn = item.property(QStringLiteral("ReminderSet")).toBool();
        const QVariant start = syncDateValue(item, QStringLiteral("StartDate"));
        const QVariant alarm = syncDateValue(item, QStringLiteral("ReminderTime"));
        const QString sound =
            syncSoundIn(item.text(QStringLiteral("ReminderSoundFile")), at >= 0 ? rows_.at(at).sound : QString());
        const QStringList cols{QStringLiteral("rctitle"),   QStringLiteral("startdtime"), QStringLiteral("enddtime"),
                               QStringLiteral("alarmdate"), QStringLiteral("soundfile"),  QStringLiteral("remarck"),
                               QStringLiteral("progress"),  QStringLiteral("isalarm"),    QStringLiteral("txxxmsg"),
                               QStringLiteral("updatetime")};
        const QVariantList vals{subject, start, syncDateValue(item, QStringLiteral("DueDate")), alarm, sound,
                                item.text(kBody), percent, alarmOn ? 1 : 0, SyncPasses::progressText(percent),
                                DbTime::toDb(time)};
        qint64 id = 0;
        if (at < 0) id = syncInsert(db, "mytask", cols, vals);
        else if (syncUpdate(db, "mytask", "id", rows_.at(at).id, cols, vals)) id = rows_.at(at).id;
        if (id <= 0) return 0;
        // The task's reminder rows follow its reminder.
        TaskReminderPlan plan;
        plan.taskId = id;
        plan.subject = subject;
        plan.actionPath = sound;
        plan.progress = percent;
        plan.alarmOn = alarmOn && alarm.isValid();
        plan.alarmAt = DbTime::fromDb(alarm);
        plan.taskStart = DbTime::fromDb(start).date();
        return RebuildTaskReminders(db, plan) ? id : 0;
    }

    bool sendOut(int at, StoreItem& item, bool isNew) override
    {
        const Row& row = rows_.at(at);
        bool ok = syncSubject(item, row.subject, isNew) && item.setProperty(QStringLiteral("StartDate"), StoreNoDate());
        if (ok && syncHasDay(row.start)) ok = item.setProperty(QStringLiteral("StartDate"), row.start);
        if (ok && syncHasDay(row.due)) ok = item.setProperty(QStringLiteral("DueDate"), row.due);
        return ok &&
               item.setProperty(QStringLiteral("ReminderTime"), syncHasDay(row.alarm) ? row.alarm : StoreNoDate()) &&
               item.setProperty(QStringLiteral("ReminderSoundFile"), syncSoundOut(row.sound)) && item.setProperty(kBody, row.body) &&
               item.setProperty(QStringLiteral("PercentComplete"), row.progress) &&
               item.setProperty(QStringLiteral("ReminderSet"), row.alarmOn);
    }

private:
    struct Row {
        qint64 id;
        QString subject, sound, body;
        QDateTime start, due, alarm;
        QString time;
        int progress;
        bool alarmOn;
    };
    QVector<Row> rows_;
    QVector<SyncField> fields_;
    SyncField key_;
};

// ---- calendar ----------------------------------------------------------------

// What the key of a repeating appointment ends in.
const QString kSyncRepeats = QStringLiteral("\x1fR");

// The end the account stores for an appointment: an all-day one ends a
// second before the day after its last day.
QDateTime syncRowEnd(const QDateTime& itemEnd, bool allDay)
{
    return allDay ? itemEnd.addSecs(-1) : itemEnd;
}

// The key of an appointment: its subject, and its start and end to the day
// (all-day) or to the minute.
QString syncAppointmentKey(const QString& subject, const QDateTime& start, const QDateTime& end, bool allDay)
{
    const QString f = allDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm");
    return subject + QChar(0x1f) + start.toString(f) + QChar(0x1f) + end.toString(f);
}

// What the sync state keeps of an appointment's row: its times and its
// reminder, as the row stores them (a lead by its length, a time point by
// its moment), so a pass tells a row whose times changed from one whose
// file merely reads otherwise in today's zone.
QString syncCalendarHeld(bool allDay, const QDateTime& start, const QDateTime& end, bool alarmOn, bool remindBefore,
                         qint64 leadSeconds, const QDateTime& alarm)
{
    const QString reminder = !alarmOn ? QStringLiteral("-")
        : remindBefore                ? QStringLiteral("lead ") + QString::number(leadSeconds)
                                      : QStringLiteral("at ") + DbTime::toText(alarm);
    return QString::number(allDay ? 1 : 0) + QLatin1Char('|') + DbTime::toText(start) + QLatin1Char('|')
        + DbTime::toText(end) + QLatin1Char('|') + reminder;
}

class SyncCalendarMap : public SyncKindMap {
public:
    SyncCalendarMap()
    {
        // The store's items and the account's rows within 100 days of
        // today take part when never synced.
        const QDate today = Clock::now().date();
        from_ = QDateTime(today.addDays(-100), QTime(0, 0));
        to_ = QDateTime(today.addDays(100), QTime(0, 0));
        fields_ << timeField() << alarmField() << syncSoundField([this](int row) { return rows_.at(row).sound; })
                << syncTextField(QStringLiteral("备注"), kBody, [this](int row) { return rows_.at(row).body; })
                << repeatField();
        key_ = syncTextField(QStringLiteral("主题"), kSubject, [this](int row) { return rows_.at(row).subject; });
    }

    StoreItemKind itemKind() const override { return StoreItemKind::Appointment; }
    const char* stateKind() const override { return SyncState::Calendar; }
    RecordKind noticeKind() const override { return RecordKind::ScheduleOccurrence; }
    QString captionFromStore() const override { return QStringLiteral("正在同步日程到墨舟..."); }
    QString labelToStore() const override { return QStringLiteral("正在同步日程到OutLook..."); }
    bool failureEndsSend() const override { return true; }

    bool loadRows(Database& db) override
    {
        rows_.clear();
        if (!series_.load(db)) return false;
        SqlCursor c(db, QStringLiteral("select id,rctitle,soundfile,qvtext4,startdate,enddate,alarmdate,updatetime,"
                                       "isqtsj,isalarm,myfield1,myfield2,myfield3 from rctable order by id"));
        while (c.next()) {
            if (!rowRead(c.rowNumber())) break;
            Row row{c.integer(0), c.textOr(1), c.textOr(2),  c.textOr(3), c.moment(4),
                    c.moment(5),  c.moment(6), c.textOr(7), c.flag(8),   c.flag(9),
                    c.flag(10),   c.integerOr(11, 0) * c.integerOr(12, 0), -1, c.moment(5)};
            // The rows of a repeating series are the series, shown by one.
            if (const SyncCalendarSeries::Series* s = series_.holding(row.id)) {
                if (s->shownRow != row.id) continue;
                syncAsSeries(row, *s);
            }
            rows_ << row;
        }
        return !c.failed();
    }
    int rowCount() const override { return int(rows_.size()); }
    qint64 rowId(int row) const override { return rows_.at(row).id; }
    QString rowTime(int row) const override { return rows_.at(row).time; }
    QStringList rowKeys(int row) const override
    {
        const Row& r = rows_.at(row);
        // A series is matched only by a series.
        const QString repeats = r.series >= 0 ? kSyncRepeats : QString();
        return {syncAppointmentKey(r.subject, r.start, r.end, r.allDay) + repeats,
                syncAppointmentKey(r.subject, r.start, r.end, !r.allDay) + repeats};
    }
    QString rowTitle(int row) const override { return rows_.at(row).subject; }
    const QVector<SyncField>& fields() const override { return fields_; }
    const SyncField& keyField() const override { return key_; }
    bool rowSendable(int row) const override { return rows_.at(row).start.isValid() && rows_.at(row).end.isValid(); }
    // Only rows inside the window are sent first: one outside it would not
    // be found by its key again.
    bool sendsNew(int row) const override { return rows_.at(row).lastEnd > from_ && rows_.at(row).start < to_; }
    QString itemKey(const StoreItem& item) const override
    {
        const bool allDay = item.property(QStringLiteral("AllDayEvent")).toBool();
        return syncAppointmentKey(item.text(kSubject), item.moment(QStringLiteral("Start")),
                                  syncRowEnd(item.moment(QStringLiteral("End")), allDay), allDay) +
               (SyncCalendarSeries::repeats(item) ? kSyncRepeats : QString());
    }
    bool takesNew(const StoreItem& item) const override
    {
        const QDateTime start = item.moment(QStringLiteral("Start")), end = SyncCalendarSeries::lastEnd(item);
        return !IsStoreNoDate(start) && !IsStoreNoDate(end) && end > from_ && start < to_;
    }

    qint64 takeIn(Database& db, const StoreItem& item, int at, const QDateTime& time) override
    {
        const bool allDay = item.property(QStringLiteral("AllDayEvent")).toBool();
        const QDateTime start = item.moment(QStringLiteral("Start"));
        const QDateTime end = syncRowEnd(item.moment(QStringLiteral("End")), allDay);
        if (IsStoreNoDate(start) || IsStoreNoDate(end)) return 0;
        // A trigger counted from the start or the end is kept as 开始前 N
        // 分钟 (in the largest unit that holds it; after the start: below
        // 0) so the reminder moves with the item; an alarm at a moment is a
        // time point.
        const int minutes = item.property(QStringLiteral("ReminderMinutesBeforeStart")).toInt();
        const QDateTime point = item.moment(QStringLiteral("ReminderTime"));
        const bool lead = IsStoreNoDate(point);
        const QDateTime alarm = !IsStoreNoDate(point) ? point : start.addSecs(-qint64(minutes) * 60);
        const bool alarmOn = item.property(QStringLiteral("ReminderSet")).toBool();
        const int size = std::abs(minutes);
        const int unit = size > 0 && size % 1440 == 0 ? 86400 : size > 0 && size % 60 == 0 ? 3600 : 60;
        heldTaken_ = syncCalendarHeld(allDay, start, end, alarmOn, alarmOn && lead, qint64(minutes) * 60, alarm);
        const Row* row = at >= 0 ? &rows_.at(at) : nullptr;
        QStringList cols{QStringLiteral("rctitle"),  QStringLiteral("isqtsj"),    QStringLiteral("startdate"),
                         QStringLiteral("enddate"),  QStringLiteral("alarmdate"), QStringLiteral("soundfile"),
                         QStringLiteral("qvtext4"),  QStringLiteral("isalarm"),   QStringLiteral("updatetime"),
                         QStringLiteral("gqwtx"),    QStringLiteral("myfield1"),  QStringLiteral("myfield2"),
                         QStringLiteral("myfield3")};
        QVariantList vals{item.text(kSubject),
                          allDay ? 1 : 0,
                          DbTime::toDb(start),
                          DbTime::toDb(end),
                          DbTime::toDb(alarm),
                          syncSoundIn(item.text(QStringLiteral("ReminderSoundFile")), row ? row->sound : QString()),
                          item.text(kBody),
                          alarmOn ? 1 : 0,
                          DbTime::toDb(time),
                          alarmOn && alarm < Clock::now() ? 1 : 0,
                          alarmOn && lead ? 1 : 0,
                          alarmOn && lead ? qint64(minutes) * 60 / unit : 0,
                          alarmOn && lead ? unit : 60};
        if (SyncCalendarSeries::repeats(item) || (row && row->series >= 0)) {
            ScheduleSeriesValues v{item.text(kSubject), item.text(kBody), vals.at(5).toString(), start, end, allDay,
                                   alarmOn, lead, qint64(minutes) * 60, alarm, {}, {}, time};
            return syncSeriesIn(db, item, v, row);
        }
        if (at >= 0) return syncUpdate(db, "rctable", "id", rows_.at(at).id, cols, vals) ? rows_.at(at).id : 0;
        cols << QStringLiteral("groupid");
        vals << 0;
        return syncInsert(db, "rctable", cols, vals);
    }

    bool sendOut(int at, StoreItem& item, bool isNew) override
    {
        const Row& row = rows_.at(at);
        bool ok = syncSubject(item, row.subject, isNew);
        // The times (and the reminder) go out only where the row changed
        // them since the last pass: the item keeps its own, which a machine
        // now in another zone reads as other local times.
        if (ok && (isNew || heldBefore.isEmpty() || heldBefore != rowHeld(at))) ok = sendTimes(row, item);
        return ok && item.setProperty(QStringLiteral("ReminderSoundFile"), syncSoundOut(row.sound))
            && item.setProperty(kBody, row.body)
            && SyncCalendarSeries::sendOut(row.series >= 0 ? &series_.list().at(row.series) : nullptr, item);
    }

    QString rowHeld(int at) const override
    {
        const Row& r = rows_.at(at);
        return syncCalendarHeld(r.allDay, r.start, r.end, r.alarmOn, r.remindBefore, r.leadSeconds, r.alarm);
    }
    QString heldTaken() const override { return heldTaken_; }

private:
    struct Row {
        qint64 id;
        QString subject, sound, body;
        QDateTime start, end, alarm;
        QString time;
        bool allDay, alarmOn;
        bool remindBefore;  // myfield1: the alarm is leadSeconds before the start
        qint64 leadSeconds; // myfield2 × myfield3
        int series = -1;    // a repeating series (its index in series_)
        QDateTime lastEnd;  // the end of its last occurrence
    };

    // When it takes place: all day or not, its start and its end (an
    // all-day one ends at the start of the day after its last day).
    SyncField timeField()
    {
        SyncField f;
        f.caption = QStringLiteral("时间");
        f.fromRow = [this](int at) {
            const Row& r = rows_.at(at);
            return QVariant(QVariantList{r.allDay, r.start, r.allDay ? r.end.addSecs(1) : r.end});
        };
        f.fromItem = [](const StoreItem& item) {
            return QVariant(QVariantList{item.property(QStringLiteral("AllDayEvent")).toBool(),
                                         item.moment(QStringLiteral("Start")), item.moment(QStringLiteral("End"))});
        };
        f.toItem = [](StoreItem& item, const QVariant& v) {
            const QVariantList l = v.toList();
            return item.setProperty(QStringLiteral("AllDayEvent"), l.value(0).toBool()) &&
                   item.setProperty(QStringLiteral("Start"), l.value(1).toDateTime()) &&
                   item.setProperty(QStringLiteral("End"), l.value(2).toDateTime());
        };
        return f;
    }

    // The reminder while it is on: a lead before the start ("lead", in
    // minutes) or a time point ("at"). Two leads are the same when they are
    // as long, any other two when they fire at the same moment.
    SyncField alarmField()
    {
        SyncField f;
        f.caption = QStringLiteral("提醒");
        f.fromRow = [this](int at) {
            const Row& r = rows_.at(at);
            if (!r.alarmOn) return QVariant();
            if (r.remindBefore)
                return QVariant(QVariantMap{{QStringLiteral("lead"), int(r.leadSeconds / 60)},
                                            {QStringLiteral("fires"), r.start.addSecs(-r.leadSeconds)}});
            if (!syncHasDay(r.alarm)) return QVariant();
            return QVariant(QVariantMap{{QStringLiteral("at"), r.alarm}, {QStringLiteral("fires"), r.alarm}});
        };
        f.fromItem = [](const StoreItem& item) {
            if (!item.property(QStringLiteral("ReminderSet")).toBool()) return QVariant();
            const QDateTime point = item.moment(QStringLiteral("ReminderTime"));
            if (!IsStoreNoDate(point))
                return QVariant(QVariantMap{{QStringLiteral("at"), point}, {QStringLiteral("fires"), point}});
            const int minutes = item.property(QStringLiteral("ReminderMinutesBeforeStart")).toInt();
            return QVariant(QVariantMap{{QStringLiteral("lead"), minutes},
                                        {QStringLiteral("fires"), item.moment(QStringLiteral("Start")).addSecs(-qint64(minutes) * 60)}});
        };
        f.toItem = [](StoreItem& item, const QVariant& v) {
            if (SyncField::isNone(v)) return item.setProperty(QStringLiteral("ReminderSet"), false);
            const QVariantMap m = v.toMap();
            const QDateTime start = item.moment(QStringLiteral("Start"));
            const bool lead = m.contains(QStringLiteral("lead"));
            const QDateTime point = m.value(QStringLiteral("at")).toDateTime();
            return item.setProperty(QStringLiteral("ReminderTime"), lead ? StoreNoDate() : point) &&
                   item.setProperty(QStringLiteral("ReminderMinutesBeforeStart"),
                                    lead ? m.value(QStringLiteral("lead")).toInt() : int(point.secsTo(start) / 60)) &&
                   item.setProperty(QStringLiteral("ReminderSet"), true);
        };
        f.same = [](const QVariant& a, const QVariant& b) {
            const QVariantMap x = a.toMap(), y = b.toMap();
            const QString lead = QStringLiteral("lead"), fires = QStringLiteral("fires");
            if (x.contains(lead) && y.contains(lead)) return x.value(lead).toInt() == y.value(lead).toInt();
            return x.value(fires).toDateTime() == y.value(fires).toDateTime();
        };
        return f;
    }

    // A series' rule and the dates it leaves out; none for an appointment
    // that does not repeat. Two rules are the same while they give the
    // same dates.
    SyncField repeatField()
    {
        SyncField f;
        f.caption = QStringLiteral("重复");
        f.fromRow = [this](int at) {
            const Row& r = rows_.at(at);
            if (r.series < 0) return QVariant();
            SyncItemView sent;
            (void)SyncCalendarSeries::sendOut(&series_.list().at(r.series), sent);
            return QVariant(QVariantList{sent.property(QStringLiteral("Recurrence")),
                                         sent.property(QStringLiteral("RecurrenceExceptions"))});
        };
        f.fromItem = [](const StoreItem& item) {
            if (!SyncCalendarSeries::repeats(item)) return QVariant();
            return QVariant(QVariantList{item.property(QStringLiteral("Recurrence")),
                                         item.property(QStringLiteral("RecurrenceExceptions"))});
        };
        f.toItem = [](StoreItem& item, const QVariant& v) {
            const QVariantList l = v.toList();
            if (SyncField::isNone(v))
                return item.setProperty(QStringLiteral("Recurrence"), QVariantMap()) &&
                       item.setProperty(QStringLiteral("RecurrenceExceptions"), QVariantList());
            return item.setProperty(QStringLiteral("Recurrence"), l.value(0)) &&
                   item.setProperty(QStringLiteral("RecurrenceExceptions"), l.value(1));
        };
        f.same = [](const QVariant& a, const QVariant& b) {
            const QVariantList x = a.toList(), y = b.toList();
            auto left = [](const QVariant& v) {
                QStringList out;
                for (const QVariant& d : v.toList()) out << d.toString();
                out.sort();
                return out;
            };
            return RruleReader::datesOf(x.value(0), QDate()) == RruleReader::datesOf(y.value(0), QDate()) &&
                   left(x.value(1)) == left(y.value(1));
        };
        return f;
    }

    // The row's times and its reminder as the editor set it (and as the
    // iCalendar export writes it): the lead when 开始前 is set (after the
    // start: below 0), else the time point, before or after the start.
    static bool sendTimes(const Row& row, StoreItem& item)
    {
        bool ok = item.setProperty(QStringLiteral("AllDayEvent"), row.allDay)
            && item.setProperty(QStringLiteral("Start"), row.start)
            && item.setProperty(QStringLiteral("End"), row.allDay ? row.end.addSecs(1) : row.end);
        bool alarmOn = row.alarmOn;
        if (ok && alarmOn && row.remindBefore) {
            ok = item.setProperty(QStringLiteral("ReminderTime"), StoreNoDate())
                && item.setProperty(QStringLiteral("ReminderMinutesBeforeStart"), int(row.leadSeconds / 60));
        } else if (ok && alarmOn && syncHasDay(row.alarm)) {
            ok = item.setProperty(QStringLiteral("ReminderTime"), row.alarm)
                && item.setProperty(QStringLiteral("ReminderMinutesBeforeStart"),
                                    int(row.alarm.secsTo(row.start) / 60));
        } else {
            alarmOn = false;
        }
        return ok && item.setProperty(QStringLiteral("ReminderSet"), alarmOn);
    }

    // A row that stands for its series: kept under the series, changed when
    // the series or a row on its dates changed, starting on its first date.
    void syncAsSeries(Row& row, const SyncCalendarSeries::Series& s)
    {
        const qint64 shift = row.start.secsTo(s.firstStart);
        row.series = int(&s - series_.list().constData());
        row.id = SyncState::seriesRow(s.id);
        row.time = s.time;
        row.start = row.start.addSecs(shift);
        row.end = row.end.addSecs(shift);
        if (row.alarm.isValid()) row.alarm = row.alarm.addSecs(shift);
        row.lastEnd = s.lastEnd;
    }

    // A repeating item into its series, a new series, or the single row it
    // turns into a series; the row's number in the sync state.
    qint64 syncSeriesIn(Database& db, const StoreItem& item, const ScheduleSeriesValues& v, const Row* row)
    {
        const bool isSeries = row && row->series >= 0;
        qint64 startRow = 0;
        const qint64 id = SyncCalendarSeries::takeIn(db, item, v, isSeries ? series_.list().at(row->series).id : 0,
                                                     row && !isSeries ? row->id : 0, &startRow);
        if (id <= 0) return 0;
        // A series is kept under the series, an appointment that no longer
        // repeats under its start-date row (the entry it had gives way).
        return SyncCalendarSeries::repeats(item) ? SyncState::seriesRow(id) : startRow;
    }

    QVector<Row> rows_;
    SyncCalendarSeries series_;
    QDateTime from_, to_;
    QVector<SyncField> fields_;
    SyncField key_;
    QString heldTaken_;
};

// ---- notes -------------------------------------------------------------------

// The text of an in-basket note as stored (legacy rows keep it enciphered).
QString syncNoteText(const QString& stored, const QString& isjm)
{
    return isjm.trimmed() == QLatin1String("2") ? stored : DecryptHex(stored);
}

class SyncNotesMap : public SyncKindMap {
public:
    SyncNotesMap()
    {
        key_ = syncTextField(QStringLiteral("内容"), kBody, [this](int row) { return rows_.at(row).text; });
    }
    StoreItemKind itemKind() const override { return StoreItemKind::Note; }
    const char* stateKind() const override { return SyncState::Notes; }
    RecordKind noticeKind() const override { return RecordKind::InBasket; }
    QString captionFromStore() const override { return QStringLiteral("正在同步便签到墨舟..."); }
    QString labelToStore() const override { return QStringLiteral("正在同步便签到OutLook..."); }

    bool loadRows(Database& db) override
    {
        rows_.clear();
        lastKey_ = -1;
        // Notes are matched on their whole text (a subject is only its first line).
        SqlCursor c(db, QStringLiteral("select keyid,nodetitle,isjm,updatedate,createdate from usernote order by rowid"));
        while (c.next()) {
            if (!rowRead(c.rowNumber())) break;
            rows_ << Row{c.integer(0), syncNoteText(c.textOr(1), c.textOr(2)), c.textOr(3), c.textOr(4)};
        }
        return !c.failed();
    }
    // A new note takes the key after the largest: one made after the
    // largest was deleted has its number, and another creation time.
    QString rowBorn(int row) const override { return rows_.at(row).created; }
    QString bornTaken() const override { return bornTaken_; }
    int rowCount() const override { return int(rows_.size()); }
    qint64 rowId(int row) const override { return rows_.at(row).key; }
    QString rowTime(int row) const override { return rows_.at(row).time; }
    QStringList rowKeys(int row) const override { return {rows_.at(row).text}; }
    // A note is its text, its key: nothing beside it to merge.
    QString rowTitle(int row) const override { return rows_.at(row).text.section(QLatin1Char('\n'), 0, 0); }
    const QVector<SyncField>& fields() const override { return fields_; }
    const SyncField& keyField() const override { return key_; }
    QString itemKey(const StoreItem& item) const override { return item.text(kBody); }

    qint64 takeIn(Database& db, const StoreItem& item, int at, const QDateTime& time) override
    {
        const QDateTime created = item.moment(QStringLiteral("CreationTime"));
        const QStringList cols{QStringLiteral("nodetitle"), QStringLiteral("isjm"), QStringLiteral("updatedate"),
                               QStringLiteral("createdate")};
        const QVariantList vals{item.text(kBody), QStringLiteral("2"), DbTime::toDb(time),
                                DbTime::toDb(IsStoreNoDate(created) ? time : created)};
        bornTaken_ = at >= 0 ? rows_.at(at).created : vals.at(3).toString();
        // A note keeps the time it was made.
        if (at >= 0)
            return syncUpdate(db, "usernote", "keyid", rows_.at(at).key, cols.mid(0, 3), vals.mid(0, 3)) ? rows_.at(at).key
                                                                                                          : 0;
        // A new note takes the key after the largest at the pass's start,
        // then the next for each further one.
        if (lastKey_ < 0) lastKey_ = db.scalar(QStringLiteral("select max(keyid) from usernote")).toLongLong();
        const qint64 key = lastKey_ + 1;
        if (syncInsert(db, "usernote", QStringList{QStringLiteral("keyid")} + cols, QVariantList{key} + vals) <= 0)
            return 0;
        lastKey_ = key;
        return key;
    }

    bool sendOut(int at, StoreItem& item, bool isNew) override
    {
        (void)isNew;
        return item.setProperty(kBody, rows_.at(at).text);
    }

private:
    struct Row {
        qint64 key;
        QString text;
        QString time;
        QString created;
    };
    QVector<Row> rows_;
    QString bornTaken_;
    qint64 lastKey_ = -1;
    QVector<SyncField> fields_;
    SyncField key_;
};

} // namespace

SyncPasses::SyncPasses(Database& db, ItemStore& store, SyncProgress progress)
    : db_(db), store_(store), progress_(std::move(progress))
{
}

QPair<QString, QString> SyncPasses::nameParts(const QString& name)
{
    if (name.isEmpty() || name.at(0).unicode() < 0x80) return {QString(), name};
    const int first = PersonName::familyLength(name);
    if (name.size() <= first) return {name, name};
    return {name.left(first), name.mid(first)};
}

QPair<QString, QString> SyncPasses::nameParts(const QString& name, const QStringList& surnames)
{
    for (const QString& s : surnames) {
        const QString surname = s.trimmed();
        if (!surname.isEmpty() && surname.size() < name.size() && name.startsWith(surname))
            return {surname, name.mid(surname.size())};
    }
    return nameParts(name);
}

// The map of a kind (the passes' own, contacts into the top level).
static std::unique_ptr<SyncKindMap> syncMapOf(StoreFolderKind kind)
{
    switch (kind) {
    case StoreFolderKind::Contacts: return std::make_unique<SyncContactsMap>(0, 1, true);
    case StoreFolderKind::Tasks: return std::make_unique<SyncTasksMap>();
    case StoreFolderKind::Calendar: return std::make_unique<SyncCalendarMap>();
    case StoreFolderKind::Notes: return std::make_unique<SyncNotesMap>();
    }
    return {};
}

QVector<SyncField> SyncPasses::fields(StoreFolderKind kind)
{
    QVector<SyncField> out = syncMapOf(kind)->fields();
    for (SyncField& f : out) f.fromRow = nullptr;
    return out;
}

SyncField SyncPasses::keyField(StoreFolderKind kind)
{
    SyncField out = syncMapOf(kind)->keyField();
    out.fromRow = nullptr;
    return out;
}

QList<QVariantList> SyncPasses::rowValues(StoreFolderKind kind, bool withKey, QList<qint64>* ids)
{
    std::unique_ptr<SyncKindMap> map = syncMapOf(kind);
    QList<QVariantList> out;
    if (!map->loadRows(db_)) return out;
    for (int row = 0; row < map->rowCount(); ++row) {
        if (ids) *ids << map->rowId(row);
        QVariantList values;
        if (withKey) values << map->keyField().fromRow(row);
        for (const SyncField& f : map->fields()) values << f.fromRow(row);
        out << values;
    }
    return out;
}

QString SyncPasses::progressText(int percent)
{
    if (percent == 0) return QStringLiteral("未开始");
    if (percent == 100) return QStringLiteral("已完成");
    return QStringLiteral("进行中");
}

SyncResult SyncPasses::run(StoreFolderKind kind, int direction)
{
    SyncResult r;
    r.place = store_.place();
    store_.tick = progress_.tick;
    store_.stopped = progress_.stopped;
    std::unique_ptr<StoreFolder> folder = store_.openDefaultFolder(kind);
    if (!folder) {
        // Stopped while the folder was listed: nothing was done.
        if (progress_.stopped && progress_.stopped()) r.reached = r.cancelled = true;
        return r;
    }
    r.reached = true;
    if (direction < 1 || direction > 3) return r;
    std::unique_ptr<SyncKindMap> map = syncMapOf(kind);
    auto driver = std::make_unique<SyncPassDriver>(db_, *folder, *map, progress_, r);
    const bool seriesSettled = kind != StoreFolderKind::Calendar || SyncCalendarSeries::settleState(db_);
    if (seriesSettled && driver->loadState()) {
        if (direction == 2 || direction == 3) driver->fromStore(direction == 3);
        if ((direction == 1 || direction == 3) && !r.cancelled) driver->toStore(direction == 3);
        // A stopped routine leaves the records one side deleted to the next.
        if (!r.cancelled) driver->finish();
    } else if (!seriesSettled || !r.cancelled) {
        r.failed = true;
    }
    // The rows, items and indexes of the routine (100 000 of each take a
    // while to free) are freed beside the windows, after the routine.
    auto held = std::make_shared<std::tuple<std::unique_ptr<SyncPassDriver>, std::unique_ptr<SyncKindMap>,
                                            std::unique_ptr<StoreFolder>>>(std::move(driver), std::move(map),
                                                                           std::move(folder));
    DropBeside([held]() mutable { held.reset(); });
    return r;
}

SyncResult SyncPasses::syncContacts(int direction)
{
    return run(StoreFolderKind::Contacts, direction);
}

SyncResult SyncPasses::syncTasks(int direction)
{
    return run(StoreFolderKind::Tasks, direction);
}

SyncResult SyncPasses::syncCalendar(int direction)
{
    return run(StoreFolderKind::Calendar, direction);
}

SyncResult SyncPasses::syncNotes(int direction)
{
    return run(StoreFolderKind::Notes, direction);
}

SyncResult SyncPasses::importContacts(qint64 targetGroup, bool withInitials)
{
    SyncResult r;
    int level = 1;
    if (targetGroup > 0) {
        SqlCursor c(db_, QStringLiteral("select nodelevel from userinfo where keyid=?"), {targetGroup});
        if (c.next()) level = int(c.integerOr(0, 0)) + 1;
    }
    r.place = store_.place();
    std::unique_ptr<StoreFolder> folder = store_.openDefaultFolder(StoreFolderKind::Contacts);
    if (!folder) return r;
    r.reached = true;
    auto map = std::make_unique<SyncContactsMap>(targetGroup, level, withInitials);
    const int n = folder->count();
    if (progress_.caption) progress_.caption(map->captionFromStore());
    // 取消 ends the import with nothing written: it writes all its contacts
    // or none.
    bool stop = false;
    auto stopped = [this, &stop] { return stop = stop || (progress_.stopped && progress_.stopped()); };
    map->keepGoing = [this, &stopped] {
        if (progress_.tick) progress_.tick();
        return !stopped();
    };
    if (progress_.start) progress_.start(0);
    Transaction t(db_);
    // Names already in the account, and those this import adds, are skipped.
    QSet<QString> names;
    if (!t.isActive() || !map->readNames(db_, names)) {
        if (stopped()) r.cancelled = true;
        else r.failed = true;
        return r;
    }
    if (progress_.start) progress_.start(n);
    QList<QPair<qint64, ChangeKind>> inserted;
    for (int i = 1; i <= n; ++i) {
        if (stopped()) {
            r.cancelled = true;
            r.written = 0;
            return r;
        }
        StoreItemPtr item = folder->item(i);
        if (!item) break;
        const QString why = item->problem();
        if (!why.isEmpty()) {
            r.skippedFiles.append({item->name(), why});
        } else if (!item->isKind(StoreItemKind::Contact)) {
            // An item that is not a contact ends the import.
            break;
        } else if (!names.contains(item->text(kSubject))) {
            QDateTime time = SyncPassDriver::itemTime(*item);
            if (!time.isValid()) time = Clock::now();
            const qint64 id = map->takeIn(db_, *item, -1, time.addMSecs(-time.time().msec()));
            if (id <= 0) {
                r.failed = true;
                r.name(item->name(), QStringLiteral("未能写入墨舟"));
            } else {
                for (const QString& note : item->notes()) r.name(item->name(), note);
                names.insert(item->text(kSubject));
                inserted.append({id, ChangeKind::Inserted});
                ++r.written;
            }
        }
        if (progress_.step) progress_.step();
    }
    r.skipped = int(r.skippedFiles.size());
    ChangeNotices::announceBatch(RecordKind::Contact, inserted);
    if (!t.commit()) r.failed = true;
    // What the import read is freed beside the windows.
    auto held = std::make_shared<std::pair<std::unique_ptr<SyncContactsMap>, std::unique_ptr<StoreFolder>>>(
        std::move(map), std::move(folder));
    DropBeside([held]() mutable { held.reset(); });
    return r;
}
