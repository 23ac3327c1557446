#pragma once
// The contacts page's letter bar: 全部 and the letters A to Z in one row.
// The row fits the width the page gives it: the letters narrow down to what
// their text needs before any of them is cut off at the right, and the bar
// asks the page for no width of its own, so the group tree keeps its width.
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
    QToolButton* all_ = nullptr;
    QList<QToolButton*> letters_;
};
