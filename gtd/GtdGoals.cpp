// The goal entry points of gtd/Gtd.h: the goal tree page, the goal editors
// (one per goal, found by their name "Target" + id), the goal picker and
// the hooks that connect them to the rest of the program; and the
// mind-sweep trigger list window.
#include "gtd/Gtd.h"

#include "core/TForm1.h"
#include "gtd/Tfrmgtdnote.h"
#include "gtd/Tfrmseltagpath.h"
#include "gtd/Tfrmtagmain.h"
#include "gtd/TfrmTarget.h"
#include "schedule/Schedule.h"
#include "tasks/Tasks.h"

namespace Gtd {

ModuleView* CreateGoalView(QWidget* parent) { return new Tfrmtagmain(parent); }

bool GoalViewExists() { return Tfrmtagmain::instance() != nullptr; }

void OpenGoalEditor(qint64 id)
{
    if (id <= 0) return;
    TfrmTarget* e = TfrmTarget::findEditor(id);
    if (!e) {
        e = new TfrmTarget;
        e->LoadGoal(id);
    }
    e->show();
    e->raise();
    e->activateWindow();
}

QWidget* NewGoalEditor(qint64 parentGoalId)
{
    auto* e = new TfrmTarget;
    e->ParentGoalId = std::max<qint64>(parentGoalId, 0);
    e->show();
    e->raise();
    e->activateWindow();
    return e;
}

bool PickGoal(QWidget* parent, qint64& goalId, QString& goalText)
{
    Tfrmseltagpath picker(parent);
    picker.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (picker.exec() != QDialog::Accepted) return false;
    goalId = picker.GoalId;
    goalText = picker.GoalText;
    return true;
}

QString GoalName(qint64 id)
{
    Tfrmtagmain* page = Tfrmtagmain::instance();
    return page ? page->GetGoalName(id) : QString();
}

QWidget* ShowMindSweep()
{
    Tfrmgtdnote* w = Tfrmgtdnote::instance();
    if (!w) w = new Tfrmgtdnote;
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void CloseMindSweep()
{
    if (Tfrmgtdnote* w = Tfrmgtdnote::instance()) {
        // An entry that cannot be written keeps the window (and its text).
        if (!w->SavePending() && w->saveFailed()) return;
        delete w;
    }
}

} // namespace Gtd
