/*
 * Asks through MsgBox::showTitled with Yes and No buttons; any result but Yes counts as false.
 */
#include "platform/TitledQuestion.h"

#include "platform/MsgBox.h"

#include <QMessageBox>

bool AskTitledQuestion(QWidget* parent, const QString& text, const QString& title)
{
    return MsgBox::showTitled(parent, title, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}
