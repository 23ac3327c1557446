#include "tasks/TodoListPage.h"

#include "core/DataModule.h"
#include "core/ReadInTurns.h"
#include "platform/MsgBox.h"
#include "tasks/TaskStore.h"
#include "tasks/TodoListModel.h"
#include "tasks/TodoListView.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <iterator>

TodoListPage::TodoListPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tasklistPanel"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("SpTBXToolbar1"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    refresh_ = bar_->addAction(QStringLiteral("刷新"));
    refresh_->setObjectName(QStringLiteral("refreshItem"));
    connect(refresh_, &QAction::triggered, this, [this] { rebuild(); });
    for (int k = TodoListRules::LabelFilter; k <= TodoListRules::EnergyFilter; ++k) {
        const auto kind = TodoListRules::FilterKind(k);
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("headerMenu%1Items").arg(k));
        auto* b = new QToolButton(bar_);
        b->setObjectName(QStringLiteral("headerMenu%1").arg(k));
        b->setText(TodoListRules::initialCaption(kind));
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setAutoRaise(true);
        bar_->addWidget(b);
        // Kinds count from 1 and the arrays from 0, so kind k sits at k - 1; filter() relies on
        // this order.
        buttons_[k - 1] = b;
        menus_[k - 1] = menu;
        // Filled when the page or the menu is first needed: the values
        // scan every task, and most starts never show this page.
        menusBehind_[k - 1] = true;
    }
    v->addWidget(bar_);

    model_ = new TodoListModel(true, this);
    list_ = new TodoListView(model_, this);
    list_->setObjectName(QStringLiteral("VirtualStringTree1"));
    v->addWidget(list_, 1);
    model_->onUserCheck = [this](int id, Qt::CheckState state) { return checkRow(id, state); };
    // Needs both the view and the model, as it sets the header's arrow and the model's sort.
    setOrderByIndex(0);
    walkTurns_ = new ReadInTurns(this);
    walkTurns_->signOver(list_, QStringLiteral("正在整理待办事项..."));
}

TodoListPage::~TodoListPage() = default;

// Asking for the view can set off a rebuild; with a large tree its rows may still be on their way
// when this returns.
TodoListView* TodoListPage::list()
{
    catchUp();
    return list_;
}

TodoListModel* TodoListPage::model()
{
    catchUp();
    return model_;
}

QToolButton* TodoListPage::filterButton(TodoListRules::FilterKind kind) const { return buttons_[kind - 1]; }

QMenu* TodoListPage::filterMenu(TodoListRules::FilterKind kind)
{
    catchUp();
    return menus_[kind - 1];
}

void TodoListPage::followTree(bool menus)
{
    // A walk under way reads the tree as it was.
    dropWalk();
    if (menus) std::fill(std::begin(menusBehind_), std::end(menusBehind_), true);
    rowsBehind_ = true;
    // A hidden page only keeps its flags, so several changes of the tree cost one rebuild when it
    // is next needed.
    if (isVisible()) catchUp();
}

void TodoListPage::catchUp()
{
    for (int k = TodoListRules::LabelFilter; k <= TodoListRules::EnergyFilter; ++k)
        if (menusBehind_[k - 1]) loadFilterMenu(TodoListRules::FilterKind(k), !menusFromAccount_);
    // Reading from the account holds for one pass only; later passes take their values from the
    // tree where they can.
    menusFromAccount_ = false;
    if (rowsBehind_) rebuild();
}

void TodoListPage::removeRow(int id) { model_->remove(id); }

void TodoListPage::showEvent(QShowEvent* e)
{
    catchUp();
    QWidget::showEvent(e);
}

TodoFilter TodoListPage::filter() const
{
    TodoFilter f;
    f.label = TodoListRules::valueOfCaption(buttons_[0]->text());
    f.environment = TodoListRules::valueOfCaption(buttons_[1]->text());
    f.timeNeeded = TodoListRules::valueOfCaption(buttons_[2]->text());
    f.energy = TodoListRules::valueOfCaption(buttons_[3]->text());
    return f;
}

void TodoListPage::loadFilterMenus(bool fromTasks)
{
    for (int k = TodoListRules::LabelFilter; k <= TodoListRules::EnergyFilter; ++k)
        loadFilterMenu(TodoListRules::FilterKind(k), fromTasks);
}

void TodoListPage::loadFilterMenu(TodoListRules::FilterKind kind, bool fromTasks)
{
    menusBehind_[kind - 1] = false;
    QMenu* menu = menus_[kind - 1];
    for (QAction* a : menu->actions()) {
        // Deletion is deferred, so without this the old entries would still be in the menu when
        // the new ones are added, and the first one checked below would be an old one.
        menu->removeAction(a);
        a->deleteLater();
    }
    delete menu->findChild<QActionGroup*>();
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    QStringList values{TodoFilter::all()};
    // Label values are read from the database even when a tree is at hand; the other kinds use it
    // only when there is no tree. With neither, the menu holds just the "all" entry.
    const TaskForest* forest = fromTasks && forestSource ? forestSource() : nullptr;
    if (forest && kind != TodoListRules::LabelFilter) values += TodoListRules::filterValues(*forest, kind);
    else if (Db().isOpen()) values += TodoListRules::filterValues(Db(), kind);
    for (const QString& value : std::as_const(values)) {
        QAction* a = menu->addAction(value);
        a->setCheckable(true);
        a->setToolTip(value);
        a->setData(int(kind));
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { rebuild(a); });
    }
    // The "all" value is added before any other, so the menu has a first entry even when no values
    // were found.
    menu->actions().constFirst()->setChecked(true);
}

void TodoListPage::applyFilterItem(QAction* item)
{
    const int kind = item->data().toInt();
    // An action without a kind reads as 0, which lies below the first kind, and is ignored.
    if (kind < TodoListRules::LabelFilter || kind > TodoListRules::EnergyFilter) return;
    item->setChecked(true);
    QToolButton* b = buttons_[kind - 1];
    const QString value = item->toolTip();
    b->setText(TodoListRules::captionWithValue(b->text(), value));
    QPalette pal = b->palette();
    // Red marks a filter that narrows the list; picking "all" brings back the default text colour.
    const QColor colour = value != TodoFilter::all() ? QColor(Qt::red) : QPalette().color(QPalette::ButtonText);
    pal.setColor(QPalette::ButtonText, colour);
    pal.setColor(QPalette::WindowText, colour);
    b->setPalette(pal);
}

void TodoListPage::rebuild(QAction* item)
{
    // Cleared at the start, so a catchUp() during or after this rebuild does not begin another.
    rowsBehind_ = false;
    // Has to come before filter() is called below, which reads the value from the caption written
    // here.
    if (item) applyFilterItem(item);
    dropWalk();
    const TaskForest* forest = forestSource ? forestSource() : nullptr;
    if (!forest) {
        showRows({});
        return;
    }
    auto walk = std::make_unique<TodoCollect>(*forest, filter());
    // A large tree (counted first) is walked over turns of the event loop
    // under the list's sign; its rows take their place in one piece.
    if (!ReadInTurns::takesTurns(forest->count())) {
        while (!walk->step(INT_MAX)) {
        }
        showRows(walk->takeRows());
        return;
    }
    walk_ = std::move(walk);
    walkStale_ = false;
    // Returning true ends the turns. A missing or replaced tree also returns true, but with
    // walkStale_ set, so the closing step starts over instead of showing rows from the old tree.
    walkTurns_->start(
        [this](int rows) {
            // The tree went while its owner did not say so: read it anew.
            if (!forestSource || forestSource() != walk_->forest()) return walkStale_ = true;
            return walk_->step(rows * 8);
        },
        [this] {
            // Taken out of the member first, because rebuild() may put a new walk there.
            const std::unique_ptr<TodoCollect> walk = std::move(walk_);
            if (walkStale_) rebuild();
            else showRows(walk->takeRows());
        });
}

bool TodoListPage::rebuilding() const { return walkTurns_->running(); }

void TodoListPage::dropWalk()
{
    // The turns stop before the walk is freed, since their step function uses walk_.
    walkTurns_->cancel();
    walk_.reset();
}

void TodoListPage::showRows(QVector<TaskRow> rows)
{
    // Replacing the rows can send several removals, insertions and a reorder; painting waits until
    // all are done.
    list_->setUpdatesEnabled(false);
    model_->setRows(std::move(rows));
    list_->setUpdatesEnabled(true);
}

void TodoListPage::setOrderByIndex(int orderByIndex)
{
    const auto [column, order] = TodoListRules::initialSort(orderByIndex);
    // The header's arrow and the model's order are set separately here and must be given the same
    // values.
    list_->header()->setSortIndicator(column, order);
    model_->sortBy(column, order);
}

// Reached from the model's setData(). Returning false leaves the box unchecked, because it is
// drawn from the task's progress and nothing was written.
bool TodoListPage::checkRow(int id, Qt::CheckState state)
{
    // Rows of the to-do list are unfinished tasks; unchecking one only
    // happens while its question is open.
    if (state != Qt::Checked) return false;
    if (!MsgBox::ask(this, QStringLiteral("是否确认该任务已完成？"))) return false;
    // The store's notice brings the task view up to date, which rebuilds
    // this list: the row leaves it.
    return TaskStore(Db()).completeTask(id);
}
