#pragma once
// The result of a piece of work that names what it did line by line (an
// import's rows left out, a sync's files skipped): a summary above a list
// of the named lines. However many lines there are, the list scrolls
// inside its window and the window stays within the screen. The import
// wizards show it on their last page, every other result in a box of its
// own (ResultBox, through MsgBox::showList). The lines can be selected
// and copied (Ctrl+C).
#include <QStringList>
#include <QWidget>

class QLabel;
class QListView;

class ResultList : public QWidget {
public:
    explicit ResultList(QWidget* parent = nullptr);

    // The summary (selectable, wrapped) and the lines; an empty list is
    // not shown.
    void setResult(const QString& summary, const QStringList& lines);
    QStringList lines() const;

    QLabel* summaryLabel() const { return summary_; }
    QListView* listView() const { return list_; }

    // The height the list would take to show every line, at most rows.
    int listHeightFor(int rows) const;

    // Moves and shrinks a top-level window so that the whole of it, frame
    // and buttons included, lies within the available part of its screen.
    static void keepOnScreen(QWidget* window);

private:
    QLabel* summary_ = nullptr;
    QListView* list_ = nullptr;
};
