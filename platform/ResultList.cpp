/*
 * Shows a summary label above a scrolling list and keeps the window holding them on its screen.
 * setResult fills both widgets, and the list's string model is the only store of the lines:
 * lines(), the row count and the copy shortcut all read from it. keepOnScreen is independent of
 * the list and works on whichever window it is given.
 */
#include "platform/ResultList.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QShortcut>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>

ResultList::ResultList(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("resultLabel"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("resultList"));
    // setResult and lines() cast the model to this type unchecked, so the list must keep a
    // QStringListModel.
    list_->setModel(new QStringListModel(list_));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows of one height: a list of 100 000 lines lays out at once.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setVisible(false);
    layout->addWidget(list_, 1);
    // The selected lines, in list order, go to the clipboard.
    auto* copy = new QShortcut(QKeySequence::Copy, list_, nullptr, nullptr, Qt::WidgetShortcut);
    // The selection comes in no promised order, so it is sorted by row before joining. With
    // nothing selected the clipboard keeps its content.
    QObject::connect(copy, &QShortcut::activated, list_, [this] {
        QModelIndexList picked = list_->selectionModel()->selectedRows();
        std::sort(picked.begin(), picked.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        QStringList text;
        for (const QModelIndex& i : std::as_const(picked)) text << i.data().toString();
        if (!text.isEmpty()) QApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
    });
}

void ResultList::setResult(const QString& summary, const QStringList& lines)
{
    summary_->setText(summary);
    static_cast<QStringListModel*>(list_->model())->setStringList(lines);
    list_->setVisible(!lines.isEmpty());
}

QStringList ResultList::lines() const { return static_cast<QStringListModel*>(list_->model())->stringList(); }

int ResultList::listHeightFor(int rows) const
{
    const int count = std::min(rows, list_->model()->rowCount());
    // sizeHintForRow gives -1 for an empty list, and the font's height then stands in. Ten lines
    // of 18 pixels with a frame of 1, asked for 24 rows, give 10 * 18 + 2 + 4 = 186.
    const int row = std::max(list_->sizeHintForRow(0), list_->fontMetrics().height());
    return count * row + 2 * list_->frameWidth() + 4;
}

void ResultList::keepOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    // What the frame adds around the window (none before it was shown).
    const int extraW = frame.width() - window->width(), extraH = frame.height() - window->height();
    // Window sizes leave the frame out, so its share is taken off the free area first. The limit
    // stays on the window afterwards.
    window->setMaximumSize(free.width() - extraW, free.height() - extraH);
    if (frame.height() > free.height() || frame.width() > free.width())
        window->resize(std::min(window->width(), free.width() - extraW),
                       std::min(window->height(), free.height() - extraH));
    // Read again because the size may just have changed.
    frame = window->frameGeometry();
    // QRect's right edge is left + width - 1, hence the + 1: a 300 wide frame on a screen from 0
    // to 999 may start at 700 at most. The inner max keeps the clamp's bounds in order when the
    // frame is larger than the screen; it then sits at the left or top edge.
    window->move(std::clamp(frame.left(), free.left(), std::max(free.left(), free.right() - frame.width() + 1)),
                 std::clamp(frame.top(), free.top(), std::max(free.top(), free.bottom() - frame.height() + 1)));
}
