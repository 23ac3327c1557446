// The goal entry points of gtd/Gtd.h: the goal tree page, the goal editors
// (one per goal, found by their name "Target" + id), the goal picker and
// the hooks that connect them to the rest of the program; and the
// mind-sweep trigger list window.
#include "gtd/Gtd.h"

#include "core/SharedServices.h"
#include "gtd/MindSweepWindow.h"
#include "gtd/GoalPickerDialog.h"
#include "gtd/GoalsPage.h"
#include "gtd/GoalEditor.h"
#include "schedule/Schedule.h"
#include "tasks/Tasks.h"

namespace Gtd {

ModuleView* CreateGoalView(QWidget* parent) { return new GoalsPage(parent); }

bool GoalViewExists() { return GoalsPage::instance() != nullptr; }

void OpenGoalEditor(qint64 id)
{
    if (id <= 0) return;
    GoalEditor* e = GoalEditor::findEditor(id);
    if (!e) {
        e = new GoalEditor;
        e->loadGoal(id);
    }
    e->show();
    e->raise();
    e->activateWindow();
}

QWidget* NewGoalEditor(qint64 parentGoalId)
{
    auto* e = new GoalEditor;
    e->parentGoalId = std::max<qint64>(parentGoalId, 0);
    e->show();
    e->raise();
    e->activateWindow();
    return e;
}

bool PickGoal(QWidget* parent, qint64& goalId, QString& goalText)
{
    GoalPickerDialog picker(parent);
    picker.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (picker.exec() != QDialog::Accepted) return false;
    goalId = picker.goalId;
    goalText = picker.goalText;
    return true;
}

QString GoalName(qint64 id)
{
    GoalsPage* page = GoalsPage::instance();
    return page ? page->getGoalName(id) : QString();
}

QWidget* ShowMindSweep()
{
    MindSweepWindow* w = MindSweepWindow::instance();
    if (!w) w = new MindSweepWindow;
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void CloseMindSweep()
{
    if (MindSweepWindow* w = MindSweepWindow::instance()) {
        // An entry that cannot be written keeps the window (and its text).
        if (!w->savePending() && w->saveFailed()) return;
        delete w;
    }
}

} // namespace Gtd
