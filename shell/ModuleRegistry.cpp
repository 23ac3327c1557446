/*
 * Keeps one view factory per ViewKind in a single array: RegisterModuleViews fills it, and has and
 * create read it back by kind.
 */
#include "shell/ModuleRegistry.h"

#include "contacts/Contacts.h"
#include "tasks/Tasks.h"

#include <array>

namespace {
std::array<ModuleViewFactory, size_t(ViewKind::Count)>& factories()
{
    // Built on the first call, so registration does not depend on static initialisation order;
    // unfilled slots stay empty.
    static std::array<ModuleViewFactory, size_t(ViewKind::Count)> f;
    return f;
}
} // namespace

void ModuleRegistry::setFactory(ViewKind kind, ModuleViewFactory factory) { factories()[size_t(kind)] = std::move(factory); }

bool ModuleRegistry::has(ViewKind kind) { return bool(factories()[size_t(kind)]); }

ModuleView* ModuleRegistry::create(ViewKind kind, QWidget* parent)
{
    auto& f = factories()[size_t(kind)];
    // Calling an empty std::function would throw, hence the test.
    return f ? f(parent) : nullptr;
}

void RegisterModuleViews()
{
    // One line per module view, e.g.
    //   ModuleRegistry::setFactory(ViewKind::Task, [](QWidget* p) { return Tasks::CreateTaskView(p); });
    ModuleRegistry::setFactory(ViewKind::Task, [](QWidget* p) { return Tasks::CreateTaskView(p); });
    ModuleRegistry::setFactory(ViewKind::Contact, [](QWidget* p) { return Contacts::CreateContactView(p); });
}
