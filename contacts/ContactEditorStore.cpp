/*
 * Reads one contact row of userinfo as plain text and writes it, or deletes it, together with the
 * rows that hang on it. A save runs writeRow first, since the key it settles on, given or newly
 * inserted, is what records, links, photos, reminders and labels are stored under. The row that
 * load returns comes back inside the save input, where writeRow compares against it to choose the
 * columns to update. A failing step leaves save with a fresh, not-ok result before the commit, so
 * half-filled ids never reach the caller.
 */
#include "contacts/ContactEditorStore.h"

#include "contacts/ContactRowDeletion.h"

#include "contacts/ContactActionStore.h"
#include "contacts/ContactLabelStore.h"
#include "contacts/ContactRowReader.h"
#include "core/AccountService.h"
#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/PersonName.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"

#include <QSet>

namespace {

const QString kMypic = QStringLiteral("mypic");

} // namespace

// Brings typed editor values to the text form that load keeps, so writeRow can compare the two as
// strings: true becomes "1", the date 5 March 2024 becomes "2024-03-05". A null becomes the empty
// text and so equals a column that was loaded empty.
QString ContactEditorStore::storedText(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::QDateTime) return DbTime::toText(value.toDateTime());
    if (value.typeId() == QMetaType::QDate) return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return ContactRowReader::textOf(value);
}

std::pair<QString, QString> ContactEditorStore::splitName(const QString& name)
{
    const QByteArray bytes = Gbk::encode(name);
    // The length counts encoded bytes, not characters: one Chinese character takes two bytes and
    // yields no split, while "Tom" takes three and gives "T" and "om". The test also makes reading
    // the first byte below valid.
    if (bytes.size() <= 2) return {};
    if (static_cast<unsigned char>(bytes[0]) < 0x80) return {Gbk::decode(bytes.left(1)), Gbk::decode(bytes.mid(1))};
    // A double-byte name: its family name, one character or two.
    const int family = PersonName::familyLength(name);
    // familyLength counts characters, so the cut is made in the name itself and not in its bytes:
    // 王小明 with a family length of 1 gives 王 and 小明.
    return {name.left(family), name.mid(family)};
}

QStringList ContactEditorStore::tableColumns() const
{
    // Empty parts are skipped so that an empty list gives no columns instead of one nameless
    // column.
    return AccountService::getUserinfoColumns().split(QLatin1Char(','), Qt::SkipEmptyParts);
}

std::optional<ContactRow> ContactEditorStore::load(qint64 keyid, bool countReading)
{
    if (keyid <= 0) return std::nullopt;
    // Counted before the select, so the row read below already carries the raised count. coalesce
    // turns a null into 0 first; without it null plus one would stay null.
    if (countReading)
        db_.exec(QStringLiteral("update userinfo set readcount=coalesce(readcount,0)+1 where keyid=? and nodetype=2"),
                 {keyid});
    SqlQuery q(&db_);
    const QString columns = AccountService::getUserinfoColumns();
    // An empty column list stops here, as the statement would otherwise begin with "select ,mypic"
    // and be invalid.
    if (columns.isEmpty() ||
        !RunSql(q, QStringLiteral("select ") + columns + QStringLiteral(",mypic from userinfo where keyid=? and nodetype=2"),
                {keyid}) ||
        q.eof())
        return std::nullopt;
    const ContactRowReader reader(q);
    ContactRow row;
    row.keyid = keyid;
    row.legacy = reader.isLegacy();
    for (int i = 0; i < reader.columns().size(); ++i) {
        const QString c = reader.columns().at(i);
        // The picture is binary and would be spoiled as text; it is fetched as a blob after the
        // loop.
        if (c == kMypic) continue;
        row.columns << c;
        row.values.insert(c, reader.plainAt(i));
    }
    row.picture = q.blob(kMypic);
    row.pictureType = row.value(QStringLiteral("pictype")).trimmed();
    // Only a counted reading changed the row, so a plain load announces nothing.
    if (countReading) ChangeNotices::announce(RecordKind::Contact, keyid, ChangeKind::Updated);
    return row;
}

// Looks up all members with one statement, one bound mark per numeric key: the keys "12", " 7 "
// and "x" give "?,?" with 12 and 7. The order and number of members stay as given.
QVector<ContactCircleMember> ContactEditorStore::resolveCircle(const QVector<ContactCircleMember>& members) const
{
    QVector<ContactCircleMember> out = members;
    QVariantList keys;
    QStringList marks;
    for (const ContactCircleMember& m : members) {
        bool ok = false;
        const qint64 k = m.keyid.trimmed().toLongLong(&ok);
        if (ok) {
            keys << k;
            marks << QStringLiteral("?");
        }
    }
    // Set for all members beforehand, so those without a row, and every early return below,
    // already carry the unknown picture.
    for (ContactCircleMember& m : out) m.icon = 2;
    if (keys.isEmpty()) return out;
    SqlQuery q(&db_);
    // kzfield2 is selected as well because it tells an older row from a plain one, which decides
    // whether name and sex need deciphering.
    if (!RunSql(q,
                QStringLiteral("select keyid,uname,uxb,kzfield2 from userinfo where keyid in (") + marks.join(',') +
                    QLatin1Char(')'),
                keys))
        return out;
    const ContactRowReader row(q);
    // Keyed by contact, since the rows may come back in another order than the members; a contact
    // listed twice is found both times.
    QHash<qint64, std::pair<QString, QString>> found;
    for (; !q.eof(); q.next()) found.insert(row.keyid(), {row.plain(QStringLiteral("uname")), row.plain(QStringLiteral("uxb"))});
    for (ContactCircleMember& m : out) {
        const auto it = found.constFind(m.keyid.trimmed().toLongLong());
        if (it == found.cend()) continue;
        m.name = it->first;
        m.icon = ContactCircle::iconForSex(it->second);
    }
    return out;
}

// Must run inside save's transaction: it returns false without undoing its earlier statements, and
// may have filled part of out by then. A new contact is first inserted as a bare row, so that a
// single update below fills new and existing rows alike.
bool ContactEditorStore::writeRow(const ContactSaveInput& in, ContactSaveResult& out)
{
    const QStringList known = tableColumns();
    const QVariant now = DbTime::toDb(Clock::now());
    SqlQuery q(&db_);
    qint64 key = in.keyid;
    bool exists = false;
    if (key > 0) {
        if (!RunSql(q, QStringLiteral("select keyid from userinfo where keyid=?"), {key})) return false;
        exists = !q.eof();
    }
    // A key whose row has gone meanwhile also ends up here. The contact is then inserted without
    // that key, so out.keyid can differ from in.keyid and later steps must use out.keyid.
    if (!exists) {
        if (!db_.exec(QStringLiteral("insert into userinfo (nodetype,readcount,inserttime,nodeparentkey,nodelevel,"
                                     "nodeindex,kzfield2) values (2,1,?,?,?,?,'2')"),
                      {now, in.placement.parent, in.placement.level, in.placement.index}))
            return false;
        key = db_.lastInsertId();
        out.inserted = true;
    }
    out.keyid = key;

    // Which values go in: everything for a new or an older row, else what
    // differs from the row as loaded.
    const bool writeAll = out.inserted || !in.loaded || in.loaded->legacy || in.loaded->keyid != key;
    QStringList names;
    QVariantList params;
    QSet<QString> written;
    // Collects one assignment and its value together, keeping marks and parameters in step. Column
    // names become part of the statement text, so only names the table has are let through. The
    // first value put for a column wins, which makes the order of the calls below matter.
    auto put = [&](const QString& column, const QVariant& value) {
        if (!known.contains(column) || written.contains(column)) return;
        written.insert(column);
        names << column + QStringLiteral("=?");
        params << value;
    };
    for (auto it = in.values.cbegin(); it != in.values.cend(); ++it) {
        const QString column = it.key().toLower();
        // loaded is read only when writeAll is false, which implies that it holds a row. Comparing
        // texts lets an editor value of true match a stored "1" and be left out.
        if (!writeAll && storedText(it.value()) == in.loaded->value(column)) continue;
        put(column, it.value());
    }
    if (in.loaded && in.loaded->legacy) {
        // An older row becomes a plain one: every column it kept enciphered
        // is written deciphered, also those the editor shows nowhere.
        const QStringList enciphered = CryptFieldList().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& c : in.loaded->columns)
            if (enciphered.contains(c) && !in.values.contains(c)) put(c, in.loaded->value(c));
    }
    put(QStringLiteral("updatetime"), now);
    // Marks the row as plain. This has to go into the same update as the deciphered columns above,
    // otherwise a column still enciphered would later be read as plain text.
    put(QStringLiteral("kzfield2"), QStringLiteral("2"));
    put(QStringLiteral("uisalart"), 1);
    const QString name = in.values.value(QStringLiteral("uname")).toString().trimmed();
    // The initials follow the name, and the CSV export of a group sorts by them; an unchanged name
    // on a plain row leaves them alone.
    if (written.contains(QStringLiteral("uname")) || writeAll)
        put(QStringLiteral("kzfield1"), PinyinInitials(name).toUpper());
    // The picture column is added directly, past put's check, since load also names it apart from
    // the column list. Clear writes NULL into the text and therefore adds no parameter.
    switch (in.portrait) {
    case PortraitChange::Keep: break;
    case PortraitChange::Clear:
        names << QStringLiteral("mypic=NULL");
        put(QStringLiteral("pictype"), QString());
        break;
    case PortraitChange::Replace:
        names << QStringLiteral("mypic=?");
        params << in.portraitJpeg;
        put(QStringLiteral("pictype"), QStringLiteral("jpg"));
        break;
    }
    // The key goes last because its mark in the where clause follows all the assignments.
    params << key;
    if (!db_.exec(QStringLiteral("update userinfo set ") + names.join(QLatin1Char(',')) + QStringLiteral(" where keyid=?"),
                  params))
        return false;

    // Surname and given name, when the row has none yet.
    if (!RunSql(q, QStringLiteral("select text30,text44,inserttime,updatetime from userinfo where keyid=?"), {key}) ||
        q.eof())
        return false;
    const auto [surname, given] = splitName(name);
    const bool noSurname = q.str(QStringLiteral("text30")).isEmpty();
    const bool noGiven = q.str(QStringLiteral("text44")).isEmpty();
    out.insertTime = q.str(QStringLiteral("inserttime"));
    out.updateTime = q.str(QStringLiteral("updatetime"));
    // An empty surname means the name was too short to split. Otherwise each half is filled on its
    // own: with text30 set and text44 empty, only text44 is written.
    if (!surname.isEmpty() && (noSurname || noGiven)) {
        if (noSurname && !db_.exec(QStringLiteral("update userinfo set text30=? where keyid=?"), {surname, key}))
            return false;
        if (noGiven && !db_.exec(QStringLiteral("update userinfo set text44=? where keyid=?"), {given, key}))
            return false;
    }
    return true;
}

ContactSaveResult ContactEditorStore::save(const ContactSaveInput& in)
{
    ContactSaveResult out;
    Transaction t(db_);
    if (!t.isActive()) return out;
    if (!writeRow(in, out)) return ContactSaveResult{};
    const qint64 key = out.keyid;

    ContactActionStore actions(db_);
    for (const ContactRecordRow& r : in.records) {
        // The input is const, so a copy takes the id that insert assigns. Stored records keep
        // theirs, and recordIds stays in the order of records.
        ContactRecordRow copy = r;
        if (copy.isStored()) {
            if (!actions.updateRecord(copy)) return ContactSaveResult{};
        } else if (!actions.insert(key, copy)) {
            return ContactSaveResult{};
        }
        out.recordIds << copy.id;
    }
    for (const ContactRecordRow& l : in.newLinks) {
        ContactRecordRow copy = l;
        if (!actions.insert(key, copy)) return ContactSaveResult{};
        out.linkIds << copy.id;
        // Two links to the same task leave one entry, so the task is announced once.
        if (copy.flag == UserActionTask && !out.linkedTasks.contains(copy.linkid)) out.linkedTasks << copy.linkid;
    }
    ContactPhotoStore photos(db_);
    for (const ContactPhoto& p : in.newPhotos) {
        qint64 id = -1;
        ContactPhotoCopy copy;
        if (!photos.insert(key, p, &id, &copy)) return ContactSaveResult{};
        out.photoIds << id;
        // No file is copied here. The caller gets the list only with a successful result, so a
        // failed save leaves no copied files behind.
        if (!copy.from.isEmpty()) out.copies << copy;
    }
    // Called only now because a new contact has no key before writeRow.
    if (in.writeReminders && !in.writeReminders(key)) return ContactSaveResult{};
    if (!ContactLabelStore(db_).saveContactLabels(in.labelsText, key, &out.labelAdded)) return ContactSaveResult{};

    ChangeNotices::announce(RecordKind::Contact, key, out.inserted ? ChangeKind::Inserted : ChangeKind::Updated);
    ChangeNotices::announceLabels(RecordKind::Contact);
    for (qint64 task : std::as_const(out.linkedTasks)) ChangeNotices::announce(RecordKind::Task, task, ChangeKind::Updated);
    if (!t.commit()) return ContactSaveResult{};
    out.ok = true;
    return out;
}

bool ContactEditorStore::deleteContact(qint64 keyid)
{
    QStringList copiedNames;
    {
        Transaction t(db_);
        if (!t.isActive()) return false;
        if (!ContactRowDeletion::deleteRowsOf(db_, keyid, &copiedNames)) return false;
        if (!t.commit()) return false;
    }
    ContactPhotoStore::removeUnusedCopies(copiedNames);
    return true;
}
