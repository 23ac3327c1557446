#include "contacts/ContactTreeReader.h"

#include "contacts/ContactRowReader.h"
#include "platform/SqlCursor.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

const QString kTreeColumns = QStringLiteral(
    "select kzfield2,keyid,nodeparentkey,nodelevel,nodetype,nodeindex,uemail,uname,uwkaddress,umtel,uxb,uwtlp,uhtlp,"
    "ulevel from userinfo");

} // namespace

QString ContactTreeReader::loadSql() { return kTreeColumns + QStringLiteral(" order by nodelevel,nodeindex"); }

std::unique_ptr<ContactTreeNode> ContactTreeReader::makeRoot()
{
    auto root = std::make_unique<ContactTreeNode>();
    root->text = QStringLiteral("分组");
    root->icon = ContactIconRoot;
    root->record.kind = ItemRecordContactList;
    root->record.id = QStringLiteral("0");
    root->record.nodeType = QStringLiteral("1");
    root->record.name = root->text;
    root->record.rootMark = 1;
    return root;
}

int ContactTreeReader::iconForSex(const QString& sex)
{
    if (sex.contains(QChar(u'男'))) return ContactIconMale;
    if (sex.contains(QChar(u'女'))) return ContactIconFemale;
    return ContactIconOther;
}

// Named, not anonymous: ContactTreeLoad::State, a class
// the header declares, holds these types.
namespace ContactTreeDetail {

// The positions of the tree's columns in a row, found once per statement.
struct ContactTreeColumns {
    explicit ContactTreeColumns(const ContactRowReader& row)
        : nodeindex(row.positionOf(QStringLiteral("nodeindex"))),
          nodeparentkey(row.positionOf(QStringLiteral("nodeparentkey"))),
          uname(row.positionOf(QStringLiteral("uname"))), umtel(row.positionOf(QStringLiteral("umtel"))),
          uwtlp(row.positionOf(QStringLiteral("uwtlp"))), uhtlp(row.positionOf(QStringLiteral("uhtlp"))),
          uwkaddress(row.positionOf(QStringLiteral("uwkaddress"))), ulevel(row.positionOf(QStringLiteral("ulevel"))),
          uemail(row.positionOf(QStringLiteral("uemail"))), uxb(row.positionOf(QStringLiteral("uxb")))
    {
    }
    int nodeindex, nodeparentkey, uname, umtel, uwtlp, uhtlp, uwkaddress, ulevel, uemail, uxb;
};

// The texts that repeat over the rows of one load, each column its own,
// as stored and as deciphered from older rows.
struct ContactTreeRepeats {
    SqlRepeatedText sex, importance, unit{64};
    SqlRepeatedText oldSex, oldImportance, oldUnit{64};
};

// Fills a new node from the row.
void readContactTreeNode(const ContactRowReader& row, const ContactTreeColumns& at, ContactTreeRepeats& seen,
                         ContactTreeNode& n)
{
    n.keyid = row.keyid();
    n.isGroup = row.isGroup();
    n.nodeIndex = int(row.integerAt(at.nodeindex));
    n.storedParent = row.integerAt(at.nodeparentkey);
    ItemRecord& rec = n.record;
    rec.kind = ItemRecordContactList;
    rec.id = ContactRowReader::keyText(n.keyid);
    rec.nodeType = n.isGroup ? QStringLiteral("1") : QStringLiteral("2");
    rec.name = row.plainAt(at.uname);
    rec.mobile = row.plainAt(at.umtel);
    rec.officePhone = row.plainAt(at.uwtlp);
    rec.homePhone = row.plainAt(at.uhtlp);
    rec.workUnit = row.plainAt(at.uwkaddress, seen.unit, seen.oldUnit);
    rec.importanceText = row.plainAt(at.ulevel, seen.importance, seen.oldImportance);
    rec.importance = QStringView(rec.importanceText).trimmed().toInt();
    rec.email = row.plainAt(at.uemail);
    // The sex as stored (or deciphered), without blanks.
    rec.sex = row.plainAt(at.uxb, seen.sex, seen.oldSex).trimmed();
    n.text = rec.name;
    n.icon = n.isGroup ? ContactIconGroup : ContactTreeReader::iconForSex(rec.sex);
}

} // namespace ContactTreeDetail
using namespace ContactTreeDetail;

ContactTreeNode ContactTreeReader::makeNode(const ContactRowReader& row)
{
    ContactTreeNode n;
    ContactTreeRepeats seen;
    readContactTreeNode(row, ContactTreeColumns(row), seen, n);
    return n;
}

void ContactTreeReader::sortGroupsFirst(ContactTreeNode& node)
{
    std::stable_partition(node.children.begin(), node.children.end(),
                          [](const std::unique_ptr<ContactTreeNode>& c) { return c->isGroup; });
    node.renumberChildren();
    for (auto& c : node.children) sortGroupsFirst(*c);
}

namespace ContactTreeDetail {

// A group that takes members while the tree is read: whether a contact is
// among them, and whether a group came after one (only then do its members
// need putting groups first).
struct ContactTreeParent {
    ContactTreeNode* node = nullptr;
    bool hasContact = false;
    bool unordered = false;

    void adopt(std::unique_ptr<ContactTreeNode> child)
    {
        if (!child->isGroup) hasContact = true;
        else if (hasContact) unordered = true;
        child->parent = node;
        child->row = int(node->children.size());
        node->children.push_back(std::move(child));
    }
};

void putGroupsFirst(ContactTreeNode& node)
{
    std::stable_partition(node.children.begin(), node.children.end(),
                          [](const std::unique_ptr<ContactTreeNode>& c) { return c->isGroup; });
    node.renumberChildren();
}

} // namespace ContactTreeDetail
using namespace ContactTreeDetail;

// The state of one read of the tree, kept between its slices.
struct ContactTreeLoad::State {
    explicit State(Database& db) : root(ContactTreeReader::makeRoot()), cursor(db, ContactTreeReader::loadSql()), row(cursor), at(row)
    {
        groups.reserve(64);
        groups.insert(0, {root.get()});
    }
    std::unique_ptr<ContactTreeNode> root;
    SqlCursor cursor;
    const ContactRowReader row;
    const ContactTreeColumns at;
    ContactTreeRepeats seen;
    QHash<qint64, ContactTreeParent> groups;
    // The parent of the row before, reused while rows share it (until the
    // next group is added, which may move the entries).
    qint64 lastKey = 0;
    ContactTreeParent* last = nullptr;
    // Rows whose parent group was not read before them wait here.
    std::vector<std::unique_ptr<ContactTreeNode>> waiting;
    bool done = false;
};

ContactTreeLoad::ContactTreeLoad(Database& db) : s_(std::make_unique<State>(db)) { s_->done = s_->cursor.failed(); }

ContactTreeLoad::~ContactTreeLoad() = default;

bool ContactTreeLoad::failed() const { return s_->cursor.failed(); }

bool ContactTreeLoad::step(int rows)
{
    State& s = *s_;
    for (int n = 0; !s.done && n < rows; ++n) {
        if (!s.cursor.next()) {
            s.done = true;
            break;
        }
        auto node = std::make_unique<ContactTreeNode>();
        readContactTreeNode(s.row, s.at, s.seen, *node);
        ContactTreeNode* raw = node.get();
        ContactTreeParent* parent = nullptr;
        if (!s.row.isNullAt(s.at.nodeparentkey)) {
            if (s.last && s.lastKey == raw->storedParent) {
                parent = s.last;
            } else {
                const auto found = s.groups.find(raw->storedParent);
                parent = found == s.groups.end() ? nullptr : &found.value();
                s.last = parent;
                s.lastKey = raw->storedParent;
            }
        }
        if (parent) parent->adopt(std::move(node));
        else s.waiting.push_back(std::move(node));
        if (raw->isGroup && !s.groups.contains(raw->keyid)) {
            s.groups.insert(raw->keyid, {raw});
            s.last = nullptr;
        }
    }
    return s.done;
}

std::unique_ptr<ContactTreeNode> ContactTreeLoad::finish()
{
    step(std::numeric_limits<int>::max());
    State& s = *s_;
    // A step that failed leaves the root alone, as a statement that failed.
    if (s.cursor.failed()) return ContactTreeReader::makeRoot();
    std::unique_ptr<ContactTreeNode> root = std::move(s.root);
    // Under the root: a group as its first child, a contact as its last.
    for (auto& node : s.waiting) {
        node->parent = root.get();
        if (node->isGroup) root->children.insert(root->children.begin(), std::move(node));
        else root->children.push_back(std::move(node));
    }
    // Groups before contacts at every level: only the parents that took a
    // group after a contact are put in order.
    putGroupsFirst(*root);
    for (auto it = s.groups.cbegin(); it != s.groups.cend(); ++it)
        if (it.key() != 0 && it.value().unordered) putGroupsFirst(*it.value().node);
    return root;
}

std::unique_ptr<ContactTreeNode> ContactTreeReader::load() const { return ContactTreeLoad(db_).finish(); }

int ContactTreeReader::rowCount() const
{
    SqlCursor c(db_, QStringLiteral("select count(*) from userinfo"));
    return c.next() ? int(c.integerOr(0, 0)) : 0;
}

std::optional<ContactTreeNode> ContactTreeReader::readNode(qint64 keyid) const
{
    SqlCursor c(db_, kTreeColumns + QStringLiteral(" where keyid=?"), {keyid});
    if (!c.next()) return std::nullopt;
    const ContactRowReader row(c);
    return makeNode(row);
}
