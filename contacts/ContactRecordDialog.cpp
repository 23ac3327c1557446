/*
 * Builds the entry form for one contact record and hands its values to whoever opened it. The
 * opener may call seed, sets onSave and runs the dialog; save then calls onSave, which reads
 * moment, label and description while the widgets still exist, and the dialog closes only if that
 * succeeds. Storing the record is left to onSave, whereas retireLabel writes to the database
 * itself, whether or not the record is saved later.
 */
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

    dateEdit = new QDateEdit(page);
    dateEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    timeEdit = new QTimeEdit(page);
    timeEdit->setObjectName(QStringLiteral("DateTimePicker2"));
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    // The clock is read once, so date and time belong to the same moment even when the dialog
    // opens around midnight.
    const QDateTime now = Clock::now();
    dateEdit->setDate(now.date());
    timeEdit->setTime(now.time());
    auto* when = new QHBoxLayout;
    when->addWidget(dateEdit, 1);
    when->addWidget(timeEdit);
    grid->addWidget(new QLabel(QStringLiteral("联系时间："), page), 0, 0);
    grid->addLayout(when, 0, 1);

    labelBox = new QComboBox(page);
    labelBox->setObjectName(QStringLiteral("ComboBox1"));
    labelBox->setEditable(true);
    // Text typed into the box is not added to the choices when Enter is pressed; it simply stays
    // as the record's label.
    labelBox->setInsertPolicy(QComboBox::NoInsert);
    labelBox->addItems(ContactActionStore(Db()).labelChoices());
    // Adding items to an empty combo box selects the first one. Clearing index and text makes a
    // new record start without a label.
    labelBox->setCurrentIndex(-1);
    labelBox->setEditText(QString());
    deleteLabelButton = new QPushButton(QStringLiteral("删除标签"), page);
    deleteLabelButton->setObjectName(QStringLiteral("deleteLabelButton"));
    connect(deleteLabelButton, &QPushButton::clicked, this, &ContactRecordDialog::retireLabel);
    auto* label = new QHBoxLayout;
    label->addWidget(labelBox, 1);
    label->addWidget(deleteLabelButton);
    grid->addWidget(new QLabel(QStringLiteral("联系标签："), page), 1, 0);
    grid->addLayout(label, 1, 1);

    noteEdit = new LinkTextEdit(page);
    noteEdit->setObjectName(QStringLiteral("Memo1"));
    // Pasted formatting is dropped, in keeping with description, which returns plain text.
    noteEdit->setAcceptRichText(false);
    noteEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    noteEdit->onUrlClick = [](const QString& url) {
        if (SharedServices* f = SharedServices::instance()) f->openInternalLink(url);
    };
    grid->addWidget(new QLabel(QStringLiteral("活动描述："), page), 2, 0, Qt::AlignTop);
    grid->addWidget(noteEdit, 2, 1);
    grid->setRowStretch(2, 1);

    saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(saveButton, &QPushButton::clicked, this, &ContactRecordDialog::save);
    // DialogWork gets the same save() as the button, so saving through it also runs onSave and
    // reports whether that succeeded.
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

// An invalid moment leaves the pickers at the time the dialog was built, while label and
// description are overwritten even by empty text.
void ContactRecordDialog::seed(const QDateTime& moment, const QString& label, const QString& description)
{
    if (moment.isValid()) {
        dateEdit->setDate(moment.date());
        timeEdit->setTime(moment.time());
    }
    labelBox->setEditText(label);
    noteEdit->setPlainText(description);
}

// Milliseconds are dropped: 14:05:30.250 is returned as 14:05:30.
QDateTime ContactRecordDialog::moment() const
{
    const QTime t = timeEdit->time();
    return QDateTime(dateEdit->date(), QTime(t.hour(), t.minute(), t.second()));
}

QString ContactRecordDialog::label() const { return labelBox->currentText(); }

QString ContactRecordDialog::description() const { return noteEdit->toPlainText(); }

void ContactRecordDialog::retireLabel()
{
    const QString text = labelBox->currentText();
    // The trimmed text serves only to refuse a blank label; the store and the list search get the
    // text exactly as entered.
    if (text.trimmed().isEmpty()) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除联系标签“") + text + QStringLiteral("”吗？"))) return;
    if (!ContactActionStore(Db()).retireLabel(text)) return;
    const int selected = labelBox->findText(text);
    // A typed label may be missing from the choices, and then there is nothing to remove. Removing
    // the current item changes the edit text, so it is put back and the open record keeps its
    // label.
    if (selected >= 0) {
        labelBox->removeItem(selected);
        labelBox->setEditText(text);
    }
}

// A refusal from onSave leaves the dialog open with everything typed still in it, so the user can
// try again.
bool ContactRecordDialog::save()
{
    if (onSave && !onSave()) return false;
    accept();
    return true;
}

void ContactRecordDialog::showEvent(QShowEvent* event)
{
    // Focus is set on each showing, so typing starts in the label box rather than in the date
    // picker, which was created first.
    QDialog::showEvent(event);
    labelBox->setFocus();
}
