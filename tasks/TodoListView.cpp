#include "tasks/TodoListView.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "tasks/TaskListLook.h"
#include "tasks/TaskRowDelegate.h"
#include "tasks/TodoListModel.h"
#include "tasks/TodoListRules.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>

TodoListView::TodoListView(TodoListModel* model, QWidget* parent)
    : QTreeView(parent), model_(model), delegate_(new TaskRowDelegate(&TodoListRules::isIconColumn, this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setSortingEnabled(false);

    QHeaderView* h = header();
    h->setStretchLastSection(false);
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    // No sort column until one is chosen.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    widths_.resize(TodoListRules::ColumnCount);
    for (int c = 0; c < TodoListRules::ColumnCount; ++c) {
        widths_[c] = TodoListRules::designWidth(c);
        h->resizeSection(c, widths_[c]);
    }
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && logical >= 0 && logical < widths_.size()) widths_[logical] = size;
    });
    connect(h, &QHeaderView::sectionClicked, this, &TodoListView::sortByHeader);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Q_EMIT currentTaskChanged(TodoListModel::idOf(current)); });
}

int TodoListView::focusedId() const { return TodoListModel::idOf(currentIndex()); }

QVector<int> TodoListView::selectedIds() const
{
    QSet<int> chosen;
    for (const QModelIndex& i : selectionModel()->selectedRows(0)) chosen.insert(TodoListModel::idOf(i));
    QVector<int> ids;
    for (int r = 0; r < model_->rowCount(); ++r)
        if (chosen.contains(model_->idAt(r))) ids.append(model_->idAt(r));
    return ids;
}

void TodoListView::selectTask(int id)
{
    const QModelIndex i = model_->indexOf(id);
    if (!i.isValid()) return;
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

void TodoListView::applyLook(const TaskListLook& look)
{
    model_->setLook(look);
    delegate_->setRowHeight(look.rowHeight);
    QFont f = font();
    f.setPointSize(look.rowFontSize);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::AlternateBase, look.listBgColor);
    setPalette(pal);
    doItemsLayout();
}

void TodoListView::fitSubjectColumn()
{
    int others = 0;
    for (int c = 1; c < TodoListRules::ColumnCount; ++c)
        if (!isColumnHidden(c)) others += header()->sectionSize(c);
    header()->resizeSection(TodoListRules::Subject, std::max(150, viewport()->width() - others - 10));
}

void TodoListView::sortByHeader(int column)
{
    Qt::SortOrder order = model_->sortOrder();
    if (column == model_->sortColumn())
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    header()->setSortIndicator(column, order);
    model_->sortBy(column, order);
}

void TodoListView::readColumnLayout(const QString& suffix)
{
    IniFile ini(ConfigIniPath());
    const QString section = QStringLiteral("TASK");
    const QStringList pos = ini.readString(section, QStringLiteral("taskcolpos") + suffix).split(QLatin1Char(','));
    const QStringList width = ini.readString(section, QStringLiteral("taskcolwidth") + suffix).split(QLatin1Char(','));
    const QStringList shown = ini.readString(section, QStringLiteral("taskcolvisible") + suffix).split(QLatin1Char(','));
    const int n = TodoListRules::ColumnCount;
    QHeaderView* h = header();
    for (int i = 0; i < n && i < width.size(); ++i) {
        bool ok = false;
        const int w = width[i].trimmed().toInt(&ok);
        if (ok && w > 0) {
            h->resizeSection(i, w);
            widths_[i] = w;
        }
    }
    for (int i = 0; i < n && i < shown.size(); ++i) {
        bool ok = false;
        const int v = shown[i].trimmed().toInt(&ok);
        if (ok) setColumnHidden(i, v != 1);
    }
    QVector<QPair<int, int>> places;
    for (int i = 0; i < n && i < pos.size(); ++i) {
        bool ok = false;
        const int p = pos[i].trimmed().toInt(&ok);
        if (ok) places.append({std::clamp(p, 0, n - 1), i});
    }
    std::stable_sort(places.begin(), places.end());
    for (const auto& [p, column] : places) h->moveSection(h->visualIndex(column), p);
}

void TodoListView::writeColumnLayout(const QString& suffix) const
{
    QString pos, width, shown;
    for (int i = 0; i < TodoListRules::ColumnCount; ++i) {
        const bool hidden = isColumnHidden(i);
        pos += QString::number(header()->visualIndex(i)) + QLatin1Char(',');
        width += QString::number(hidden ? widths_[i] : header()->sectionSize(i)) + QLatin1Char(',');
        shown += hidden ? QStringLiteral("0,") : QStringLiteral("1,");
    }
    IniFile ini(ConfigIniPath());
    const QString section = QStringLiteral("TASK");
    ini.writeString(section, QStringLiteral("taskcolpos") + suffix, pos);
    ini.writeString(section, QStringLiteral("taskcolwidth") + suffix, width);
    ini.writeString(section, QStringLiteral("taskcolvisible") + suffix, shown);
}

void TodoListView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        Q_EMIT deleteRequested();
        e->accept();
        return;
    }
    QTreeView::keyPressEvent(e);
}

void TodoListView::resizeEvent(QResizeEvent* e)
{
    QTreeView::resizeEvent(e);
    fitSubjectColumn();
}
