#pragma once
// Gives the subject column (column 0) of a task list the width its other
// shown columns leave, at least a minimum, whenever the list or one of its
// other columns changes size: in a wide window the titles get the room, not
// the empty columns at the right. Once the user sizes the subject column
// by hand (or a stored layout gives it a width) it keeps that width.
#include <QObject>

class QTreeView;
class QWidget;

class SubjectColumnFit : public QObject {
    Q_OBJECT
public:
    explicit SubjectColumnFit(QTreeView* view, int minimumWidth = 150);

    // The subject column keeps its own width from now on (true) or takes
    // the free width again (false).
    void setUserSized(bool on);
    bool userSized() const { return userSized_; }
    // Sizes the subject column now (nothing while the user sized it).
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeView* view_;
    // Kept apart so that the events the viewport still gets while the view
    // is being destroyed never call into the half-destroyed view.
    QWidget* viewport_;
    int minimum_;
    bool userSized_ = false;
    bool fitting_ = false;
};
