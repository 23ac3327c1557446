#pragma once
// The icons of a planner item: image indexes into the item source's image
// list, drawn at the item's leading edge. Room is kept in steps of eight;
// the first eight live in the list itself (an item carries a handful at
// most), so a load of many items makes no room for them on the heap.
#include <QVector>
#include <functional>

class PlannerItemIcons {
public:
    static constexpr int Step = 8;

    PlannerItemIcons();

    int count() const { return count_; }
    int capacity() const { return capacity_; }

    // Appends an image index; returns its position.
    int add(int imageIndex);
    // Removes the entry at index (nothing for a position outside the list).
    void remove(int index);
    // The image index at a position; -1 outside the list.
    int items(int index) const;
    int get(int index) const { return items(index); }
    // Copies count, capacity and entries of other.
    void assign(const PlannerItemIcons& other);

    // Called after every Add, Delete and Assign (the owning item repaints).
    std::function<void()> changeHook;

private:
    void notify();
    int& slot(int index) { return index < Step ? first_[index] : more_[index - Step]; }
    int slot(int index) const { return index < Step ? first_[index] : more_[index - Step]; }

    int first_[Step] = {};
    QVector<int> more_; // the entries after the first eight; empty until needed
    int count_ = 0;
    int capacity_ = Step;
};
