#include "contacts/ContactLetterBar.h"

#include <QEvent>
#include <QToolButton>

namespace {
// 全部 holds its count ("全部(1234)"); a letter is at most this wide.
constexpr int kAllWidth = 72, kLetterWidth = 20;
} // namespace

ContactLetterBar::ContactLetterBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto add = [this](const QString& caption) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("letter_") + caption);
        b->setText(caption);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, b] { Q_EMIT clicked(b); });
        return b;
    };
    all_ = add(QStringLiteral("全部"));
    for (char c = 'A'; c <= 'Z'; ++c) letters_ << add(QString(QLatin1Char(c)));
    rowHeight_ = all_->sizeHint().height();
    setFixedHeight(rowHeight_);
    placeButtons();
}

QToolButton* ContactLetterBar::button(const QString& caption) const
{
    if (caption == QStringLiteral("全部")) return all_;
    for (QToolButton* b : letters_)
        if (b->text() == caption) return b;
    return nullptr;
}

QSize ContactLetterBar::sizeHint() const { return {kAllWidth + int(letters_.size()) * kLetterWidth, height()}; }

QSize ContactLetterBar::minimumSizeHint() const { return {0, height()}; }

void ContactLetterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

bool ContactLetterBar::event(QEvent* event)
{
    const bool done = QWidget::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) placeButtons();
    return done;
}

void ContactLetterBar::placeButtons()
{
    // The widest letter's text with a little room decides how narrow the
    // letters may get; what is left after 全部 is shared among them.
    int narrowest = 0;
    for (QToolButton* b : letters_) narrowest = qMax(narrowest, b->fontMetrics().horizontalAdvance(b->text()) + 6);
    narrowest = qMin(narrowest, kLetterWidth);
    const int count = int(letters_.size());
    const int room = width() - kAllWidth;
    // One row where the letters fit at their narrowest, else two (A to M,
    // N to Z): never more, so a bar squeezed for a moment as its window is
    // laid out never asks the page for more than a second row.
    const int rows = count > 0 && room > 0 && count * narrowest > room ? 2 : 1;
    // The bar is never narrower than two rows of the narrowest letters
    // need, so the main window's smallest size still shows every letter.
    const int twoRows = kAllWidth + (count + 1) / 2 * narrowest;
    if (minimumWidth() != twoRows) setMinimumWidth(twoRows);
    const int perRow = count > 0 ? (count + rows - 1) / rows : 1;
    const int letterWidth = qBound(narrowest, room / qMax(1, perRow), kLetterWidth);
    if (height() != rows * rowHeight_) setFixedHeight(rows * rowHeight_);
    const int h = rowHeight_;
    all_->setGeometry(0, 0, kAllWidth, h);
    for (int i = 0; i < count; ++i)
        letters_[i]->setGeometry(kAllWidth + (i % perRow) * letterWidth, (i / perRow) * h, letterWidth, h);
}
