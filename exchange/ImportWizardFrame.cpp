#include "exchange/ImportWizardFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* ImportWizardPage(QWidget* parent, int steps, int step, const QString& title, QVBoxLayout*& body)
{
    auto* page = new QWidget(parent);
    auto* v = new QVBoxLayout(page);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("本向导完成需要 %1 步").arg(steps), page));
    head->addStretch(1);
    head->addWidget(new QLabel(QStringLiteral("当前第 %1 步").arg(step), page));
    v->addLayout(head);
    auto* caption = new QLabel(title, page);
    caption->setObjectName(QStringLiteral("pageTitle"));
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    v->addWidget(caption);
    body = v;
    return page;
}

ImportWizardButtons AddImportWizardButtons(QDialog* wizard, QVBoxLayout* layout)
{
    ImportWizardButtons b;
    auto* row = new QHBoxLayout;
    b.back = new QPushButton(QStringLiteral("<  上一步 (&P)"), wizard);
    b.next = new QPushButton(QStringLiteral("下一步 (&N)  >"), wizard);
    b.cancel = new QPushButton(QStringLiteral("取消 (&C)"), wizard);
    row->addStretch(1);
    row->addWidget(b.back);
    row->addWidget(b.next);
    row->addWidget(b.cancel);
    layout->addLayout(row);
    return b;
}
