#pragma once
// A planner's registration with an item source: the source calls back
// through it after every change, when one of its items is freed and when the
// source itself goes away.
#include <functional>

class PlannerItemSource;
class PlannerItem;

class PlannerSourceLink {
public:
    PlannerItemSource* source = nullptr;
    std::function<void()> sourceChanged;
    std::function<void(PlannerItem*)> itemFreed;
    std::function<void()> sourceDestroyed;
};
