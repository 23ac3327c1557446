/*
 * Finds link-like runs in the text of an edit box, paints them blue and underlined, and opens the
 * one that is clicked. Each text change rescans the whole document and rebuilds one list of links,
 * which the hover cursor and the left click then look up by character position. The marks are
 * extra selections laid over the view, so the document's own formatting and undo history stay
 * untouched. A context menu adds inserting the current date or time.
 */
#include "core/TRichEditUrl.h"

#include "core/InternalLink.h"
#include "platform/Clock.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>

namespace {
const QRegularExpression& linkPattern()
{
    // Group 1 takes part only for the internal form, two backslashes first; detectLinks tells the
    // kinds apart by it.
    static const QRegularExpression re(
        QStringLiteral("(\\\\\\\\quillmarch:[a-z]+_\\d+)|((?:https?|ftp|file|mailto|news):[^\\s<>\"]+)|(www\\.[^\\s<>\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
} // namespace

TRichEditUrl::TRichEditUrl(QWidget* parent) : QTextEdit(parent)
{
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    resize(185, 89);
    connect(this, &QTextEdit::textChanged, this, &TRichEditUrl::detectLinks);
}

void TRichEditUrl::setURLDetect(bool on)
{
    if (on == urlDetect_) return;
    urlDetect_ = on;
    // Switching off also runs the scan, which then only empties the list and the marks.
    detectLinks();
}

void TRichEditUrl::detectLinks()
{
    links_.clear();
    QList<QTextEdit::ExtraSelection> marks;
    if (urlDetect_) {
        const QString text = document()->toPlainText();
        auto it = linkPattern().globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            QString t = m.captured(0);
            // Closing punctuation after an address is not part of it.
            while (!t.isEmpty() && QStringLiteral(".,;:!?)]}'").contains(t.back())) t.chop(1);
            if (t.isEmpty()) continue;
            // Offsets in the plain text serve as cursor positions, since a paragraph break counts
            // as one character in both. The length is that of the trimmed text: a match of 20
            // characters ending in ")." gives 18.
            Link link{int(m.capturedStart(0)), int(t.size()), t, m.capturedStart(1) >= 0};
            links_.append(link);
            QTextEdit::ExtraSelection sel;
            sel.cursor = QTextCursor(document());
            sel.cursor.setPosition(link.start);
            sel.cursor.setPosition(link.start + link.length, QTextCursor::KeepAnchor);
            sel.format.setForeground(QColor(0, 0, 0xEE));
            sel.format.setFontUnderline(true);
            marks.append(sel);
        }
    }
    setExtraSelections(marks);
}

const TRichEditUrl::Link* TRichEditUrl::linkAt(int position) const
{
    // The end is exclusive: start 5 and length 3 cover positions 5 to 7.
    for (const Link& l : links_)
        if (position >= l.start && position < l.start + l.length) return &l;
    return nullptr;
}

void TRichEditUrl::mouseMoveEvent(QMouseEvent* event)
{
    const int pos = cursorForPosition(event->position().toPoint()).position();
    const QRect r = cursorRect(cursorForPosition(event->position().toPoint()));
    // cursorForPosition gives the nearest position even for a point in empty space, so the point
    // must also lie near that caret.
    const bool overText = r.adjusted(-r.height(), -2, r.height(), 2).contains(event->position().toPoint());
    viewport()->setCursor(overText && linkAt(pos) ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

void TRichEditUrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int pos = cursorForPosition(event->position().toPoint()).position();
        if (const Link* l = linkAt(pos)) {
            // A copy, because a handler that changes the text makes detectLinks clear the list l
            // points into.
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

void TRichEditUrl::openLink(const Link& link)
{
    // Without a handler an internal link goes to the shell too.
    if (link.internal && onUrlClick) {
        onUrlClick(link.text);
        return;
    }
    Shell::open(link.text);
}

void TRichEditUrl::insertDate()
{
    // Passes through the clipboard, which holds the date afterwards.
    QApplication::clipboard()->setText(Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    paste();
}

void TRichEditUrl::insertTime()
{
    QApplication::clipboard()->setText(Clock::time().toString(QStringLiteral("HH:mm:ss")));
    paste();
}

QMenu* TRichEditUrl::createEditMenu()
{
    auto* menu = new QMenu(this);
    // Undo is enabled by the state at this moment, so the menu is built anew for each showing.
    menu->addAction(QStringLiteral("撤消"), this, &QTextEdit::undo)->setEnabled(document()->isUndoAvailable());
    menu->addSeparator();
    menu->addAction(QStringLiteral("剪切"), this, &QTextEdit::cut);
    menu->addAction(QStringLiteral("复制"), this, &QTextEdit::copy);
    menu->addAction(QStringLiteral("粘贴"), this, &QTextEdit::paste);
    menu->addSeparator();
    menu->addAction(QStringLiteral("全选"), this, &QTextEdit::selectAll);
    menu->addSeparator();
    menu->addAction(QStringLiteral("插入日期"), this, &TRichEditUrl::insertDate);
    menu->addAction(QStringLiteral("插入时间"), this, &TRichEditUrl::insertTime);
    return menu;
}

void TRichEditUrl::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createEditMenu();
    // popup returns at once, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
