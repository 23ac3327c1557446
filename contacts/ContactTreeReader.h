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

    // How many rows load() reads (0 when the count fails).
    int rowCount() const;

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

// One read of the tree in slices, for a reload that lets the event loop
// turn between them: step() reads up to rows more rows (true once all are
// read), finish() reads what is left and gives the tree as load() does.
class ContactTreeLoad {
public:
    explicit ContactTreeLoad(Database& db);
    ~ContactTreeLoad();
    ContactTreeLoad(const ContactTreeLoad&) = delete;
    ContactTreeLoad& operator=(const ContactTreeLoad&) = delete;

    bool step(int rows);
    // Whether the statement could not be prepared or a step failed.
    bool failed() const;
    std::unique_ptr<ContactTreeNode> finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};
