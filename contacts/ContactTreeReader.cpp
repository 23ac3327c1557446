#include "contacts/ContactTreeReader.h"

#include "contacts/ContactRowReader.h"
#include "platform/RunSql.h"

#include <QHash>
#include <algorithm>

namespace {

const QString kTreeColumns = QStringLiteral(
    "select kzfield2,keyid,nodeparentkey,nodelevel,nodetype,nodeindex,uemail,uname,uwkaddress,umtel,uxb,uwtlp,uhtlp,"
    "ulevel from userinfo");

} // namespace

std::unique_ptr<ContactTreeNode> ContactTreeReader::makeRoot()
{
    auto root = std::make_unique<ContactTreeNode>();
    root->text = QStringLiteral("分组");
    root->icon = ContactIconRoot;
    root->record.Kind = TIQContactKind;
    root->record.Id = QStringLiteral("0");
    root->record.NodeType = QStringLiteral("1");
    root->record.Name = root->text;
    root->record.RootMark = 1;
    return root;
}

int ContactTreeReader::iconForSex(const QString& sex)
{
    if (sex.contains(QStringLiteral("男"))) return ContactIconMale;
    if (sex.contains(QStringLiteral("女"))) return ContactIconFemale;
    return ContactIconOther;
}

ContactTreeNode ContactTreeReader::makeNode(const ContactRowReader& row)
{
    ContactTreeNode n;
    n.keyid = row.keyid();
    n.isGroup = row.isGroup();
    n.nodeIndex = row.value(QStringLiteral("nodeindex")).toInt();
    n.storedParent = row.value(QStringLiteral("nodeparentkey")).toLongLong();
    TIQ& rec = n.record;
    rec.Kind = TIQContactKind;
    rec.Id = QString::number(n.keyid);
    rec.NodeType = n.isGroup ? QStringLiteral("1") : QStringLiteral("2");
    rec.Name = row.plain(QStringLiteral("uname"));
    rec.Mobile = row.plain(QStringLiteral("umtel"));
    rec.OfficePhone = row.plain(QStringLiteral("uwtlp"));
    rec.HomePhone = row.plain(QStringLiteral("uhtlp"));
    rec.WorkUnit = row.plain(QStringLiteral("uwkaddress"));
    rec.ImportanceText = row.plain(QStringLiteral("ulevel"));
    rec.Importance = rec.ImportanceText.trimmed().toInt();
    rec.Email = row.plain(QStringLiteral("uemail"));
    const QString sex = row.text(QStringLiteral("uxb")).trimmed();
    rec.Sex = row.isLegacy() ? row.plain(QStringLiteral("uxb")).trimmed() : sex;
    n.text = rec.Name;
    n.icon = n.isGroup ? ContactIconGroup : iconForSex(rec.Sex);
    return n;
}

void ContactTreeReader::sortGroupsFirst(ContactTreeNode& node)
{
    std::stable_partition(node.children.begin(), node.children.end(),
                          [](const std::unique_ptr<ContactTreeNode>& c) { return c->isGroup; });
    node.renumberChildren();
    for (auto& c : node.children) sortGroupsFirst(*c);
}

std::unique_ptr<ContactTreeNode> ContactTreeReader::load() const
{
    std::unique_ptr<ContactTreeNode> root = makeRoot();
    SqlQuery q(&db_);
    if (!RunSql(q, kTreeColumns + QStringLiteral(" order by nodelevel,nodeindex"))) return root;
    const ContactRowReader row(q);
    QHash<qint64, ContactTreeNode*> groups;
    groups.reserve(64);
    groups.insert(0, root.get());
    // Rows whose parent group was not read before them wait here.
    std::vector<std::unique_ptr<ContactTreeNode>> waiting;
    for (; !q.eof(); q.next()) {
        auto node = std::make_unique<ContactTreeNode>(makeNode(row));
        ContactTreeNode* raw = node.get();
        const bool parentKnown = !row.value(QStringLiteral("nodeparentkey")).isNull();
        ContactTreeNode* parent = parentKnown ? groups.value(node->storedParent, nullptr) : nullptr;
        if (parent) {
            node->parent = parent;
            parent->children.push_back(std::move(node));
        } else {
            waiting.push_back(std::move(node));
        }
        if (raw->isGroup && !groups.contains(raw->keyid)) groups.insert(raw->keyid, raw);
    }
    // Under the root: a group as its first child, a contact as its last.
    for (auto& node : waiting) {
        node->parent = root.get();
        if (node->isGroup) root->children.insert(root->children.begin(), std::move(node));
        else root->children.push_back(std::move(node));
    }
    sortGroupsFirst(*root);
    return root;
}

std::optional<ContactTreeNode> ContactTreeReader::readNode(qint64 keyid) const
{
    SqlQuery q(&db_);
    if (!RunSql(q, kTreeColumns + QStringLiteral(" where keyid=?"), {keyid}) || q.eof()) return std::nullopt;
    const ContactRowReader row(q);
    return makeNode(row);
}
