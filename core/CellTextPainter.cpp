#include "core/CellTextPainter.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLine>
#include <QTextOption>
#include <cstring>

namespace {

// A character that starts a new line or needs the style's own handling of
// several lines or of length variants.
bool breaksOneLine(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x85 || u == 0x9c || u == 0x2028 || u == 0x2029) return true;
    }
    return false;
}

// The text laid out as the style lays a cell's text out: one line as wide
// as the cell's text rectangle, placed at the origin, its glyphs kept.
void layOutCellLine(QTextLayout& layout, const QStyleOptionViewItem& option, int width)
{
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    layout.setTextOption(textOption);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

} // namespace

size_t CellTextPainter::KeyHash::operator()(const Key& k) const
{
    return size_t(qHash(k.text)) ^ (size_t(k.width) << 1) ^ (size_t(k.height) << 17) ^ (size_t(k.look) << 29);
}

namespace {

// Only the Fusion style itself: another style, a proxy or a style sheet may
// draw cells otherwise.
bool isFusion(const QStyle* style)
{
    return style && std::strcmp(style->metaObject()->className(), "QFusionStyle") == 0;
}

} // namespace

bool CellTextPainter::drawBackgroundOnly(QPainter* painter, const QStyleOptionViewItem& option, const QStyle* style)
{
    if (!isFusion(style) || !option.text.isEmpty()) return false;
    if (option.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) return false;
    if (option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) return false;
    painter->save();
    painter->setClipRect(option.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
    painter->restore();
    return true;
}

bool CellTextPainter::canDraw(const QStyleOptionViewItem& option, const QStyle* style)
{
    if (!isFusion(style)) return false;
    const auto features = option.features;
    if (!(features & QStyleOptionViewItem::HasDisplay)) return false;
    if (features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasDecoration)) return false;
    if (option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) return false;
    if (option.direction != Qt::LeftToRight || option.text.isEmpty()) return false;
    // The text fills the cell beside the check box only where the view
    // shows the selection across the whole cell (Fusion's item views do).
    if (!option.showDecorationSelected || option.decorationPosition != QStyleOptionViewItem::Left) return false;
    return !breaksOneLine(option.text);
}

CellTextPainter::FontLines& CellTextPainter::linesOf(const QFont& font)
{
    for (const auto& f : fonts_)
        if (f->font == font) return *f;
    if (fonts_.size() >= 8) {
        fonts_.clear();
        count_ = 0;
    }
    fonts_.push_back(std::make_unique<FontLines>());
    fonts_.back()->font = font;
    return *fonts_.back();
}

const CellTextPainter::Line& CellTextPainter::lineFor(const QStyleOptionViewItem& option, const QStyle* style)
{
    FontLines& lines = linesOf(option.font);
    const bool hasCheck = option.features & QStyleOptionViewItem::HasCheckIndicator;
    Key key{option.text, option.rect.width(), option.rect.height(),
            int(option.displayAlignment) | (int(option.textElideMode) << 16) | (hasCheck ? 1 << 24 : 0)};
    if (const auto it = lines.lines.find(key); it != lines.lines.end()) return *it->second;
    if (count_ >= kMaxLines) {
        for (const auto& f : fonts_) f->lines.clear();
        count_ = 0;
    }
    // The style's place for the text: the cell beside the check box (which
    // is centred in a column of its own with the text margins), less the text
    // margins.
    const QWidget* widget = option.widget;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, widget) + 1;
    auto line = std::make_unique<Line>();
    int checkColumn = 0;
    if (hasCheck) {
        const QSize box(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                        style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
        checkColumn = box.width() + 2 * margin;
        line->check = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, box,
                                          QRect(0, 0, checkColumn, option.rect.height()));
    }
    const QRect textRect =
        QRect(checkColumn, 0, option.rect.width() - checkColumn, option.rect.height()).adjusted(margin, 0, -margin, 0);
    // The whole text on one line of the rectangle's width: its height places
    // it in the rectangle, its natural width tells whether it is elided.
    line->layout.emplace(option.text, option.font);
    layOutCellLine(*line->layout, option, textRect.width());
    const QSize size = line->layout->boundingRect().size().toSize();
    const int top = QStyle::alignedRect(Qt::LeftToRight, option.displayAlignment, size,
                                        QRect(QPoint(0, 0), textRect.size()))
                        .top();
    line->origin = textRect.topLeft() + QPoint(0, top);
    if (line->layout->lineCount() > 0 && line->layout->lineAt(0).naturalTextWidth() > textRect.width()) {
        const QString shown =
            QFontMetrics(option.font).elidedText(option.text, option.textElideMode, textRect.width());
        line->layout.emplace(shown, option.font);
        layOutCellLine(*line->layout, option, textRect.width());
    }
    ++count_;
    return *lines.lines.emplace(std::move(key), std::move(line)).first->second;
}

void CellTextPainter::draw(QPainter* painter, const QStyleOptionViewItem& option, const QStyle* style)
{
    const Line& line = lineFor(option, style);
    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active)) group = QPalette::Inactive;
    painter->save();
    painter->setClipRect(option.rect);
    // Background and selection as the style paints them.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
    if (option.features & QStyleOptionViewItem::HasCheckIndicator) {
        QStyleOptionViewItem box(option);
        box.rect = line.check.translated(option.rect.topLeft());
        box.state &= ~QStyle::State_HasFocus;
        switch (option.checkState) {
        case Qt::Unchecked: box.state |= QStyle::State_Off; break;
        case Qt::PartiallyChecked: box.state |= QStyle::State_NoChange; break;
        case Qt::Checked: box.state |= QStyle::State_On; break;
        }
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
    }
    painter->setPen(option.palette.color(
        group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    line.layout->draw(painter, QPointF(option.rect.topLeft() + line.origin));
    painter->restore();
}
