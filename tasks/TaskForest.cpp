/*
 * Holds the tasks as a tree in memory and works out which stored positions, parents and levels a
 * move changes. A task lives in a numbered slot: its record, check state and hidden flag in one
 * set of blocks, its parent, children and row in a second set under the same number, with a table
 * and a hash leading from id to slot. Bulk loads fill the slots first and link them in
 * linkPlaced(), while single edits go through the links. After each finished change, a task's row
 * equals its index in its parent's list. Nothing is written to a database here: the move commands
 * return the values to store.
 */
#include "tasks/TaskForest.h"

#include <algorithm>
#include <vector>

namespace {
// Lets childrenOf() return a reference even for an id the forest doesn't hold.
const QVector<int> kNoChildren;
}

void TaskForest::clear()
{
    blocks_.clear();
    linkBlocks_.clear();
    slotIds_.clear();
    freeSlots_.clear();
    // Swapping with a new vector releases the table's memory, which clear() would keep reserved.
    std::vector<quint32>().swap(denseSlots_);
    sparseSlots_.clear();
    count_ = 0;
    roots_.clear();
}

TaskForest::Node* TaskForest::findNode(int id) const
{
    const size_t slot = findSlot(id);
    return slot == kNoSlot ? nullptr : &slotNode(slot);
}

// For ids known to be in the forest. Q_ASSERT vanishes in release builds, so a caller that isn't
// sure must use findNode() and test the pointer.
TaskForest::Node& TaskForest::nodeAt(int id) const
{
    Node* n = findNode(id);
    Q_ASSERT(n);
    return *n;
}

TaskForest::Links* TaskForest::findLinks(int id) const
{
    const size_t slot = findSlot(id);
    return slot == kNoSlot ? nullptr : &slotLinks(slot);
}

TaskForest::Links& TaskForest::linksAt(int id) const
{
    Links* l = findLinks(id);
    Q_ASSERT(l);
    return *l;
}

void TaskForest::addBlock()
{
    // Each place is made by its constructor alone: every member has its
    // initialiser, so the block is not zero-filled first.
    blocks_.push_back(std::make_unique_for_overwrite<Node[]>(kBlockSize));
    // Both lists of blocks grow together, since one slot number addresses a place in each.
    // Existing blocks stay where they are, so pointers and references to nodes and links survive
    // an added block.
    linkBlocks_.push_back(std::make_unique_for_overwrite<Links[]>(kBlockSize));
}

// The table stores the slot plus one, so that 0 can mean no entry: slot 0 is kept as 1. Ids that
// are negative or lie beyond the allowed reach go to the hash, which keeps one huge id from
// blowing up the table.
void TaskForest::indexSlot(int id, size_t slot)
{
    if (id >= 0 && size_t(id) < denseSlots_.size()) {
        denseSlots_[size_t(id)] = quint32(slot + 1);
        return;
    }
    const size_t reach = denseReach(size_t(count_) + 1);
    if (id < 0 || size_t(id) >= reach) {
        sparseSlots_.insert(id, slot);
        return;
    }
    // The table grows to take the id; ids the hash holds that now fall
    // inside it move over.
    const size_t size = std::min(std::max(size_t(id) + 1, denseSlots_.size() * 2), reach);
    // At least doubling keeps ascending ids from growing the table one by one. With 100 entries,
    // id 120 and a reach of 1000, the size is max(121, 200) = 200. The reach caps it but is larger
    // than the id here, so the id fits.
    denseSlots_.resize(size, 0);
    for (auto it = sparseSlots_.begin(); it != sparseSlots_.end();) {
        if (it.key() >= 0 && size_t(it.key()) < size) {
            denseSlots_[size_t(it.key())] = quint32(it.value() + 1);
            it = sparseSlots_.erase(it);
        } else {
            ++it;
        }
    }
    denseSlots_[size_t(id)] = quint32(slot + 1);
}

// Makes the place and its index entry only. The caller must have checked that the id is new, and
// has to set the parent and enter the task in a list of siblings.
TaskForest::Node& TaskForest::addNode(int id)
{
    size_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        slotIds_[slot] = id;
    } else {
        slot = slotIds_.size();
        if (slot / kBlockSize >= blocks_.size()) addBlock();
        slotIds_.push_back(id);
    }
    indexSlot(id, slot);
    ++count_;
    return slotNode(slot);
}

// Doesn't touch the list of children that names the task, nor the task's own children. The callers
// put those right.
void TaskForest::eraseNode(int id)
{
    const size_t slot = findSlot(id);
    if (slot == kNoSlot) return;
    // The cast to unsigned turns a negative id into a very large number, so it fails the size test
    // and is looked for in the hash.
    if (size_t(unsigned(id)) < denseSlots_.size()) denseSlots_[size_t(id)] = 0;
    else sparseSlots_.remove(id);
    --count_;
    slotNode(slot) = Node();
    slotLinks(slot) = Links();
    // RootId marks a free slot, and the loops over slotIds_ skip it. That is why no task may be
    // stored under that id.
    slotIds_[slot] = RootId;
    freeSlots_.push_back(slot);
}

TaskForest::Node* TaskForest::node(int id) { return findNode(id); }

const TaskForest::Node* TaskForest::node(int id) const { return findNode(id); }

const TaskRow* TaskForest::task(int id) const
{
    const Node* n = node(id);
    return n ? &n->task : nullptr;
}

const QVector<int>& TaskForest::childrenOf(int id) const
{
    if (id == RootId) return roots_;
    const Links* l = findLinks(id);
    return l ? l->children : kNoChildren;
}

// The id must be RootId or a task in the forest; unlike childrenOf(), there is no fallback for
// others.
QVector<int>& TaskForest::childList(int id)
{
    return id == RootId ? roots_ : linksAt(id).children;
}

// An unknown id gives RootId, just as a top-level task does, so walks up the tree end there.
int TaskForest::parentOf(int id) const
{
    const Links* l = findLinks(id);
    return l ? l->parent : RootId;
}

int TaskForest::rowOf(int id) const
{
    const Links* l = findLinks(id);
    return l ? l->row : -1;
}

// Top-level tasks have level 0, their children 1. The walk ends only because the links hold no
// loop, which linkPlaced() and move() see to.
int TaskForest::levelOf(int id) const
{
    int level = 0;
    for (int p = parentOf(id); p != RootId; p = parentOf(p)) ++level;
    return level;
}

// A task counts as part of its own subtree, which lets move() and drop() refuse a task as its own
// parent with this one test. With RootId as root the answer is false.
bool TaskForest::inSubtree(int id, int root) const
{
    for (int p = id; p != RootId; p = parentOf(p)) {
        if (p == root) return true;
        if (!contains(p)) return false;
    }
    return false;
}

// Gives parents before their children and siblings in order, without id itself. Children are
// pushed last to first so that the first is taken next: with children 1 and 2, and 3 under 1, the
// result is 1, 3, 2.
QVector<int> TaskForest::descendants(int id) const
{
    QVector<int> out;
    // An explicit stack keeps deep trees off the call stack.
    QVector<int> stack;
    const QVector<int>& first = childrenOf(id);
    for (auto it = first.crbegin(); it != first.crend(); ++it) stack.append(*it);
    while (!stack.isEmpty()) {
        const int n = stack.takeLast();
        out.append(n);
        const QVector<int>& kids = childrenOf(n);
        for (auto it = kids.crbegin(); it != kids.crend(); ++it) stack.append(*it);
    }
    return out;
}

QVector<int> TaskForest::treeOrder() const { return descendants(RootId); }

// Has to follow a change to a list of siblings, because rowOf() and the move commands trust the
// stored row.
void TaskForest::renumber(int parent)
{
    const QVector<int>& kids = childList(parent);
    for (int i = 0; i < kids.size(); ++i) linksAt(kids[i]).row = i;
}

void TaskForest::build(QVector<TaskRow> tasks) { placeAndLink(tasks, false); }

void TaskForest::buildByPosition(QVector<TaskRow> tasks) { placeAndLink(tasks, true); }

void TaskForest::placeAndLink(QVector<TaskRow>& tasks, bool byPosition)
{
    // Each read record is swapped into a place of the forest; the place's
    // old record goes out into the list read (freed with it).
    size_t filled = 0;
    for (TaskRow& t : tasks) {
        if (filled / kBlockSize >= blocks_.size()) addBlock();
        std::swap(slotNode(filled++).task, t);
    }
    linkPlaced(filled, byPosition);
}

// The loader asks for one place per record and fills it directly. A place may still hold a record
// of the previous forest, so the loader must set all the fields. The id index is out of date until
// linkPlaced() has run, so the forest can't be queried meanwhile.
void TaskForest::reloadByPosition(const TaskLoader& load)
{
    size_t filled = 0;
    const bool read = load([this, &filled]() -> TaskRow& {
        if (filled / kBlockSize >= blocks_.size()) addBlock();
        return slotNode(filled++).task;
    });
    // A failed read links zero places, which leaves the forest empty rather than half filled.
    linkPlaced(read ? filled : 0, true);
}

// Gives the bare place, with blocks added as needed. Its record becomes a task of the forest only
// when linkPlaced() runs over it.
TaskRow& TaskForest::recordAt(size_t place)
{
    while (place / kBlockSize >= blocks_.size()) addBlock();
    return slotNode(place).task;
}

void TaskForest::linkPlaced(size_t filled, bool byPosition)
{
    // The places of the previous forest are used again: the records read
    // sit in the first filled ones; each place's list of children keeps
    // its room.
    const size_t oldPlaces = slotIds_.size();
    freeSlots_.clear();
    sparseSlots_.clear();
    count_ = 0;
    roots_.clear();
    // What the links need of each record, read once while it is at hand.
    slotIds_.resize(filled);
    std::vector<int> parentIds(filled), positions(byPosition ? filled : 0);
    size_t reach = 0;
    for (size_t s = 0; s < filled; ++s) {
        Node& n = slotNode(s);
        const int id = n.task.id;
        slotIds_[s] = id;
        if (id >= 0) reach = std::max(reach, size_t(id) + 1);
        parentIds[s] = n.task.parentId;
        if (byPosition) positions[s] = n.task.nodeIndex;
        n.check = checkStateFor(n.task);
        // Loading shows all tasks again, so a filter has to be applied afresh afterwards.
        n.hidden = false;
        Links& l = slotLinks(s);
        l.parent = RootId;
        if (!l.children.isEmpty()) l.children.clear();
        l.row = 0;
    }
    // Sized for the highest id read, within the allowed reach. Ids beyond it land in the hash when
    // indexSlot() gets them.
    denseSlots_.assign(std::min(reach, denseReach(filled)), 0);
    // Each id once, its first record kept; a later record of the same id
    // (or one of the root's id) moves out to the places beyond.
    size_t placed = 0;
    for (size_t s = 0; s < filled; ++s) {
        const int id = slotIds_[s];
        if (id == RootId || contains(id)) continue;
        // Records move up over the skipped ones. With ids 5, 5, 8 the second 5 is skipped and 8 is
        // swapped from place 2 to place 1, leaving the spare record at 2. The links needn't be
        // swapped, since at this point they are all blank.
        if (placed != s) {
            std::swap(slotNode(placed), slotNode(s));
            slotIds_[placed] = id;
            parentIds[placed] = parentIds[s];
            if (byPosition) positions[placed] = positions[s];
        }
        indexSlot(id, placed++);
        ++count_;
    }
    slotIds_.resize(placed);
    // Places beyond the new forest are emptied; whole blocks beyond it go.
    const size_t keptBlocks = (placed + kBlockSize - 1) / kBlockSize;
    for (size_t s = placed; s < std::min(std::max(oldPlaces, filled), keptBlocks * kBlockSize); ++s) {
        slotNode(s) = Node();
        slotLinks(s) = Links();
    }
    blocks_.resize(keptBlocks);
    linkBlocks_.resize(keptBlocks);
    // Parent pass: each task, in the order read, goes under the task its
    // parentid names, unless that would hang it under itself.
    for (size_t s = 0; s < placed; ++s) {
        const int id = slotIds_[s];
        const int pid = parentIds[s];
        // A task that names itself, or a parent not in the forest, keeps RootId as its parent and
        // so becomes top level.
        if (pid == id) continue;
        const size_t ps = findSlot(pid);
        // Breaks loops in the stored parents. If 1 names 2 and 2 names 1, then 1 is hung under 2
        // first; for 2 the walk up from 1 meets 2, so 2 stays at the top.
        if (ps == kNoSlot || inSubtree(pid, id)) continue;
        slotLinks(s).parent = pid;
        slotLinks(ps).children.append(id);
    }
    // Each list of siblings in the manual order: pairs of position and id
    // compare as that column does; ids are unique, so no two pairs tie.
    std::vector<std::pair<int, int>> keyed;
    std::vector<int> counts;
    auto sortList = [&](QVector<int>& ids) {
        // Without positions the order read stands, as the parent pass appended it.
        if (!byPosition || ids.size() < 2) return;
        keyed.clear();
        keyed.reserve(size_t(ids.size()));
        bool idsAscending = true;
        int low = INT_MAX, high = INT_MIN;
        for (int id : std::as_const(ids)) {
            // Positions are kept by slot and were moved along with the records above, so the slot
            // finds the right one.
            const int position = positions[findSlot(id)];
            if (!keyed.empty() && keyed.back().second >= id) idsAscending = false;
            low = std::min(low, position);
            high = std::max(high, position);
            keyed.emplace_back(position, id);
        }
        if (std::is_sorted(keyed.begin(), keyed.end())) return;
        // Computed in 64 bits, because the difference of two extreme int positions would overflow.
        const qint64 span = qint64(high) - low + 1;
        if (idsAscending && span <= ids.size()) {
            // Ids already ascending and few positions: counted into place,
            // equal positions keeping their (id) order.
            counts.assign(size_t(span) + 1, 0);
            for (const auto& k : keyed) ++counts[size_t(k.first - low) + 1];
            for (size_t c = 1; c < counts.size(); ++c) counts[c] += counts[c - 1];
            // Each count has become the first free index for its position. Ids 3, 5, 9 at
            // positions 1, 0, 1 give starts 0 and 1: 3 goes to index 1, 5 to index 0 and 9 to
            // index 2, so the list reads 5, 3, 9.
            for (const auto& k : keyed) ids[counts[size_t(k.first - low)]++] = k.second;
            return;
        }
        std::sort(keyed.begin(), keyed.end());
        for (int i = 0; i < ids.size(); ++i) ids[i] = keyed[size_t(i)].second;
    };
    // One pass over the slots collects the top-level tasks in the order read and finishes each
    // list of children. The roots can be sorted only after it, once their list is complete.
    for (size_t s = 0; s < placed; ++s) {
        Links& l = slotLinks(s);
        if (l.parent == RootId) roots_.append(slotIds_[s]);
        sortList(l.children);
        for (int i = 0; i < l.children.size(); ++i) linksAt(l.children[i]).row = i;
    }
    sortList(roots_);
    for (int i = 0; i < roots_.size(); ++i) linksAt(roots_[i]).row = i;
}

// Appends the task under the parent passed in, not the one its record names. A task already
// present is ignored, and an unknown parent means top level.
void TaskForest::add(const TaskRow& task, int parent)
{
    if (task.id == RootId || contains(task.id)) return;
    if (parent != RootId && !contains(parent)) parent = RootId;
    Node n;
    n.task = task;
    n.check = checkStateFor(task);
    // Taken before the append, when the length of the list is the index the new task will get.
    const int row = int(childList(parent).size());
    addNode(task.id) = std::move(n);
    Links& l = linksAt(task.id);
    l.parent = parent;
    l.row = row;
    childList(parent).append(task.id);
}

void TaskForest::insertChildren(int parent, int at, const TaskRow* tasks, qsizetype count)
{
    if (parent != RootId && !contains(parent)) parent = RootId;
    // This reference stays good while addNode() below adds blocks, since the existing ones don't
    // move.
    QVector<int>& kids = childList(parent);
    at = std::clamp(at, 0, int(kids.size()));
    QVector<int> ids;
    ids.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const TaskRow& task = tasks[i];
        // Each task is indexed as soon as it is added, so a repeated id within the same batch is
        // skipped too.
        if (task.id == RootId || contains(task.id)) continue;
        Node& n = addNode(task.id);
        n.task = task;
        n.check = checkStateFor(task);
        n.hidden = false;
        linksAt(task.id).parent = parent;
        ids.append(task.id);
    }
    // Room is made in one go, so the tail shifts once. Inserting 8 and 9 at 1 into 1, 2, 3 gives
    // 1, 8, 9, 2, 3, and rows are renumbered from index 1 on.
    kids.insert(at, ids.size(), 0);
    std::copy(ids.cbegin(), ids.cend(), kids.begin() + at);
    for (int i = at; i < kids.size(); ++i) linksAt(kids[i]).row = i;
}

void TaskForest::removeSubtree(int id)
{
    const Links* l = findLinks(id);
    if (!l) return;
    const int parent = l->parent;
    // Collected before anything is erased, because eraseNode() blanks the links this walk follows.
    // The parent is copied out above for the same reason.
    const QVector<int> gone = descendants(id);
    childList(parent).removeOne(id);
    for (int d : gone) eraseNode(d);
    eraseNode(id);
    renumber(parent);
}

// The children take the task's place in their own order: removing 2, with children 7 and 8, from
// 1, 2, 3 leaves 1, 7, 8, 3. Only the links change; the parentId in the children's records stays
// as it was.
void TaskForest::removeKeepingChildren(int id)
{
    Links* l = findLinks(id);
    if (!l) return;
    const int parent = l->parent;
    QVector<int>& siblings = childList(parent);
    const int at = int(siblings.indexOf(id));
    // A copy of its own, since eraseNode() empties the task's list.
    const QVector<int> kids = l->children;
    siblings.remove(at);
    for (int i = 0; i < kids.size(); ++i) {
        siblings.insert(at + i, kids[i]);
        linksAt(kids[i]).parent = parent;
    }
    eraseNode(id);
    renumber(parent);
}

// Changes links and rows only; finishMove() brings the records into line. The index counts the new
// siblings without the moved task: moving 1 to index 2 within 1, 2, 3, 4 gives 2, 3, 1, 4.
bool TaskForest::move(int id, int newParent, int index)
{
    Links* l = findLinks(id);
    if (!l) return false;
    if (newParent != RootId && (!contains(newParent) || inSubtree(newParent, id))) return false;
    const int oldParent = l->parent;
    // Taken out before the index is clamped, so that within one parent the largest index is the
    // end of the shortened list.
    childList(oldParent).removeOne(id);
    QVector<int>& kids = childList(newParent);
    index = std::clamp(index, 0, int(kids.size()));
    kids.insert(index, id);
    l->parent = newParent;
    renumber(oldParent);
    if (newParent != oldParent) renumber(newParent);
    return true;
}

// The sort is stable, so tasks that compare equal keep their present order. The function passed
// must be a strict ordering, false for equal records. nodeIndex isn't changed, so sortByPosition()
// can bring the manual order back.
void TaskForest::sort(const std::function<bool(const TaskRow&, const TaskRow&)>& less)
{
    // Each list of siblings is sorted as pairs of id and record, so a
    // comparison looks nothing up.
    std::vector<std::pair<int, const TaskRow*>> keyed;
    auto sortList = [&](QVector<int>& ids) {
        keyed.clear();
        keyed.reserve(size_t(ids.size()));
        for (int id : std::as_const(ids)) keyed.emplace_back(id, &nodeAt(id).task);
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) { return less(*a.second, *b.second); });
        for (int i = 0; i < ids.size(); ++i) ids[i] = keyed[size_t(i)].first;
    };
    sortList(roots_);
    renumber(RootId);
    for (size_t slot = 0; slot < slotIds_.size(); ++slot) {
        if (slotIds_[slot] == RootId) continue;
        Links& l = slotLinks(slot);
        if (l.children.size() < 2) continue;
        sortList(l.children);
        for (int i = 0; i < l.children.size(); ++i) linksAt(l.children[i]).row = i;
    }
}

void TaskForest::sortByPosition()
{
    // Pairs of position and id compare as the manual order does; ids are
    // unique, so no two pairs tie and a plain sort keeps nothing to chance.
    std::vector<std::pair<int, int>> keyed;
    auto sortList = [&](QVector<int>& ids) {
        keyed.clear();
        keyed.reserve(size_t(ids.size()));
        for (int id : std::as_const(ids)) keyed.emplace_back(nodeAt(id).task.nodeIndex, id);
        // A list already in order reports false, and its rows are left alone because they are
        // still right.
        if (std::is_sorted(keyed.begin(), keyed.end())) return false;
        std::sort(keyed.begin(), keyed.end());
        for (int i = 0; i < ids.size(); ++i) ids[i] = keyed[size_t(i)].second;
        return true;
    };
    if (sortList(roots_)) renumber(RootId);
    for (size_t slot = 0; slot < slotIds_.size(); ++slot) {
        if (slotIds_[slot] == RootId) continue;
        Links& l = slotLinks(slot);
        if (l.children.size() < 2 || !sortList(l.children)) continue;
        for (int i = 0; i < l.children.size(); ++i) linksAt(l.children[i]).row = i;
    }
}

bool TaskForest::passesFilter(const TaskRow& task, int mode, bool box, const QDate& today)
{
    const bool done = task.isCompleted();
    // With box off, mode 0 shows the unfinished tasks and any other mode shows all. With box on, 0
    // is not among the cases and shows all.
    if (!box) return mode == 0 ? !done : true;
    switch (mode) {
    case -1:
        return !done;
    case 100:
        return done;
    case 1:
    case 3:
    case 5:
    case 7:
    case 30:
        if (!done) return true;
        // With mode 7 and today the 10th, the limit is the 3rd and the date must be later, so the
        // 4th to the 10th pass: seven days with today. A finished task without a valid completion
        // time is left out.
        return task.completionTime.isValid() && task.completionTime.date() > today.addDays(-mode);
    default:
        return true;
    }
}

// Judges each task by itself: hiding a parent doesn't set the flag on its children. Hidden tasks
// keep their rows, which is why the move commands have to step over them.
void TaskForest::applyFilter(int mode, bool box, const QDate& today)
{
    for (size_t slot = 0; slot < slotIds_.size(); ++slot)
        if (slotIds_[slot] != RootId) slotNode(slot).hidden = !passesFilter(slotNode(slot).task, mode, box, today);
}

Qt::CheckState TaskForest::checkStateFor(const TaskRow& task)
{
    return task.progress == 100 ? Qt::Checked : Qt::Unchecked;
}

// Returns each change with the old and new state, the task itself first and flagged true, the ones
// that follow from it flagged false. Nothing is returned if the task already has the state.
// Progress in the records isn't touched.
QVector<TaskForest::CheckChange> TaskForest::setCheck(int id, Qt::CheckState state, bool track)
{
    QVector<CheckChange> changes;
    Node* n = node(id);
    if (!n || n->check == state) return changes;
    changes.append({id, n->check, state, true});
    n->check = state;
    if (!track) return changes;
    // A partial state describes a mixture, so it isn't handed down to the descendants.
    if (state != Qt::PartiallyChecked) {
        for (int d : descendants(id)) {
            Node& c = nodeAt(d);
            if (c.check == state) continue;
            changes.append({d, c.check, state, false});
            c.check = state;
        }
    }
    for (int p = parentOf(id); p != RootId; p = parentOf(p)) {
        Node& pn = nodeAt(p);
        const QVector<int>& kids = childrenOf(p);
        bool anyChecked = false, anyOther = false;
        for (int c : kids) {
            const Qt::CheckState s = nodeAt(c).check;
            if (s == Qt::Checked) anyChecked = true;
            if (s != Qt::Checked) anyOther = true;
            // A partial child counts on both sides, which makes its parent partial even when it is
            // the only child.
            if (s == Qt::PartiallyChecked) anyChecked = true;
        }
        const Qt::CheckState follows = anyChecked && anyOther ? Qt::PartiallyChecked
                                       : anyChecked           ? Qt::Checked
                                                              : Qt::Unchecked;
        // An ancestor's state depends on its children alone, so once one doesn't change, those
        // above it can't change either.
        if (kids.isEmpty() || follows == pn.check) break;
        changes.append({p, pn.check, follows, false});
        pn.check = follows;
    }
    return changes;
}

// Runs after move(), with the parent and level noted before it. An empty optional in a write means
// that value stays as stored.
TaskForest::MoveResult TaskForest::finishMove(int id, int oldParent, int oldLevel)
{
    MoveResult r;
    r.id = id;
    Node& m = nodeAt(id);
    const Links& ml = linksAt(id);
    const int parent = ml.parent;
    const int level = levelOf(id);
    // Top level is stored as parent 0, whatever value RootId has.
    m.task.parentId = parent == RootId ? 0 : parent;
    m.task.nodeIndex = ml.row;
    r.writes.append({id, ml.row, m.task.parentId, level});
    // Every sibling whose stored position no longer matches its place is
    // renumbered, in the new place and, after a change of parent, in the
    // old one, so the order shown is the order the next load gives.
    auto renumberStored = [&](int p) {
        // Only differing positions are written. With A, B, C, D stored at 0 to 3 and D moved
        // before B, the writes are D 1, B 2 and C 3; A stays at 0.
        for (int s : childList(p)) {
            if (s == id) continue;
            Node& sn = nodeAt(s);
            const int row = linksAt(s).row;
            if (sn.task.nodeIndex == row) continue;
            sn.task.nodeIndex = row;
            r.writes.append({s, row, std::nullopt, std::nullopt});
        }
    };
    renumberStored(parent);
    if (oldParent != parent) renumberStored(oldParent);
    // A move to another depth takes the stored levels of the subtree along.
    if (level != oldLevel) {
        // Descendants keep their parents and positions, so the level is all that is written for
        // them.
        for (int d : descendants(id)) r.writes.append({d, std::nullopt, std::nullopt, levelOf(d)});
    }
    return r;
}

std::optional<TaskForest::MoveResult> TaskForest::moveOut(int id)
{
    const Links* n = findLinks(id);
    if (!n || n->parent == RootId) return std::nullopt;
    const int oldParent = n->parent;
    const int oldLevel = levelOf(id);
    const int grand = parentOf(oldParent);
    // The task lands right after its former parent. It wasn't in that list before, so the index
    // needs no correction.
    if (!move(id, grand, rowOf(oldParent) + 1)) return std::nullopt;
    return finishMove(id, oldParent, oldLevel);
}

// The nearest visible sibling above becomes the new parent, with the task as its last child.
// Without one there is nowhere to go, and nothing changes.
std::optional<TaskForest::MoveResult> TaskForest::moveIn(int id)
{
    const Links* n = findLinks(id);
    if (!n) return std::nullopt;
    const QVector<int>& siblings = childrenOf(n->parent);
    int target = RootId;
    for (int i = n->row - 1; i >= 0; --i) {
        if (!nodeAt(siblings[i]).hidden) {
            target = siblings[i];
            break;
        }
    }
    if (target == RootId) return std::nullopt;
    const int oldParent = n->parent;
    const int oldLevel = levelOf(id);
    if (!move(id, target, int(childrenOf(target).size()))) return std::nullopt;
    MoveResult r = finishMove(id, oldParent, oldLevel);
    // Names the new parent so that the caller can open it and the moved task stays in view.
    r.expandId = target;
    return r;
}

std::optional<TaskForest::MoveResult> TaskForest::moveUp(int id)
{
    const Links* n = findLinks(id);
    if (!n) return std::nullopt;
    const QVector<int>& siblings = childrenOf(n->parent);
    for (int i = n->row - 1; i >= 0; --i) {
        if (nodeAt(siblings[i]).hidden) continue;
        const int parent = n->parent;
        const int level = levelOf(id);
        // The moved task stands after sibling i, so taking it out doesn't shift i. Hidden siblings
        // are jumped: with 2 hidden in 1, 2, 3, moving 3 up gives 3, 1, 2.
        move(id, parent, i);
        return finishMove(id, parent, level);
    }
    return std::nullopt;
}

std::optional<TaskForest::MoveResult> TaskForest::moveDown(int id)
{
    const Links* n = findLinks(id);
    if (!n) return std::nullopt;
    const QVector<int>& siblings = childrenOf(n->parent);
    // With 2 hidden in 1, 2, 3, 4, moving 1 down stops at 3, index 2, and gives 2, 3, 1, 4.
    for (int i = n->row + 1; i < siblings.size(); ++i) {
        if (nodeAt(siblings[i]).hidden) continue;
        const int parent = n->parent;
        const int level = levelOf(id);
        // Counted without the moved task, the place after sibling i is i.
        move(id, parent, i);
        return finishMove(id, parent, level);
    }
    return std::nullopt;
}

std::optional<TaskForest::MoveResult> TaskForest::drop(int id, int target, DropPosition position)
{
    // Dropping a task on itself or on one of its descendants is refused here.
    if (!contains(id) || !contains(target) || inSubtree(target, id)) return std::nullopt;
    const int oldParent = parentOf(id);
    const int oldLevel = levelOf(id);
    int newParent = target;
    // A drop on a task makes the moved one its first child, whereas moveIn() appends it as the
    // last.
    int index = 0;
    if (position != DropPosition::On) {
        newParent = parentOf(target);
        index = rowOf(target) + (position == DropPosition::Below ? 1 : 0);
        // move() counts without the moved task, so a place further down the same list shifts by
        // one. Dropping 1 below 3 in 1, 2, 3 gives index 3, corrected to 2, and the order 2, 3, 1.
        if (newParent == oldParent && rowOf(id) < rowOf(target)) --index;
    }
    if (!move(id, newParent, index)) return std::nullopt;
    MoveResult r = finishMove(id, oldParent, oldLevel);
    if (newParent != RootId) r.expandId = newParent;
    return r;
}
