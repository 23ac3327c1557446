#include "contacts/ContactTreeNode.h"

#include <algorithm>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// Blocks aligned to their size, so a node finds its block from its address.
// A block whose nodes are all freed is kept for the next tree (a page that
// loads again makes as many nodes as it freed, in memory already at hand),
// up to as many blocks as were ever in use at once; beyond that it goes back
// to the system, except the last one kept for the next node.
constexpr std::size_t kContactNodeBlockBytes = std::size_t(1) << 18;

struct ContactNodeSlot {
    ContactNodeSlot* next;
};

struct ContactNodeBlock {
    ContactNodeBlock* prevOpen = nullptr; // the blocks with free slots
    ContactNodeBlock* nextOpen = nullptr;
    ContactNodeSlot* free = nullptr;      // freed slots
    std::size_t unused = 0;        // slots never handed out, from the end
    std::size_t live = 0;
    bool open = false;
};

constexpr std::size_t contactNodeSlotBytes()
{
    const std::size_t align = alignof(ContactTreeNode) > alignof(ContactNodeSlot) ? alignof(ContactTreeNode) : alignof(ContactNodeSlot);
    const std::size_t size = sizeof(ContactTreeNode) > sizeof(ContactNodeSlot) ? sizeof(ContactTreeNode) : sizeof(ContactNodeSlot);
    return (size + align - 1) / align * align;
}

constexpr std::size_t contactNodeFirstSlot()
{
    const std::size_t align = alignof(ContactTreeNode) > alignof(std::max_align_t) ? alignof(ContactTreeNode)
                                                                                   : alignof(std::max_align_t);
    return (sizeof(ContactNodeBlock) + align - 1) / align * align;
}

constexpr std::size_t kContactNodesPerBlock = (kContactNodeBlockBytes - contactNodeFirstSlot()) / contactNodeSlotBytes();

class ContactNodePool {
public:
    void* take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ContactNodeBlock* b = open_;
        if (!b) {
            if (spare_) {
                b = spare_;
                spare_ = b->nextOpen;
                --spareCount_;
            } else {
                void* memory = std::aligned_alloc(kContactNodeBlockBytes, kContactNodeBlockBytes);
                if (!memory) throw std::bad_alloc();
                b = new (memory) ContactNodeBlock;
            }
            b->free = nullptr;
            b->unused = kContactNodesPerBlock;
            link(b);
            peakInUse_ = std::max(peakInUse_, ++inUse_);
        }
        void* slot;
        if (b->free) {
            slot = b->free;
            b->free = b->free->next;
        } else {
            slot = reinterpret_cast<char*>(b) + contactNodeFirstSlot() + (kContactNodesPerBlock - b->unused) * contactNodeSlotBytes();
            --b->unused;
        }
        ++b->live;
        if (!b->free && b->unused == 0) unlink(b);
        return slot;
    }

    void give(void* node)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* b = reinterpret_cast<ContactNodeBlock*>(reinterpret_cast<std::uintptr_t>(node) & ~(kContactNodeBlockBytes - 1));
        auto* slot = static_cast<ContactNodeSlot*>(node);
        slot->next = b->free;
        b->free = slot;
        --b->live;
        if (!b->open) link(b);
        // An empty block goes unless it is the only one with room.
        if (b->live == 0 && (b->prevOpen || b->nextOpen)) {
            unlink(b);
            --inUse_;
            if (spareCount_ < peakInUse_) {
                b->nextOpen = spare_;
                spare_ = b;
                ++spareCount_;
            } else {
                b->~ContactNodeBlock();
                std::free(b);
            }
        }
    }

private:
    void link(ContactNodeBlock* b)
    {
        b->prevOpen = nullptr;
        b->nextOpen = open_;
        if (open_) open_->prevOpen = b;
        open_ = b;
        b->open = true;
    }
    void unlink(ContactNodeBlock* b)
    {
        if (b->prevOpen) b->prevOpen->nextOpen = b->nextOpen;
        else open_ = b->nextOpen;
        if (b->nextOpen) b->nextOpen->prevOpen = b->prevOpen;
        b->prevOpen = b->nextOpen = nullptr;
        b->open = false;
    }

    std::mutex mutex_;
    ContactNodeBlock* open_ = nullptr;
    // Emptied blocks kept for later nodes, linked by nextOpen.
    ContactNodeBlock* spare_ = nullptr;
    std::size_t spareCount_ = 0;
    std::size_t inUse_ = 0;     // blocks holding nodes or open for them
    std::size_t peakInUse_ = 0;
};

ContactNodePool& contactNodePool()
{
    // Never destroyed: nodes may outlive every other static.
    static ContactNodePool* pool = new ContactNodePool;
    return *pool;
}

// Asks for a node's memory ahead of its freeing.
void fetchNodeAhead(const ContactTreeNode* node)
{
    const char* at = reinterpret_cast<const char*>(node);
    for (std::size_t offset = 0; offset < sizeof(ContactTreeNode); offset += 64) __builtin_prefetch(at + offset, 1);
}

// Asks for the texts a node holds (its memory asked for before).
void fetchTextsAhead(const ContactTreeNode* node)
{
    const ItemRecord& r = node->record;
    for (const QString* text : {&node->text, &r.id, &r.name, &r.mobile, &r.officePhone, &r.homePhone, &r.workUnit,
                                &r.email, &r.sex, &r.importanceText})
        if (const void* d = const_cast<QString*>(text)->data_ptr().d_ptr()) __builtin_prefetch(d, 1);
}

} // namespace

ContactTreeNode::~ContactTreeNode()
{
    if (children.empty()) return;
    // The subtree goes in the order its nodes were made (the order of their
    // slots' addresses), not group by group: their texts then go back to the
    // heap in the order they came from it, which the heap serves far faster
    // than a freeing all over the memory it handed out.
    std::vector<ContactTreeNode*> nodes;
    nodes.reserve(children.size());
    for (auto& c : children) nodes.push_back(c.release());
    children.clear();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        ContactTreeNode* n = nodes[i];
        for (auto& c : n->children) nodes.push_back(c.release());
        n->children.clear();
    }
    std::sort(nodes.begin(), nodes.end(), std::less<ContactTreeNode*>());
    constexpr std::size_t kNodesAhead = 8, kTextsAhead = 4;
    const std::size_t n = nodes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kNodesAhead < n) fetchNodeAhead(nodes[i + kNodesAhead]);
        if (i + kTextsAhead < n) fetchTextsAhead(nodes[i + kTextsAhead]);
        delete nodes[i];
    }
}

void* ContactTreeNode::operator new(std::size_t size)
{
    if (size != sizeof(ContactTreeNode)) return ::operator new(size);
    return contactNodePool().take();
}

void ContactTreeNode::operator delete(void* node, std::size_t size) noexcept
{
    if (!node) return;
    if (size != sizeof(ContactTreeNode)) {
        ::operator delete(node);
        return;
    }
    contactNodePool().give(node);
}
