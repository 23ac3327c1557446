/*
 * Turns Enter, Esc and the loss of focus into the signals accepted and cancelled; closing the
 * editor is left to the listener.
 */
#include "schedule/PlannerCaptionEditor.h"

#include <QKeyEvent>
#include <QTextDocument>

PlannerCaptionEditor::PlannerCaptionEditor(QWidget* parent) : PlainTextBox(parent)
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

void PlannerCaptionEditor::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // The base class does not see this key, so no line break is inserted, with Shift or without.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();
        Q_EMIT accepted();
        return;
    case Qt::Key_Escape:
        e->accept();
        Q_EMIT cancelled();
        return;
    default:
        QPlainTextEdit::keyPressEvent(e);
    }
}

void PlannerCaptionEditor::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    // Focus lost while already hidden reports nothing, so hiding the editor is not taken as an
    // accept.
    if (isVisible()) Q_EMIT accepted();
}
