/*
 * Keeps two process-wide stores, view factories and tool callbacks, beside a constant table of
 * captions and start numbers. Whether a view or tool is available is answered from the stores
 * alone, and captions and numbers come from the table alone, so a kind can have a caption and a
 * start number while has() is false for it.
 */
#include "core/ModuleRegistry.h"

#include <array>
#include <vector>

namespace {
// An entry is never erased: taking a view away only empties its factory, so a view registered
// again keeps its old place in views().
struct RegisteredView {
    ViewKind kind;
    ModuleViewFactory factory;
};

std::vector<RegisteredView>& registeredViews()
{
    static std::vector<RegisteredView> v;
    return v;
}

// The pointer leads into the vector, and adding an entry may move them all, so use it before the
// next registration and don't keep it.
RegisteredView* registered(ViewKind kind)
{
    for (RegisteredView& r : registeredViews())
        if (r.kind == kind) return &r;
    return nullptr;
}

// The views the program knows: caption and stored start number.
struct ViewTableRow {
    ViewKind kind;
    const char* caption;
    int startNumber;
};
// The numbers from 0 up must have no gap, because startViews() stops at the first one it can't
// find. The rows themselves may stand in any order.
constexpr ViewTableRow kViewRows[] = {
    {ViewKind::Today, "墨舟今日", 0},  {ViewKind::InBasket, "工作篮", 1},   {ViewKind::Schedule, "日程表", 2},
    {ViewKind::Task, "任务", 3},       {ViewKind::Contact, "人脉", 4},   {ViewKind::Document, "日记资料", 5},
    {ViewKind::Memo, "备忘录", 6},     {ViewKind::Goal, "目标", 7},      {ViewKind::Sayings, "墨舟资讯", -1},
};

const ViewTableRow* viewTableRowOf(ViewKind kind)
{
    for (const ViewTableRow& r : kViewRows)
        if (r.kind == kind) return &r;
    return nullptr;
}

std::array<std::function<void()>, size_t(ModuleTool::Count)>& moduleTools()
{
    static std::array<std::function<void()>, size_t(ModuleTool::Count)> t;
    return t;
}
} // namespace

void ModuleRegistry::setFactory(ViewKind kind, ModuleViewFactory factory)
{
    // An empty factory for a kind that was never registered adds no entry.
    if (RegisteredView* r = registered(kind)) r->factory = std::move(factory);
    else if (factory) registeredViews().push_back({kind, std::move(factory)});
}

bool ModuleRegistry::has(ViewKind kind)
{
    const RegisteredView* r = registered(kind);
    return r && bool(r->factory);
}

ModuleView* ModuleRegistry::create(ViewKind kind, QWidget* parent)
{
    const RegisteredView* r = registered(kind);
    return r && r->factory ? r->factory(parent) : nullptr;
}

QList<ViewKind> ModuleRegistry::views()
{
    QList<ViewKind> out;
    for (const RegisteredView& r : registeredViews())
        if (r.factory) out << r.kind;
    return out;
}

QString ModuleRegistry::caption(ViewKind kind)
{
    const ViewTableRow* r = viewTableRowOf(kind);
    return r ? QString::fromUtf8(r->caption) : QString();
}

std::optional<ViewKind> ModuleRegistry::startViewOfNumber(int number)
{
    // The test for >= 0 keeps -1 from matching a row that merely has no start number: asking for
    // -1 gives none, not Sayings.
    for (const ViewTableRow& r : kViewRows)
        if (r.startNumber >= 0 && r.startNumber == number) return r.kind;
    return std::nullopt;
}

int ModuleRegistry::startNumberOf(ViewKind kind)
{
    const ViewTableRow* r = viewTableRowOf(kind);
    return r ? r->startNumber : -1;
}

QList<ViewKind> ModuleRegistry::startViews()
{
    QList<ViewKind> out;
    // With the numbers 0 to 7 in the table, n = 8 finds no row and ends the loop. Views without a
    // factory are listed too; has() tells them apart.
    for (int n = 0;; ++n) {
        const std::optional<ViewKind> kind = startViewOfNumber(n);
        if (!kind) return out;
        out << *kind;
    }
}

void ModuleRegistry::setTool(ModuleTool tool, std::function<void()> run) { moduleTools()[size_t(tool)] = std::move(run); }

bool ModuleRegistry::hasTool(ModuleTool tool) { return bool(moduleTools()[size_t(tool)]); }

void ModuleRegistry::runTool(ModuleTool tool)
{
    if (auto& run = moduleTools()[size_t(tool)]) run();
}
