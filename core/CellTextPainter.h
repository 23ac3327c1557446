#pragma once
// Draws a plain list cell (one line of text, perhaps a check box; no icon,
// no focus frame) exactly as the Fusion style draws an item view's cell, but keeps
// each laid-out line: a text painted again in a cell of the same size, font
// and alignment is not shaped anew. The style lays a cell's text out several
// times on every paint; lists repeat their dates, states and levels on most
// rows.
// Cells it cannot draw exactly like the style (other styles, style sheets,
// several lines, right-to-left rows) are left to the style: canDraw() says.
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;
class QStyle;
class QStyleOptionViewItem;

class CellTextPainter {
public:
    // Whether this cell (its option already filled from the model) is one
    // this painter draws pixel for pixel as `style` would.
    static bool canDraw(const QStyleOptionViewItem& option, const QStyle* style);

    // Draws only the background of a cell without text, icon or check box,
    // as the style would; false (nothing drawn) where the style must do it.
    static bool drawBackgroundOnly(QPainter* painter, const QStyleOptionViewItem& option, const QStyle* style);

    // Draws the cell's background through the style, then its text.
    void draw(QPainter* painter, const QStyleOptionViewItem& option, const QStyle* style);

    // How many laid-out lines are kept at most; past that all are dropped.
    static constexpr size_t kMaxLines = 2048;
    size_t keptLines() const { return count_; }

private:
    struct Key {
        QString text;
        int width;
        int height;
        int look; // alignment and elide mode
        bool operator==(const Key& o) const
        {
            return width == o.width && height == o.height && look == o.look && text == o.text;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Line {
        std::optional<QTextLayout> layout;
        QPoint origin; // where the line is drawn, from the cell's top left
        QRect check;   // the check box, from the cell's top left
    };
    struct FontLines {
        QFont font;
        std::unordered_map<Key, std::unique_ptr<Line>, KeyHash> lines;
    };

    const Line& lineFor(const QStyleOptionViewItem& option, const QStyle* style);
    FontLines& linesOf(const QFont& font);

    std::vector<std::unique_ptr<FontLines>> fonts_;
    size_t count_ = 0;
};
