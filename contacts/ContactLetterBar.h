#pragma once
// The contacts page's letter bar: 全部 and the letters A to Z in one row.
// The row fits the width the page gives it: the letters narrow down to what
// their text needs, and where even that is too wide for one row they go on
// in a second row below (A to M, N to Z), so no letter is cut off at the
// main window's smallest size; the bar asks the page for no more width
// than those two rows need, so the group tree keeps its width.
#include <QList>
#include <QWidget>

class QToolButton;

class ContactLetterBar : public QWidget {
    Q_OBJECT
public:
    explicit ContactLetterBar(QWidget* parent = nullptr);
    // 全部 or a letter; null for any other caption.
    QToolButton* button(const QString& caption) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked(QToolButton* button);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeButtons();
    int rowHeight_ = 0;
    QToolButton* all_ = nullptr;
    QList<QToolButton*> letters_;
};
