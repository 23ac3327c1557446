/*
 * Keeps a flat list of copies of those tasks in the forest that have delegates. Changes arrive
 * either as a whole reload, which rowsBehind_ can postpone, or as a sync of one task. Which rows
 * show depends on mode_ and the box, which applyFilter passes to the model. Ticking a row writes
 * to the TaskStore only; the row itself changes when a later sync or reload brings the new state.
 */
#include "tasks/DelegatedListPage.h"

#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "tasks/TaskStore.h"
#include "tasks/TasksPage.h"
#include "tasks/TodoListModel.h"
#include "tasks/TodoListView.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

DelegatedListPage::DelegatedListPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel7"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("delegatedBar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(2, 2, 2, 2);
    h->addStretch(1);
    showCompletedCheck_ = new QCheckBox(QStringLiteral("显示已完成的任务"), bar);
    showCompletedCheck_->setObjectName(QStringLiteral("CheckBox1"));
    h->addWidget(showCompletedCheck_);
    completedButton_ = new QToolButton(bar);
    completedButton_->setObjectName(QStringLiteral("SpeedButton9"));
    completedButton_->setText(QStringLiteral("▾"));
    completedButton_->setToolTip(QStringLiteral("已完成任务的显示方式"));
    completedButton_->setAutoRaise(true);
    h->addWidget(completedButton_);
    v->addWidget(bar);

    completedMenu_ = new QMenu(this);
    completedMenu_->setObjectName(QStringLiteral("PopupMenu5"));
    modeGroup_ = TasksPage::addCompletedModeActions(completedMenu_, this, [this](int mode) { setCompletedMode(mode); });
    // Marks the entry for mode 0, in step with the initial value of mode_.
    for (QAction* a : modeGroup_->actions()) a->setChecked(a->data().toInt() == 0);

    model_ = new TodoListModel(true, this);
    list_ = new TodoListView(model_, this);
    list_->setObjectName(QStringLiteral("VirtualStringTree3"));
    v->addWidget(list_, 1);
    model_->onUserCheck = [this](int id, Qt::CheckState state) { return checkRow(id, state); };

    IniFile ini(ConfigIniPath());
    showCompletedCheck_->setChecked(ini.readBool(QStringLiteral("TASK"), QStringLiteral("CheckBox2"), true));
    // Uses clicked, not toggled: only a click by the user is stored, while setChecked calls from
    // the code leave config.ini alone.
    connect(showCompletedCheck_, &QCheckBox::clicked, this, &DelegatedListPage::setShowCompletedBox);
    connect(completedButton_, &QToolButton::clicked, this, [this] { completedMenu_->popup(QCursor::pos()); });
    applyFilter();
}

// Reading through list() or model() first performs a postponed reload, so callers do not see
// outdated rows even while the panel is hidden.
TodoListView* DelegatedListPage::list()
{
    catchUp();
    return list_;
}

TodoListModel* DelegatedListPage::model()
{
    catchUp();
    return model_;
}

// Several tree loads while the panel is hidden cost a single reload later, since they just set the
// same flag.
void DelegatedListPage::followTree()
{
    rowsBehind_ = true;
    if (isVisible()) catchUp();
}

void DelegatedListPage::catchUp()
{
    if (rowsBehind_) reload();
}

void DelegatedListPage::showEvent(QShowEvent* e)
{
    catchUp();
    QWidget::showEvent(e);
}

// Mode, box and day are captured by value, so the filter does not follow later changes. It has to
// be set again whenever one of them changes, including after midnight.
void DelegatedListPage::applyFilter()
{
    const int mode = mode_;
    const bool box = showCompletedCheck_->isChecked();
    const QDate today = Clock::today();
    model_->setRowFilter([mode, box, today](const TaskRow& t) { return TaskForest::passesFilter(t, mode, box, today); });
}

void DelegatedListPage::reload()
{
    // Cleared first, so a call to list() or model() during the reload does not start another one.
    rowsBehind_ = false;
    const TaskForest* forest = forestSource ? forestSource() : nullptr;
    QVector<TaskRow> rows;
    if (forest) {
        forest->forEachTask([&rows](const TaskRow& t) {
            if (t.delegateCount > 0) rows.append(t);
        });
        // The forest's own order is replaced by ascending ids: 12, 3, 7 are listed as 3, 7, 12.
        std::sort(rows.begin(), rows.end(), [](const TaskRow& a, const TaskRow& b) { return a.id < b.id; });
    }
    // Set before the rows, so the new rows are judged by the current day. Without a forest the
    // list is simply emptied.
    applyFilter();
    model_->setRows(std::move(rows));
}

void DelegatedListPage::syncTask(int id)
{
    // The postponed reload will read this task from the forest anyway.
    if (rowsBehind_) return;
    const TaskForest* forest = forestSource ? forestSource() : nullptr;
    const TaskRow* t = forest ? forest->task(id) : nullptr;
    if (!t || t->delegateCount < 1) {
        model_->remove(id);
        return;
    }
    // The filter's day may have moved on since it was set.
    applyFilter();
    model_->upsert(*t);
}

// Unlike syncTask this never adds a row: a task that is not listed stays out even if it has
// delegates.
void DelegatedListPage::syncListedTask(int id)
{
    if (!rowsBehind_ && model_->contains(id)) syncTask(id);
}

void DelegatedListPage::removeTask(int id) { model_->remove(id); }

void DelegatedListPage::setCompletedMode(int mode)
{
    TasksPage::showCompletedMode(modeGroup_, mode, showCompletedCheck_);
    // Choosing a mode switches the box on, but as this is no click the stored setting stays as it
    // was. Box and mode_ must both be set before applyFilter reads them.
    showCompletedCheck_->setChecked(true);
    mode_ = mode;
    applyFilter();
}

void DelegatedListPage::setShowCompletedBox(bool on)
{
    showCompletedCheck_->setChecked(on);
    applyFilter();
    IniFile ini(ConfigIniPath());
    ini.writeBool(QStringLiteral("TASK"), QStringLiteral("CheckBox2"), on);
}

// Returns true only if the store accepted the change. A state the task already has is refused
// without writing, and a partial check counts as not completed. Completing asks for confirmation
// first; reopening does not.
bool DelegatedListPage::checkRow(int id, Qt::CheckState state)
{
    const TaskRow* t = model_->task(id);
    if (!t) return false;
    const bool complete = state == Qt::Checked;
    if (complete == t->isCompleted()) return false;
    if (complete && !MsgBox::ask(this, QStringLiteral("是否确认该任务已完成？"))) return false;
    TaskStore store(Db());
    return complete ? store.completeTask(id) : store.reopenTask(id);
}
