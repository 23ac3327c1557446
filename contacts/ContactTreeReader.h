#pragma once
// Builds the contact group tree from table userinfo: groups and contacts
// under their parent groups in their stored order, groups before contacts
// at every level, and every row whose parent group is missing directly
// under the root (its stored parent key untouched).
#include "contacts/ContactTreeNode.h"

#include <memory>
#include <optional>

class Database;
class ContactRowReader;

class ContactTreeReader {
public:
    explicit ContactTreeReader(Database& db) : db_(db) {}

    // The root "分组" with the account's groups and contacts; the root alone
    // when the statement fails.
    std::unique_ptr<ContactTreeNode> load() const;
    // One row as a node without children (for a change made elsewhere);
    // none when it is gone.
    std::optional<ContactTreeNode> readNode(qint64 keyid) const;

    // The statement of load(): every row of userinfo in the stored order.
    static QString loadSql();

    static std::unique_ptr<ContactTreeNode> makeRoot();
    static ContactTreeNode makeNode(const ContactRowReader& row);
    // The tree's picture of a contact: "男" anywhere in the sex text gives
    // the male picture, else "女" the female one, else the other.
    static int iconForSex(const QString& sex);
    // Groups before contacts at every level; each kind keeps its order.
    static void sortGroupsFirst(ContactTreeNode& node);

private:
    Database& db_;
};
