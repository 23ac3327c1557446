#include "platform/TitledQuestion.h"

#include "platform/MsgBox.h"

#include <QMessageBox>
#include <QPointer>

bool AskTitledQuestion(QWidget* parent, const QString& text, const QString& title)
{
    if (MsgBox::hasAnswerer())
        return MsgBox::show(parent, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, title.isEmpty() ? MsgBox::caption() : title, text,
                                                QMessageBox::Yes | QMessageBox::No, parent);
    if (parent) box->setWindowModality(Qt::WindowModal);
    const int r = box->exec();
    if (box) box->deleteLater();
    return r == QMessageBox::Yes;
}
