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
    setFixedHeight(all_->sizeHint().height());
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
    const int count = int(letters_.size());
    const int shared = count > 0 ? (width() - kAllWidth) / count : kLetterWidth;
    const int letterWidth = qBound(qMin(narrowest, kLetterWidth), shared, kLetterWidth);
    const int h = height();
    all_->setGeometry(0, 0, kAllWidth, h);
    int x = kAllWidth;
    for (QToolButton* b : letters_) {
        b->setGeometry(x, 0, letterWidth, h);
        x += letterWidth;
    }
}
