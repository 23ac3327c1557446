/*
 * Carries a task list's column layout between config.ini and its QHeaderView, applies the row
 * look, and lets the user rearrange columns from the header's popup. Reading and writing use the
 * same three comma-separated strings, indexed by logical column, so the suffix and column order
 * must match on both sides. The caller owns the widths vector, which bridges the two: a hidden
 * section reports size 0, so its real width has to be remembered there. The chooser changes only
 * the live header; storing the result takes a separate write.
 */
#include "tasks/TaskListViewSetup.h"

#include "contacts/Contacts.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "tasks/TaskRowDelegate.h"

#include <QHeaderView>
#include <QMenu>
#include <QPair>
#include <QStringList>
#include <QTreeView>
#include <algorithm>

namespace {

const QString kTaskSection = QStringLiteral("TASK");

} // namespace

// Needs widths to hold at least columnCount entries, since it is indexed without a check. With no
// stored layout, splitting the empty string gives one empty piece, which fails toInt, so nothing
// changes.
void ReadTaskColumnLayout(QTreeView* view, int columnCount, const QString& suffix, QVector<int>& widths)
{
    IniFile ini(ConfigIniPath());
    const QStringList pos = ini.readString(kTaskSection, QStringLiteral("taskcolpos") + suffix).split(QLatin1Char(','));
    const QStringList width = ini.readString(kTaskSection, QStringLiteral("taskcolwidth") + suffix).split(QLatin1Char(','));
    const QStringList shown = ini.readString(kTaskSection, QStringLiteral("taskcolvisible") + suffix).split(QLatin1Char(','));
    QHeaderView* header = view->header();
    const int n = columnCount;
    for (int i = 0; i < n && i < width.size(); ++i) {
        bool ok = false;
        const int w = width[i].trimmed().toInt(&ok);
        if (ok && w > 0) {
            header->resizeSection(i, w);
            widths[i] = w;
        }
    }
    for (int i = 0; i < n && i < shown.size(); ++i) {
        bool ok = false;
        const int v = shown[i].trimmed().toInt(&ok);
        // Any readable number other than 1 hides the column.
        if (ok) view->setColumnHidden(i, v != 1);
    }
    // Positions are placed from the leftmost on, so each column lands where
    // it was stored.
    QVector<QPair<int, int>> places;
    for (int i = 0; i < n && i < pos.size(); ++i) {
        bool ok = false;
        const int p = pos[i].trimmed().toInt(&ok);
        // Clamping keeps moveSection in range: with 5 columns, a stored 9 becomes 4.
        if (ok) places.append({std::clamp(p, 0, n - 1), i});
    }
    std::stable_sort(places.begin(), places.end());
    // The visual index is looked up afresh for each move because earlier moves shift sections.
    // Stored "2,0,1," places column 1 at 0, column 2 at 1 and column 0 at 2.
    for (const auto& [p, column] : places) header->moveSection(header->visualIndex(column), p);
}

bool TaskColumnWidthStored(const QString& suffix, int column)
{
    IniFile ini(ConfigIniPath());
    const QStringList width = ini.readString(kTaskSection, QStringLiteral("taskcolwidth") + suffix).split(QLatin1Char(','));
    bool ok = false;
    // The range test comes first, so a short list or a column of -1 yields false without indexing.
    return column >= 0 && column < width.size() && width[column].trimmed().toInt(&ok) > 0 && ok;
}

void WriteTaskColumnLayout(const QTreeView* view, int columnCount, const QString& suffix, const QVector<int>& widths,
                           int fittedColumn)
{
    const QHeaderView* header = view->header();
    QString pos, width, shown;
    for (int i = 0; i < columnCount; ++i) {
        const bool hidden = view->isColumnHidden(i);
        pos += QString::number(header->visualIndex(i)) + QLatin1Char(',');
        // A hidden column with 120 in widths is stored as 120, not as its section size of 0.
        const int w = i == fittedColumn ? 0 : hidden ? widths[i] : header->sectionSize(i);
        width += QString::number(w) + QLatin1Char(',');
        shown += hidden ? QStringLiteral("0,") : QStringLiteral("1,");
    }
    IniFile ini(ConfigIniPath());
    ini.writeString(kTaskSection, QStringLiteral("taskcolpos") + suffix, pos);
    ini.writeString(kTaskSection, QStringLiteral("taskcolwidth") + suffix, width);
    ini.writeString(kTaskSection, QStringLiteral("taskcolvisible") + suffix, shown);
}

void ApplyTaskListLook(QTreeView* view, TaskRowDelegate* delegate, const TaskListLook& look)
{
    delegate->setRowHeight(look.rowHeight);
    // The view's own font and palette are copied and changed in one value, so the family and other
    // colours stay.
    QFont f = view->font();
    f.setPointSize(look.rowFontSize);
    view->setFont(f);
    QPalette pal = view->palette();
    pal.setColor(QPalette::AlternateBase, look.listBgColor);
    view->setPalette(pal);
    view->doItemsLayout();
}

bool ChooseTaskColumns(QTreeView* view, int offeredColumns)
{
    QHeaderView* header = view->header();
    QAbstractItemModel* model = view->model();
    const int n = std::min(offeredColumns, model->columnCount());
    QVector<int> byPlace;
    for (int c = 0; c < n; ++c) byPlace.append(c);
    // Hidden columns keep a visual index too, so they are listed at their place.
    std::stable_sort(byPlace.begin(), byPlace.end(),
                     [header](int a, int b) { return header->visualIndex(a) < header->visualIndex(b); });
    QVector<Contacts::FieldChoice> entries;
    for (int c : std::as_const(byPlace)) {
        QString caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (caption.trimmed().isEmpty()) caption = model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
        // The number after the equals sign is the logical column, read back below once the user
        // has reordered the entries.
        entries.append({caption + QLatin1Char('=') + QString::number(c), !view->isColumnHidden(c)});
    }
    // Cancelling leaves here, before the header is touched.
    if (!Contacts::ChooseFields(view->window(), QString(), entries)) return false;
    bool anyShown = false;
    for (const Contacts::FieldChoice& e : std::as_const(entries)) anyShown = anyShown || e.checked;
    for (int place = 0; place < entries.size(); ++place) {
        bool ok = false;
        const int column = Contacts::FieldChoiceKey(entries[place]).toInt(&ok);
        if (!ok || column < 0 || column >= n) continue;
        // Filling places from the left means each move takes a section from further right and
        // leaves the places already filled alone.
        header->moveSection(header->visualIndex(column), place);
        // A list without any column could not be told apart, nor be chosen
        // again: its first column stays then.
        view->setColumnHidden(column, !(entries[place].checked || (!anyShown && column == 0)));
    }
    return true;
}

// Call once per view, as each call adds another connection and so another popup. The model is read
// only when the chooser runs.
void InstallTaskColumnChooser(QTreeView* view, int offeredColumns)
{
    QHeaderView* header = view->header();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QHeaderView::customContextMenuRequested, view, [view, header, offeredColumns](const QPoint& pos) {
        auto* menu = new QMenu(view);
        menu->setObjectName(QStringLiteral("pmPopupMenu"));
        // popup() returns at once, so the menu lives on the heap and deletes itself on closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("定制列表头"), view, [view, offeredColumns] { ChooseTaskColumns(view, offeredColumns); });
        menu->popup(header->viewport()->mapToGlobal(pos));
    });
}
