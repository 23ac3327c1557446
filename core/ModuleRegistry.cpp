#include "core/ModuleRegistry.h"


#include <array>

namespace {
std::array<ModuleViewFactory, size_t(ViewKind::Count)>& factories()
{
    static std::array<ModuleViewFactory, size_t(ViewKind::Count)> f;
    return f;
}

std::array<std::function<void()>, size_t(ModuleTool::Count)>& moduleTools()
{
    static std::array<std::function<void()>, size_t(ModuleTool::Count)> t;
    return t;
}
} // namespace

void ModuleRegistry::setFactory(ViewKind kind, ModuleViewFactory factory) { factories()[size_t(kind)] = std::move(factory); }

bool ModuleRegistry::has(ViewKind kind) { return size_t(kind) < size_t(ViewKind::Count) && bool(factories()[size_t(kind)]); }

ModuleView* ModuleRegistry::create(ViewKind kind, QWidget* parent)
{
    auto& f = factories()[size_t(kind)];
    return f ? f(parent) : nullptr;
}

void ModuleRegistry::setTool(ModuleTool tool, std::function<void()> run) { moduleTools()[size_t(tool)] = std::move(run); }

bool ModuleRegistry::hasTool(ModuleTool tool) { return bool(moduleTools()[size_t(tool)]); }

void ModuleRegistry::runTool(ModuleTool tool)
{
    if (auto& run = moduleTools()[size_t(tool)]) run();
}
