#pragma once
// A planner's registration with an item source: the source calls back
// through it after every change, when one of its items is freed and when the
// source itself goes away.
#include <functional>

class TQMCustomSource;
class TQMPlanItem;

class TQMPlannerLink {
public:
    TQMCustomSource* Source = nullptr;
    std::function<void()> SourceChanged;
    std::function<void(TQMPlanItem*)> ItemFreed;
    std::function<void()> SourceDestroyed;
};
