/*
 * Draws the chart from fixed coordinates and turns mouse positions into outcomes. The table in
 * areas() serves both sides: paintEvent draws a box for each entry and outcomeAt tests the same
 * rectangles, so a drawn box and its click target stay together. Questions, arrows and loose
 * labels are placed by separate numbers, so moving a box means moving the arrows that touch it.
 * The optional offered callback is asked afresh during painting and on mouse hits; a refused
 * outcome is grey, keeps the plain cursor and never reaches onClick.
 */
#include "gtd/GtdFlowChart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

struct FlowBox {
    QRect rect;
    // UTF-8 bytes, converted when painted; a "\n" breaks the line inside the box.
    const char* text;
    // True gives a diamond touching the middle of each side of rect, false a rounded box.
    bool question;
};

// The questions of the chart, in reading order.
const FlowBox kFlowQuestions[] = {
    {QRect(176, 8, 120, 36), "工作篮", false},
    {QRect(166, 74, 140, 56), "是什么？\n需要行动吗？", true},
    {QRect(166, 170, 140, 56), "需要多个步骤\n才能完成吗？", true},
    {QRect(166, 330, 140, 66), "下一步行动\n少于2分钟吗？", true},
    {QRect(166, 420, 140, 56), "我是最佳人选\n吗？", true},
};

// The index matters for Task alone, which has four boxes with different captions; the other
// outcomes have one box each and ignore it.
QString flowCaption(GtdFlowChart::Outcome o, int index)
{
    switch (o) {
    case GtdFlowChart::Outcome::Delete: return QStringLiteral("垃圾·删除");
    case GtdFlowChart::Outcome::Memo: return QStringLiteral("日后处理·备忘");
    case GtdFlowChart::Outcome::Reference: return QStringLiteral("参考资料");
    case GtdFlowChart::Outcome::DoItNow: return QStringLiteral("立即做\n记录到日程");
    case GtdFlowChart::Outcome::Schedule: return QStringLiteral("日程安排");
    case GtdFlowChart::Outcome::Task: break;
    }
    static const char* const tasks[] = {"项目·任务", "计划各步骤", "委派他人", "下一步行动"};
    // Clamped, so a fifth Task area would repeat the last caption instead of reading past the
    // array.
    return QString::fromUtf8(tasks[qBound(0, index, 3)]);
}

// Draws the line, a filled head at its end and an optional label beside its middle, all in the
// painter's current pen colour.
void drawArrow(QPainter& p, QPoint from, QPoint to, const QString& label = QString())
{
    p.drawLine(from, to);
    const QLineF line(to, from);
    // The line is taken backwards, from the tip to the start, and dy is negated because y grows
    // downwards. For (236,44) to (236,74) the angle is 90 degrees, which puts the head's back
    // corners near (239.5,67.9) and (232.5,67.9), above the tip.
    const double angle = std::atan2(-line.dy(), line.dx());
    const QPointF a = to + QPointF(std::sin(angle + M_PI / 3) * 7, std::cos(angle + M_PI / 3) * 7);
    const QPointF b = to + QPointF(std::sin(angle + M_PI - M_PI / 3) * 7, std::cos(angle + M_PI - M_PI / 3) * 7);
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(a);
    head.lineTo(b);
    head.closeSubpath();
    // The brush is changed for the head only; save and restore give the caller its own brush back.
    p.save();
    p.setBrush(p.pen().color());
    p.drawPath(head);
    p.restore();
    if (!label.isEmpty()) p.drawText(QRectF(QPointF(from + to) / 2 + QPointF(3, -14), QSizeF(30, 14)), label);
}

} // namespace

GtdFlowChart::GtdFlowChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("flowChart"));
    // The chart does not scale: the size is fixed so that widget coordinates are chart
    // coordinates, which the hit test relies on.
    setFixedSize(502, 578);
    // Without tracking, move events come only while a button is held, and the hand cursor would
    // not appear on hovering.
    setMouseTracking(true);
}

const QVector<GtdFlowChart::Area>& GtdFlowChart::areas()
{
    // The order of the Task entries is part of the data: paintEvent numbers them as it meets them,
    // so the first gets "项目·任务" and the fourth "下一步行动". Reordering them swaps captions.
    static const QVector<Area> a = {
        {QRect(390, 80, 88, 33), Outcome::Delete},    {QRect(387, 122, 96, 28), Outcome::Memo},
        {QRect(390, 161, 93, 29), Outcome::Reference}, {QRect(400, 334, 81, 59), Outcome::DoItNow},
        {QRect(47, 242, 89, 34), Outcome::Task},       {QRect(44, 282, 94, 27), Outcome::Task},
        {QRect(89, 492, 94, 30), Outcome::Task},       {QRect(264, 490, 96, 34), Outcome::Task},
        {QRect(371, 490, 97, 36), Outcome::Schedule},
    };
    return a;
}

bool GtdFlowChart::outcomeAt(const QPoint& point, Outcome* outcome)
{
    for (const Area& a : areas()) {
        // The rectangles do not overlap, so the first match is the only one; keep it so when
        // adding an area.
        if (a.rect.contains(point)) {
            if (outcome) *outcome = a.outcome;
            return true;
        }
    }
    return false;
}

void GtdFlowChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xFB, 0xFC, 0xFE));
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    const QColor ink(0x33, 0x4A, 0x66);

    // Questions: the in-basket on top, the questions as diamonds.
    for (const FlowBox& b : kFlowQuestions) {
        // Set again on each turn, because drawing the text below leaves the thin text pen behind.
        p.setPen(QPen(ink, 1.5));
        if (b.question) {
            QPolygon diamond;
            // The corners are the middles of the sides. QRect(166,74,140,56) gives (235,74),
            // (305,101), (235,129) and (166,101), so an arrow starting at (306,102) meets the
            // right corner.
            diamond << QPoint(b.rect.center().x(), b.rect.top()) << QPoint(b.rect.right(), b.rect.center().y())
                    << QPoint(b.rect.center().x(), b.rect.bottom()) << QPoint(b.rect.left(), b.rect.center().y());
            p.setBrush(QColor(0xFF, 0xF4, 0xD6));
            p.drawPolygon(diamond);
        } else {
            p.setBrush(QColor(0xDD, 0xE8, 0xF4));
            p.drawRoundedRect(b.rect, 6, 6);
        }
        p.setPen(ink);
        p.drawText(b.rect, Qt::AlignCenter, QString::fromUtf8(b.text));
    }

    // The flow between them.
    p.setPen(QPen(ink, 1.2));
    drawArrow(p, QPoint(236, 44), QPoint(236, 74));
    drawArrow(p, QPoint(236, 130), QPoint(236, 170), QStringLiteral("是"));
    drawArrow(p, QPoint(306, 102), QPoint(388, 96), QStringLiteral("否"));
    drawArrow(p, QPoint(306, 102), QPoint(385, 136));
    drawArrow(p, QPoint(306, 102), QPoint(388, 175));
    drawArrow(p, QPoint(166, 198), QPoint(92, 240), QStringLiteral("是"));
    drawArrow(p, QPoint(91, 276), QPoint(91, 282));
    drawArrow(p, QPoint(236, 226), QPoint(236, 330), QStringLiteral("否"));
    drawArrow(p, QPoint(306, 363), QPoint(398, 363), QStringLiteral("是"));
    drawArrow(p, QPoint(236, 396), QPoint(236, 420), QStringLiteral("否"));
    drawArrow(p, QPoint(166, 448), QPoint(136, 490), QStringLiteral("否"));
    drawArrow(p, QPoint(270, 470), QPoint(300, 488), QStringLiteral("是"));
    drawArrow(p, QPoint(306, 448), QPoint(418, 488));
    p.drawText(QRect(320, 440, 120, 16), QStringLiteral("确定的时间"));
    p.drawText(QRect(200, 540, 120, 16), Qt::AlignCenter, QStringLiteral("尽快做"));

    // Outcomes: the places to click.
    int taskIndex = 0;
    for (const Area& a : areas()) {
        // With no callback set, every outcome counts as offered.
        const bool on = !offered || offered(a.outcome);
        const QString text = flowCaption(a.outcome, a.outcome == Outcome::Task ? taskIndex++ : 0);
        p.setPen(QPen(on ? QColor(0x2E, 0x6B, 0x3A) : QColor(0xB0, 0xB0, 0xB0), 1.5));
        p.setBrush(on ? QColor(0xE2, 0xF3, 0xE4) : QColor(0xF0, 0xF0, 0xF0));
        // One pixel less each way, since Qt draws the outline of an integer rectangle one pixel
        // beyond its width and height.
        p.drawRoundedRect(a.rect.adjusted(0, 0, -1, -1), 5, 5);
        p.setPen(on ? QColor(0x1E, 0x40, 0x26) : QColor(0xA0, 0xA0, 0xA0));
        p.drawText(a.rect, Qt::AlignCenter | Qt::TextWordWrap, text);
    }
}

void GtdFlowChart::mouseMoveEvent(QMouseEvent* event)
{
    Outcome o;
    // The order of the tests matters: o has no value until outcomeAt has found a box, so offered
    // must come after it.
    const bool hit = outcomeAt(event->position().toPoint(), &o) && (!offered || offered(o));
    setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void GtdFlowChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    Outcome o;
    if (!outcomeAt(event->position().toPoint(), &o)) return;
    if (offered && !offered(o)) return;
    if (onClick) onClick(o);
}
