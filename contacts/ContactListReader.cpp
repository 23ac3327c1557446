/*
 * Builds the select statements on userinfo and turns their result rows into list rows.
 * ContactListFill keeps a cursor open together with a reader on it and a row maker, and each step
 * takes up to a given number of rows. The same path therefore serves a read in slices and fill,
 * which asks for everything in one call. Column positions are looked up once per statement and
 * used for each of its rows. A single contact is read by readRow with a cursor of its own.
 */
#include "contacts/ContactListReader.h"

#include "contacts/ContactRowReader.h"
#include "core/AccountService.h"
#include "platform/Gbk.h"
#include "platform/SqlCursor.h"

#include <limits>
#include <memory>
#include <vector>

QString ContactListReader::selectColumns()
{
    return QStringLiteral("select ") + AccountService::getUserinfoColumns() + QStringLiteral(" from userinfo");
}

QString ContactListReader::groupMembersSql(bool byInitials)
{
    return selectColumns() + (byInitials ? QStringLiteral(" where nodeparentkey=? order by nodetype,kzfield1")
                                         : QStringLiteral(" where nodeparentkey=? order by nodetype"));
}

QString ContactListReader::groupMembersUnorderedSql()
{
    return selectColumns() + QStringLiteral(" where nodeparentkey=?");
}

QString ContactListReader::allContactsSql()
{
    return selectColumns() + QStringLiteral(" where nodetype=2 order by uname collate GBK");
}

QString ContactListReader::allContactsUnorderedSql() { return selectColumns() + QStringLiteral(" where nodetype=2"); }

// Spaces around the text do not matter; an empty or other text gets the third icon.
int ContactListReader::iconForSex(const QString& sex)
{
    const QString s = sex.trimmed();
    if (s == QStringLiteral("男")) return ContactIconMale;
    if (s == QStringLiteral("女")) return ContactIconFemale;
    return ContactIconOther;
}

// Named, not anonymous: ContactListFill::State, a class
// the header declares, holds these types.
namespace ContactListDetail {

// Makes the list rows of one statement: the positions of the record's
// columns and of the list's columns are looked up once, for every row.
class ContactListRowMaker {
public:
    ContactListRowMaker(ContactCellRuleSet set, const ContactRowReader& row, const QStringList& columns)
        : set_(set), row_(row), uname_(row.positionOf(QStringLiteral("uname"))),
          umtel_(row.positionOf(QStringLiteral("umtel"))), uwtlp_(row.positionOf(QStringLiteral("uwtlp"))),
          uhtlp_(row.positionOf(QStringLiteral("uhtlp"))), uwkaddress_(row.positionOf(QStringLiteral("uwkaddress"))),
          ubm2_(row.positionOf(QStringLiteral("ubm2"))), uzw_(row.positionOf(QStringLiteral("uzw"))),
          uhtml_(row.positionOf(QStringLiteral("uhtml"))), uxb_(row.positionOf(QStringLiteral("uxb"))),
          ulevel_(row.positionOf(QStringLiteral("ulevel"))), uemail_(row.positionOf(QStringLiteral("uemail"))),
          text1_(row.positionOf(QStringLiteral("text1"))),
          caption_(columns.isEmpty() ? -1 : row.positionOf(columns.first()))
    {
        cells_.reserve(columns.size());
        // Starts at 1 because the first column becomes the caption: from uname, umtel, uemail the
        // cells are umtel and uemail. ContactListModel relies on this when it reads column n from
        // cell n - 1.
        for (qsizetype i = 1; i < columns.size(); ++i) {
            const QString lower = columns[i].toLower();
            cells_.push_back({lower, row.positionOf(lower)});
        }
    }

    // The row of the reader's current row.
    ContactListRow make() const
    {
        ContactListRow r;
        make(r);
        return r;
    }
    // The same written into r, a fresh row (a list of many rows makes each
    // in its place: a row holds dozens of texts, each moved once more
    // otherwise).
    void make(ContactListRow& r) const
    {
        const ContactRowReader& row = row_;
        r.keyid = row.keyid();
        ItemRecord& rec = r.record;
        rec.kind = ItemRecordContactList;
        rec.id = ContactRowReader::keyText(r.keyid);
        r.isGroup = row.isGroup();
        rec.nodeType = r.isGroup ? QStringLiteral("1") : QStringLiteral("2");
        rec.name = row.plainAt(uname_);
        rec.mobile = row.plainAt(umtel_);
        rec.officePhone = row.plainAt(uwtlp_);
        rec.homePhone = row.plainAt(uhtlp_);
        rec.workUnit = row.plainAt(uwkaddress_);
        rec.department = row.plainAt(ubm2_);
        rec.position = row.plainAt(uzw_);
        rec.webPage = row.plainAt(uhtml_);
        // A group leaves here, so its sex, importance and mail fields keep their defaults. It
        // still gets one empty text per column, which keeps its cells as many as a contact's.
        if (r.isGroup) {
            // Only the fills list groups; a group shows its name alone.
            r.caption = rec.name;
            r.icon = ContactIconGroup;
            for (size_t i = 0; i < cells_.size(); ++i) r.cells << QString();
            return;
        }
        rec.sex = row.plainAt(uxb_).trimmed();
        rec.importanceText = row.plainAt(ulevel_);
        // The number is 0 when the text is not a whole number; the text itself is kept beside it,
        // and sorting uses that.
        rec.importance = rec.importanceText.trimmed().toInt();
        rec.email = row.plainAt(uemail_);
        // text1 steps in when uemail is empty or only spaces.
        if (rec.email.trimmed().isEmpty()) rec.email = row.plainAt(text1_);
        // A negative position means no columns were given or the first one was not found; the name
        // then serves as caption.
        if (caption_ < 0) r.caption = rec.name;
        else if (caption_ == uname_) r.caption = rec.name; // the usual first column, read once
        else r.caption = row.plainAt(caption_);
        r.cells.reserve(qsizetype(cells_.size()));
        // A column that was not found gives an empty cell and is not skipped, so the cells after
        // it keep their positions.
        for (const Cell& cell : cells_)
            r.cells << (cell.position < 0 ? QString() : ContactCellRules::cellAt(set_, cell.lower, cell.position, row));
        r.icon = ContactListReader::iconForSex(rec.sex);
    }

private:
    struct Cell {
        QString lower;
        int position;
    };
    ContactCellRuleSet set_;
    // Held by reference, so the reader has to outlive the maker.
    const ContactRowReader& row_;
    int uname_, umtel_, uwtlp_, uhtlp_, uwkaddress_, ubm2_, uzw_, uhtml_, uxb_, ulevel_, uemail_, text1_, caption_;
    std::vector<Cell> cells_;
};

} // namespace ContactListDetail
using namespace ContactListDetail;

// Looks up all positions anew for this one row; for many rows ContactListFill does it once.
ContactListRow ContactListReader::makeRow(ContactCellRuleSet set, const ContactRowReader& row, const QStringList& columns)
{
    return ContactListRowMaker(set, row, columns).make();
}

// On failure rows is left as the caller had it, even if some rows were read; on success its former
// content is replaced.
bool ContactListReader::fill(const QString& sql, const QVariantList& params, const QStringList& columns,
                             QVector<ContactListRow>& rows) const
{
    ContactListFill fill(db_, sql, params, columns);
    fill.step(std::numeric_limits<int>::max());
    if (fill.failed()) return false;
    rows = fill.takeRows();
    return true;
}

// The order of cursor, row and maker matters: each is built on the one before it, and members are
// constructed in the order they are declared and destroyed in reverse.
struct ContactListFill::State {
    State(Database& db, const QString& sql, const QVariantList& params, const QStringList& columns,
          ContactCellRuleSet set)
        : cursor(db, sql, params), row(cursor), maker(set, row, columns)
    {
    }
    SqlCursor cursor;
    const ContactRowReader row;
    const ContactListRowMaker maker;
    QVector<ContactListRow> rows;
    bool done = false;
    // Negative means that no keys are kept.
    int keyColumn = -1;
    QVector<QByteArray> keys;
};

ContactListFill::ContactListFill(Database& db, const QString& sql, const QVariantList& params, const QStringList& columns,
                                 ContactCellRuleSet set)
{
    // Without a statement there is no state: failed() is then true, step() reports the end at once
    // and the row getters give empty lists.
    if (sql.trimmed().isEmpty()) return;
    s_ = std::make_unique<State>(db, sql, params, columns, set);
    // A statement that failed to start counts as done, so step never asks its cursor for a row.
    s_->done = s_->cursor.failed();
}

ContactListFill::~ContactListFill() = default;

bool ContactListFill::failed() const { return !s_ || s_->cursor.failed(); }

// True means that the cursor gave no further row, whether at the end or through an error, so
// failed() has to be asked as well. The end shows only when a row is asked for in vain: 400 rows
// in steps of 200 return false twice and true on the third call.
bool ContactListFill::step(int rows)
{
    if (!s_) return true;
    State& s = *s_;
    for (int n = 0; !s.done && n < rows; ++n) {
        if (!s.cursor.next()) {
            s.done = true;
        } else {
            // The row is made in its place in the list, and its key is added in the same pass, so
            // keys[i] belongs to rows[i] as long as the key column was set before the first step.
            s.maker.make(s.rows.emplaceBack());
            if (s.keyColumn >= 0) s.keys << Gbk::encode(s.cursor.textOr(s.keyColumn));
        }
    }
    return s.done;
}

void ContactListFill::keepStoredKeys(const QString& column)
{
    if (s_) s_->keyColumn = s_->row.positionOf(column);
}

const QVector<QByteArray>& ContactListFill::storedKeys() const
{
    // The function returns a reference, so the empty list has to outlive the call.
    static const QVector<QByteArray> none;
    return s_ ? s_->keys : none;
}

const QVector<ContactListRow>& ContactListFill::rows() const
{
    static const QVector<ContactListRow> none;
    return s_ ? s_->rows : none;
}

// Only the rows are moved out; the stored keys stay and can still be read. Meant for the end of
// the read, since rows and keys no longer match in number afterwards.
QVector<ContactListRow> ContactListFill::takeRows() { return s_ ? std::move(s_->rows) : QVector<ContactListRow>(); }

// Gives nullopt when the statement yields no row. The cells are made by the Refresh rules, whereas
// a ContactListFill uses the rule set its caller chose.
std::optional<ContactListRow> ContactListReader::readRow(qint64 keyid, const QStringList& columns) const
{
    SqlCursor c(db_, selectColumns() + QStringLiteral(" where keyid=?"), {keyid});
    if (!c.next()) return std::nullopt;
    const ContactRowReader row(c);
    return makeRow(ContactCellRuleSet::Refresh, row, columns);
}
