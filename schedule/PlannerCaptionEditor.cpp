#include "schedule/TQMInplaceEdit.h"

#include <QKeyEvent>
#include <QTextDocument>

TQMInplaceEdit::TQMInplaceEdit(QWidget* parent) : PlainTextBox(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(2);
    hide();
}

void TQMInplaceEdit::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();
        Q_EMIT Accepted();
        return;
    case Qt::Key_Escape:
        e->accept();
        Q_EMIT Cancelled();
        return;
    default:
        QPlainTextEdit::keyPressEvent(e);
    }
}

void TQMInplaceEdit::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (isVisible()) Q_EMIT Accepted();
}
