#include "core/LinkTextEdit.h"

#include "core/InternalLink.h"
#include "core/PlainTextBox.h"
#include "platform/Clock.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <algorithm>
#include <QTextBlock>

namespace {
// Up to this many links are all marked; beyond it only those on show.
constexpr int kMarkAllLinks = 500;

const QRegularExpression& linkPattern()
{
    static const QRegularExpression re(
        QStringLiteral("(\\\\\\\\quillmarch:[a-z]+_\\d+)|((?:https?|ftp|file|mailto|news):[^\\s<>\"]+)|(www\\.[^\\s<>\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
} // namespace

LinkTextEdit::LinkTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    resize(185, 89);
    connect(document(), &QTextDocument::contentsChange, this, &LinkTextEdit::contentsChanged);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (links_.size() > kMarkAllLinks) markTimer_.start();
        else markLinks();
    });
    // In a very long text only the links on show are marked: scrolling
    // marks the others, once the event loop is back, never from inside the
    // engine's layout or scrolling.
    markTimer_.setSingleShot(true);
    markTimer_.setInterval(0);
    connect(&markTimer_, &QTimer::timeout, this, [this] {
        if (links_.size() > kMarkAllLinks) markLinks();
    });
    const auto remark = [this] {
        if (links_.size() > kMarkAllLinks) markTimer_.start();
    };
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) connect(bar, &QScrollBar::valueChanged, this, remark);
    // The engine lays a long text out in steps: what is on show is known
    // once the step that holds it is done.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, remark);
}

void LinkTextEdit::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    if (links_.size() > kMarkAllLinks) markTimer_.start();
}

void LinkTextEdit::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    if (links_.size() > kMarkAllLinks) markTimer_.start();
}

void LinkTextEdit::setURLDetect(bool on)
{
    if (on == urlDetect_) return;
    urlDetect_ = on;
    detectLinks();
}

void LinkTextEdit::detectLinks()
{
    links_.clear();
    if (urlDetect_) findLinks(0, document()->characterCount() - 1);
    markLinks();
}

namespace {
// How far around an edit the links are searched again: a link is never
// longer, and the search starts and ends at a blank or a line break.
constexpr int kLinkReach = 2048;

bool endsLink(QChar c) { return c.isSpace() || c == QChar::ParagraphSeparator || c == QLatin1Char('<') || c == QLatin1Char('"'); }
} // namespace

void LinkTextEdit::findLinks(int start, int end)
{
    if (end <= start) return;
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QString text = c.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    auto it = linkPattern().globalMatch(text);
    QVector<Link> found;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString t = m.captured(0);
        // Closing punctuation after an address is not part of it.
        while (!t.isEmpty() && QStringLiteral(".,;:!?)]}'").contains(t.back())) t.chop(1);
        if (t.isEmpty()) continue;
        found.append({start + int(m.capturedStart(0)), int(t.size()), t, m.capturedStart(1) >= 0});
    }
    if (found.isEmpty()) return;
    // Kept in the order of the text: the links before, those found, the rest.
    const auto at = std::partition_point(links_.begin(), links_.end(), [start](const Link& l) { return l.start < start; });
    QVector<Link> merged;
    merged.reserve(links_.size() + found.size());
    merged.append(QVector<Link>(links_.begin(), at));
    merged.append(found);
    merged.append(QVector<Link>(at, links_.end()));
    links_ = std::move(merged);
}

void LinkTextEdit::contentsChanged(int from, int removed, int added)
{
    if (!urlDetect_) {
        if (!links_.isEmpty()) detectLinks();
        return;
    }
    const int length = document()->characterCount() - 1;
    // The changed stretch, widened to blanks within reach on both sides.
    const QTextDocument* doc = document();
    int start = qMax(0, from - kLinkReach);
    for (int p = from - 1; p >= start; --p)
        if (endsLink(doc->characterAt(p))) {
            start = p;
            break;
        }
    const int changedEnd = qMin(length, from + added);
    int end = qMin(length, changedEnd + kLinkReach);
    for (int p = changedEnd; p < end; ++p)
        if (endsLink(doc->characterAt(p))) {
            end = p;
            break;
        }
    // The links are in the order of the text: those before the stretch
    // stay, those in it go (they are found again), those after it move.
    const int shift = added - removed;
    const auto firstTouched = std::partition_point(links_.begin(), links_.end(),
                                                   [start](const Link& l) { return l.start + l.length <= start; });
    auto firstAfter = firstTouched;
    while (firstAfter != links_.end() && !(firstAfter->start >= from + removed && firstAfter->start + shift >= end))
        ++firstAfter;
    if (firstTouched != firstAfter) start = qMin(start, firstTouched->start);
    for (auto it = firstAfter; it != links_.end(); ++it) it->start += shift;
    links_.erase(firstTouched, firstAfter);
    findLinks(start, end);
    // Marked once the edit is complete (textChanged), not in the middle of it.
}

void LinkTextEdit::markLinks()
{
    int first = 0;
    int last = document()->characterCount();
    if (links_.size() > kMarkAllLinks) {
        // A very long text: the links on show and a margin around them.
        // Points inside the text's margin: at the very edge the engine may
        // answer with a position far away.
        const QRect r = viewport()->rect();
        const int x = int(document()->documentMargin()) + 1;
        first = cursorForPosition(QPoint(x, r.top() + 1)).position() - kLinkReach;
        last = cursorForPosition(QPoint(r.right() - x, r.bottom() - 1)).position() + kLinkReach;
    }
    QList<QTextEdit::ExtraSelection> marks;
    auto it = std::partition_point(links_.cbegin(), links_.cend(),
                                   [first](const Link& l) { return l.start + l.length <= first; });
    for (; it != links_.cend() && it->start < last; ++it) {
        QTextEdit::ExtraSelection sel;
        sel.cursor = QTextCursor(document());
        sel.cursor.setPosition(it->start);
        sel.cursor.setPosition(it->start + it->length, QTextCursor::KeepAnchor);
        sel.format.setForeground(QColor(0, 0, 0xEE));
        sel.format.setFontUnderline(true);
        marks.append(sel);
    }
    setExtraSelections(marks);
}

const LinkTextEdit::Link* LinkTextEdit::linkAt(int position) const
{
    for (const Link& l : links_)
        if (position >= l.start && position < l.start + l.length) return &l;
    return nullptr;
}

void LinkTextEdit::mouseMoveEvent(QMouseEvent* event)
{
    const int pos = cursorForPosition(event->position().toPoint()).position();
    const QRect r = cursorRect(cursorForPosition(event->position().toPoint()));
    const bool overText = r.adjusted(-r.height(), -2, r.height(), 2).contains(event->position().toPoint());
    viewport()->setCursor(overText && linkAt(pos) ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

void LinkTextEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int pos = cursorForPosition(event->position().toPoint()).position();
        if (const Link* l = linkAt(pos)) {
            const Link link = *l;
            QTextCursor c(document());
            c.setPosition(link.start);
            c.setPosition(link.start + link.length, QTextCursor::KeepAnchor);
            setTextCursor(c);
            openLink(link);
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void LinkTextEdit::openLink(const Link& link)
{
    if (link.internal && onUrlClick) {
        onUrlClick(link.text);
        return;
    }
    Shell::open(link.text);
}

void LinkTextEdit::insertFromMimeData(const QMimeData* source)
{
    // Read once into a copy of our own (core/PlainTextBox.h says why); a
    // plain-text memo takes the text as it is, never a Markdown or HTML
    // reading of it, which would change the text the user stores.
    if (isReadOnly()) return;
    QMimeData copy;
    if (CopyPastedData(source, acceptRichText(), copy)) QTextEdit::insertFromMimeData(&copy);
}

void LinkTextEdit::insertDate()
{
    QApplication::clipboard()->setText(Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    paste();
}

void LinkTextEdit::insertTime()
{
    QApplication::clipboard()->setText(Clock::time().toString(QStringLiteral("HH:mm:ss")));
    paste();
}

QMenu* LinkTextEdit::createEditMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("撤消"), this, &QTextEdit::undo)->setEnabled(document()->isUndoAvailable());
    menu->addSeparator();
    menu->addAction(QStringLiteral("剪切"), this, &QTextEdit::cut);
    menu->addAction(QStringLiteral("复制"), this, &QTextEdit::copy);
    menu->addAction(QStringLiteral("粘贴"), this, &QTextEdit::paste);
    menu->addSeparator();
    menu->addAction(QStringLiteral("全选"), this, &QTextEdit::selectAll);
    menu->addSeparator();
    menu->addAction(QStringLiteral("插入日期"), this, &LinkTextEdit::insertDate);
    menu->addAction(QStringLiteral("插入时间"), this, &LinkTextEdit::insertTime);
    return menu;
}

void LinkTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createEditMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
