#pragma once
// The sign that a view is still reading what it shows: a line of text over
// the view, where its first rows will be (below a first row that is
// already there, such as a tree's root). Shown while a large page reads
// over turns of the event loop (its page shows the busy cursor meanwhile);
// the view keeps painting and taking input.
#include <QLabel>
#include <QPointer>

class QAbstractItemView;

class ViewBusySign : public QLabel {
public:
    ViewBusySign(QAbstractItemView* view, const QString& text);
    // Over a widget that is not a view of rows (a planner): along its top.
    ViewBusySign(QWidget* area, const QString& text);

    // Shown over the view, below its first rowsAbove rows (hide() takes it
    // away).
    void showOver(int rowsAbove);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    // The widget the sign lies on (a view's viewport); the view, if any.
    QPointer<QWidget> area_;
    QPointer<QAbstractItemView> view_;
    int rowsAbove_ = 0;
};
