/*
 * Shows the unfinished goals as a tree and keeps the id and text of the one chosen. The
 * constructor builds the controls and then starts the fill, which reads rows, sorts them and
 * builds nodes outside the model before handing the whole tree over. A small table is filled
 * before the constructor returns, a large one in turns driven by ReadInTurns using the same step
 * function. Both ways of choosing set goalId and goalText before accepting the dialog, so the
 * caller can read them afterwards.
 */
#include "gtd/GoalPickerDialog.h"

#include "core/DataModule.h"
#include "core/ReadInTurns.h"
#include "gtd/GoalStore.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"
#include "platform/SqlRowOrder.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <limits>
#include <utility>
#include <vector>

namespace {
constexpr int kPickerGoalIdRole = Qt::UserRole + 1;
}

GoalPickerDialog::GoalPickerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmseltagpath"));
    setWindowTitle(QStringLiteral("选择归属目标"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* gv = new QVBoxLayout(group);
    model = new QStandardItemModel(this);
    tree = new QTreeView(group);
    tree->setObjectName(QStringLiteral("goalTree"));
    tree->setModel(model);
    tree->setHeaderHidden(true);
    // Without this a double-click could open an editor on the caption besides choosing the goal.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gv->addWidget(tree);
    v->addWidget(group, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &GoalPickerDialog::chooseSelected);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tree, &QTreeView::doubleClicked, this, &GoalPickerDialog::chooseByDoubleClick);
    setFixedSize(364, 466);
    // Comes last because filling uses the model and the tree, and may finish within this call.
    fill();
}

// The open goals in the tree's order (by level, place and id), read in no
// order and put in order in memory, then made nodes outside the model, a
// step of rows at a time; the finished tree goes into the model at once.
struct GoalPickerDialog::Fill {
    // The null test is needed because "tagjd<100" is not true for a null progress, and such goals
    // would be left out.
    explicit Fill(Database& db)
        : cursor(db, QStringLiteral("select id,pid,tagname,nodelevel,nodeindex from target "
                                    "where tagjd<100 or tagjd is null"))
    {
    }
    SqlCursor cursor;
    SqlRowOrder order{false, false, false};
    struct Row {
        qint64 id, pid;
        QString name;
    };
    std::vector<Row> rows;
    // Positions in rows in sorted order; rows itself keeps the order of reading.
    std::vector<int> at;
    size_t placed = 0;
    bool read = false;
    bool ordered = false;
    QHash<qint64, QStandardItem*> nodes;
    QList<QStandardItem*> tops;

    // Goes through three phases: reading, sorting, placing. Meeting the end of the rows and
    // finishing the sort each return false at once, so even with an unlimited count it takes three
    // calls: one reads, one sorts, one places and returns true.
    bool step(int count)
    {
        for (int n = 0; !read && n < count; ++n) {
            if (!cursor.next()) {
                read = true;
                return false;
            }
            rows.push_back({cursor.integerOr(0, 0), cursor.integerOr(1, 0), cursor.textOr(2)});
            // Must be called once for each row pushed, so that the positions order() returns match
            // the indexes of rows.
            order.add(cursor, {3, 4, 0});
        }
        if (read && !ordered) {
            at = order.order();
            ordered = true;
            return false;
        }
        for (int n = 0; ordered && placed < at.size() && n < count; ++n, ++placed) {
            const Row& g = rows[size_t(at[placed])];
            auto* item = new QStandardItem(g.name);
            item->setData(g.id, kPickerGoalIdRole);
            // Sorting by level puts a parent before its children, so it can be looked up here. If
            // goal 5 has parent 2 and goal 2 is completed, 2 was not selected and 5 becomes a top
            // node, with its own children still beneath it.
            if (QStandardItem* parent = nodes.value(g.pid, nullptr)) parent->appendRow(item);
            else tops.append(item);
            nodes.insert(g.id, item);
        }
        return ordered && placed == at.size();
    }
    ~Fill()
    {
        // Nodes never handed to the model.
        qDeleteAll(tops);
    }
};

// Defined after Fill, which the unique_ptr needs as a complete type.
GoalPickerDialog::~GoalPickerDialog() = default;

void GoalPickerDialog::fill()
{
    fill_ = std::make_unique<Fill>(Db());
    auto show = [this] {
        // Taking fill_ into a local releases the cursor and the row buffers when this function
        // ends. Emptying tops in the next line passes ownership of the nodes to the model; left in
        // the list, they would be deleted twice.
        const std::unique_ptr<Fill> done = std::move(fill_);
        model->invisibleRootItem()->appendRows(std::exchange(done->tops, {}));
        tree->expandAll();
    };
    if (!ReadInTurns::takesTurns(Db().rowidSpan(QLatin1StringView("target")))) {
        while (!fill_->step(std::numeric_limits<int>::max())) {
        }
        show();
        return;
    }
    fillTurns_ = new ReadInTurns(this);
    fillTurns_->signOver(tree, QStringLiteral("正在读取目标..."));
    fillTurns_->start(
        [this](int rows) {
            // The test after the step ends the turn once the last row is read (read set, ordered
            // not) and again once the sort is done (ordered set, nothing placed). It still uses
            // fill_, so show must not run before it.
            const bool done = fill_->step(rows);
            // The order of every goal is worked out in a turn of its own.
            if (fill_->read != fill_->ordered || (fill_->ordered && fill_->placed == 0)) fillTurns_->endTurn();
            return done;
        },
        show);
}

// The turn reader exists for a large table only; after a direct fill the pointer is null and this
// gives false.
bool GoalPickerDialog::filling() const { return fillTurns_ && fillTurns_->running(); }

QString GoalPickerDialog::pathOf(const QModelIndex& index) const
{
    QStringList names;
    // Climbs from the node to the root and prepends each caption, so the top goal comes first. An
    // invalid index gives an empty string.
    for (QModelIndex i = index; i.isValid(); i = i.parent()) names.prepend(i.data().toString());
    QString out;
    for (const QString& n : std::as_const(names)) out += n + QLatin1Char('\\');
    return out;
}

// The text is the goal's own caption here, whereas a double-click stores the full path.
void GoalPickerDialog::chooseSelected()
{
    const QModelIndexList sel = tree->selectionModel()->selectedIndexes();
    if (!sel.isEmpty()) {
        goalId = sel.first().data(kPickerGoalIdRole).toLongLong();
        goalText = sel.first().data().toString();
    }
    accept();
}

void GoalPickerDialog::chooseByDoubleClick(const QModelIndex& index)
{
    if (!index.isValid()) return;
    goalId = index.data(kPickerGoalIdRole).toLongLong();
    goalText = pathOf(index);
    accept();
}
