/*
 * Ties the source columns of a file to the target columns of a "column=caption" list. setMapping()
 * gives the targets and setSources() the rows; matching by heading and the choice by hand both end
 * in mapRow(). The model is the only store: column 0 holds the source and its tick, column 1 the
 * caption, column 2 the target's name. filling_ marks changes made by the code, so they are not
 * taken for a tick by the user. tickedTargets() delivers the outcome row by row.
 */
#include "exchange/ColumnMapPage.h"

#include "exchange/ColumnMapDialog.h"
#include "exchange/FieldMaps.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

ColumnMapPage::ColumnMapPage(const QString& targetHeading, QWidget* parent) : QWidget(parent)
{
    model_ = new QStandardItemModel(0, 3, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("文本文件中的字段"), targetHeading, QString()});
    view = new QTreeView(this);
    view->setObjectName(QStringLiteral("columnList"));
    view->setModel(model_);
    view->setRootIsDecorated(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->header()->resizeSection(0, 160);
    view->header()->resizeSection(1, 155);
    // The target's column name is kept in a column too narrow to be seen.
    view->header()->setStretchLastSection(false);
    // The minimum has to be lowered first, or the header would not let the section shrink to 1; a
    // stretched last section would widen it again.
    view->header()->setMinimumSectionSize(1);
    view->header()->resizeSection(2, 1);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(view, 1);
    auto* buttons = new QVBoxLayout;
    auto* map = new QPushButton(QStringLiteral("映射"), this);
    auto* all = new QPushButton(QStringLiteral("全选"), this);
    auto* none = new QPushButton(QStringLiteral("清空"), this);
    buttons->addWidget(map);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    h->addLayout(buttons);
    connect(map, &QPushButton::clicked, this, &ColumnMapPage::mapSelected);
    connect(all, &QPushButton::clicked, this, &ColumnMapPage::tickAllMapped);
    connect(none, &QPushButton::clicked, this, &ColumnMapPage::untickAll);
    connect(view, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        view->setCurrentIndex(i);
        mapSelected();
    });
    // Ticking a row that is not mapped asks for its target at once.
    connect(model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        // The signal also comes for texts set in the other columns, and only a tick in column 0
        // matters here.
        if (filling_ || item->column() != 0) return;
        if (item->checkState() == Qt::Checked && targetOf(item->row()).isEmpty()) {
            view->setCurrentIndex(item->index());
            mapSelected();
        }
    });
}

void ColumnMapPage::setMapping(const QStringList& mapping) { mapping_ = mapping; }

void ColumnMapPage::setSources(const QStringList& sources)
{
    filling_ = true;
    // Earlier ticks and targets go with the old rows, so any mapping has to be made again after
    // this call.
    model_->removeRows(0, model_->rowCount());
    for (const QString& s : sources) {
        auto* source = new QStandardItem(s);
        source->setCheckable(true);
        source->setCheckState(Qt::Unchecked);
        // The two empty items are needed: the other methods use the items of columns 1 and 2
        // without asking whether they exist.
        model_->appendRow({source, new QStandardItem(), new QStandardItem()});
    }
    filling_ = false;
    if (model_->rowCount() > 0) view->setCurrentIndex(model_->index(0, 0));
}

QStringList ColumnMapPage::sources() const
{
    QStringList out;
    for (int r = 0; r < model_->rowCount(); ++r) out << model_->item(r, 0)->text();
    return out;
}

void ColumnMapPage::mapRow(int row, const QString& column)
{
    // An empty column clears the row: caption and target go and the tick is removed. A column
    // missing from mapping_ is stored and ticked all the same, with an empty caption.
    if (row < 0 || row >= model_->rowCount()) return;
    filling_ = true;
    QString caption;
    for (const QString& e : mapping_)
        if (e.section(QLatin1Char('='), 0, 0) == column) caption = e.section(QLatin1Char('='), 1);
    model_->item(row, 1)->setText(column.isEmpty() ? QString() : caption);
    model_->item(row, 2)->setText(column);
    model_->item(row, 0)->setCheckState(column.isEmpty() ? Qt::Unchecked : Qt::Checked);
    // Reset before the signal, so whoever handles rowMapped finds the page in its normal state.
    // Clearing a row sends no signal.
    filling_ = false;
    if (!column.isEmpty()) Q_EMIT rowMapped(row);
}

void ColumnMapPage::mapByCaption()
{
    // Starts empty, so no row counts as settled beforehand.
    QSet<int> decided;
    mapByHeadings(captionHeadings(), decided);
}

ColumnMapPage::Headings ColumnMapPage::captionHeadings() const
{
    Headings out;
    // Turns each entry round: "a=b" becomes heading "b" with column "a".
    for (const QString& e : mapping_) out.append({e.section(QLatin1Char('='), 1), e.section(QLatin1Char('='), 0, 0)});
    return out;
}

QString ColumnMapPage::headingKey(const QString& heading)
{
    // Its words: the blanks between them count as one, those at its ends
    // not at all ("Birth Day" is not "Birthday").
    QString key;
    // A blank is only remembered, and written once another word follows: "Birth   Day " becomes
    // "birth day".
    bool blank = false;
    for (const QChar c : heading.trimmed()) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank) key += QLatin1Char(' ');
        blank = false;
        // Only ASCII letters are put in lower case; others have to match exactly.
        key += c.unicode() < 0x80 ? c.toLower() : c;
    }
    return key;
}

void ColumnMapPage::mapByHeadings(const Headings& headings, QSet<int>& decided)
{
    // offered holds the targets the list allows, taken those already used by a row. A taken target
    // is passed over unless FieldMaps::repeatable() permits it again.
    QSet<QString> offered, taken;
    for (const QString& e : mapping_) offered.insert(e.section(QLatin1Char('='), 0, 0));
    for (int r = 0; r < model_->rowCount(); ++r)
        if (!targetOf(r).isEmpty()) taken.insert(targetOf(r));
    // The order of the headings is their priority: the first to find a row claims the target. A
    // heading with an empty column settles its row without mapping it, so later headings leave
    // that row alone.
    for (const auto& [heading, column] : headings) {
        if (!column.isEmpty() && (!offered.contains(column) || (taken.contains(column) && !FieldMaps::repeatable(column))))
            continue;
        const QString key = headingKey(heading);
        for (int r = 0; r < model_->rowCount(); ++r) {
            // One heading settles one row at most. With two rows "Phone" and the headings Phone →
            // a and Phone → b, the first row gets a and the second b.
            if (decided.contains(r) || headingKey(model_->item(r, 0)->text()) != key) continue;
            decided.insert(r);
            if (!column.isEmpty()) {
                mapRow(r, column);
                taken.insert(column);
            }
            break;
        }
    }
}

int ColumnMapPage::rowCount() const { return model_->rowCount(); }

// This and the next three methods expect a row from 0 to rowCount() - 1; item() gives null outside
// that range.
bool ColumnMapPage::isTicked(int row) const { return model_->item(row, 0)->checkState() == Qt::Checked; }

// Ticking a row without a target opens the dialog through itemChanged, unless the caller holds
// filling_ set.
void ColumnMapPage::setTicked(int row, bool on) { model_->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

QString ColumnMapPage::targetOf(int row) const { return model_->item(row, 2)->text(); }

QString ColumnMapPage::captionOf(int row) const { return model_->item(row, 1)->text(); }

QStringList ColumnMapPage::tickedTargets() const
{
    QStringList out;
    // Unticked rows give an empty entry instead of being left out, so the index in the list stays
    // the row number.
    for (int r = 0; r < model_->rowCount(); ++r) out << (isTicked(r) ? targetOf(r) : QString());
    return out;
}

int ColumnMapPage::selectedRow() const
{
    const QModelIndex i = view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void ColumnMapPage::mapSelected()
{
    const int row = selectedRow();
    if (row < 0) return;
    ColumnMapDialog dialog(this);
    dialog.setChoices(mapping_, targetOf(row));
    if (dialog.exec() == QDialog::Accepted && !dialog.chosenColumn().isEmpty()) {
        mapRow(row, dialog.chosenColumn());
        return;
    }
    // Reached when the dialog was cancelled or nothing was chosen. A tick without a caption is
    // taken back, while a row mapped before keeps its target and tick.
    if (isTicked(row) && captionOf(row).isEmpty()) {
        filling_ = true;
        setTicked(row, false);
        filling_ = false;
    }
}

void ColumnMapPage::tickAllMapped()
{
    // Each setTicked() would otherwise reach the itemChanged handler as if the user had ticked the
    // row.
    filling_ = true;
    for (int r = 0; r < model_->rowCount(); ++r)
        if (!captionOf(r).isEmpty()) setTicked(r, true);
    filling_ = false;
}

void ColumnMapPage::untickAll()
{
    filling_ = true;
    // Only the ticks go; captions and targets stay, so tickAllMapped() can bring the same mapping
    // back.
    for (int r = 0; r < model_->rowCount(); ++r) setTicked(r, false);
    filling_ = false;
}
