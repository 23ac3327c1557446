#pragma once
// A node of the contact group tree: the root "分组", a group or a contact.
#include "contacts/ContactListRow.h"
#include "core/ItemRecord.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

struct ContactTreeNode {
    qint64 keyid = 0;          // 0 for the root
    bool isGroup = true;       // the root counts as a group
    int nodeIndex = 0;         // order among the stored siblings
    qint64 storedParent = 0;   // nodeparentkey as stored (kept when the parent is missing)
    QString text;
    int icon = ContactIconRoot;
    ItemRecord record;
    ContactTreeNode* parent = nullptr;
    int row = 0;               // place among the parent's children
    std::vector<std::unique_ptr<ContactTreeNode>> children;

    ContactTreeNode() = default;
    ContactTreeNode(ContactTreeNode&&) = default;
    ContactTreeNode& operator=(ContactTreeNode&&) = default;
    // Frees the subtree: the members of a large group lie anywhere in the
    // node blocks, so the next ones are fetched while one is freed.
    ~ContactTreeNode();

    bool isRoot() const { return parent == nullptr; }
    // Nodes come from blocks of their own: a tree of many thousand nodes is
    // made and freed at once, which the general heap serves slowly once an
    // earlier tree has been freed into it.
    static void* operator new(std::size_t size);
    static void operator delete(void* node, std::size_t size) noexcept;
    void renumberChildren(size_t from = 0)
    {
        for (size_t i = from; i < children.size(); ++i) children[i]->row = int(i);
    }
};
