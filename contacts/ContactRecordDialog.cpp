#include "contacts/ContactRecordDialog.h"

#include "contacts/ContactActionStore.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "platform/Clock.h"
#include "core/DialogWork.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

ContactRecordDialog::ContactRecordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmuseractmsg"));
    setWindowTitle(QStringLiteral("添加联系记录"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);

    auto* pages = new QTabWidget(this);
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("联系记录"));
    auto* grid = new QGridLayout(page);

    DateTimePicker1 = new QDateEdit(page);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker2 = new QTimeEdit(page);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm"));
    const QDateTime now = Clock::now();
    DateTimePicker1->setDate(now.date());
    DateTimePicker2->setTime(now.time());
    auto* when = new QHBoxLayout;
    when->addWidget(DateTimePicker1, 1);
    when->addWidget(DateTimePicker2);
    grid->addWidget(new QLabel(QStringLiteral("联系时间："), page), 0, 0);
    grid->addLayout(when, 0, 1);

    ComboBox1 = new QComboBox(page);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems(ContactActionStore(Db()).labelChoices());
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    deleteLabelButton = new QPushButton(QStringLiteral("删除标签"), page);
    deleteLabelButton->setObjectName(QStringLiteral("deleteLabelButton"));
    connect(deleteLabelButton, &QPushButton::clicked, this, &ContactRecordDialog::retireLabel);
    auto* label = new QHBoxLayout;
    label->addWidget(ComboBox1, 1);
    label->addWidget(deleteLabelButton);
    grid->addWidget(new QLabel(QStringLiteral("联系标签："), page), 1, 0);
    grid->addLayout(label, 1, 1);

    Memo1 = new LinkTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAcceptRichText(false);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->onUrlClick = [](const QString& url) {
        if (SharedServices* f = SharedServices::instance()) f->OpenInternalLink(url);
    };
    grid->addWidget(new QLabel(QStringLiteral("活动描述："), page), 2, 0, Qt::AlignTop);
    grid->addWidget(Memo1, 2, 1);
    grid->setRowStretch(2, 1);

    saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(saveButton, &QPushButton::clicked, this, &ContactRecordDialog::save);
    new DialogWork(this, QStringLiteral("contactrecord"), QStringLiteral("联系记录"), [this] { return save(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(392, 286);
}

void ContactRecordDialog::seed(const QDateTime& moment, const QString& label, const QString& description)
{
    if (moment.isValid()) {
        DateTimePicker1->setDate(moment.date());
        DateTimePicker2->setTime(moment.time());
    }
    ComboBox1->setEditText(label);
    Memo1->setPlainText(description);
}

QDateTime ContactRecordDialog::moment() const
{
    const QTime t = DateTimePicker2->time();
    return QDateTime(DateTimePicker1->date(), QTime(t.hour(), t.minute(), t.second()));
}

QString ContactRecordDialog::label() const { return ComboBox1->currentText(); }

QString ContactRecordDialog::description() const { return Memo1->toPlainText(); }

void ContactRecordDialog::retireLabel()
{
    const QString text = ComboBox1->currentText();
    if (text.trimmed().isEmpty()) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除联系标签“") + text + QStringLiteral("”吗？"))) return;
    if (!ContactActionStore(Db()).retireLabel(text)) return;
    const int selected = ComboBox1->findText(text);
    if (selected >= 0) {
        ComboBox1->removeItem(selected);
        ComboBox1->setEditText(text);
    }
}

bool ContactRecordDialog::save()
{
    if (onSave && !onSave()) return false;
    accept();
    return true;
}

void ContactRecordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ComboBox1->setFocus();
}
