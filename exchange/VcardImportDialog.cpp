#include "exchange/VcardImportDialog.h"

#include "core/LongWork.h"
#include "core/DataModule.h"
#include "exchange/CsvImport.h"
#include "exchange/ExchangeDialogFrame.h"
#include "exchange/VcardCodec.h"
#include "exchange/VcardFieldMap.h"
#include "platform/Clock.h"
#include "platform/DbTime.h"
#include "platform/MsgBox.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString importOpenDialog(QWidget* parent, const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), ExchangeFileFilter(filter));
}

} // namespace

VcardImportDialog::PickOpen VcardImportDialog::pickOpen = importOpenDialog;

void VcardImportDialog::resetPicker() { pickOpen = importOpenDialog; }

VcardImportDialog::VcardImportDialog(QWidget* parent)
    : QDialog(parent)
{
    const ExchangeDialogFrame frame
        = BuildExchangeDialog(this, QStringLiteral("导入 vCard 名片"), QStringLiteral("取消(&C)"));
    pages = frame.pages;
    backButton = frame.back;
    nextButton = frame.next;
    cancelButton = frame.close;

    auto* page1 = new QWidget;
    auto* l1 = new QVBoxLayout(page1);
    AddExchangeFileRow(page1, l1, QStringLiteral("选择要导入的文件："), fileEdit, fileButton);
    fileEdit->installEventFilter(this);
    l1->addStretch(1);
    pages->addWidget(page1);

    auto* page3 = new QWidget;
    auto* l3 = new QVBoxLayout(page3);
    importAll = new QRadioButton(QStringLiteral("导入全部记录"), page3);
    skipSameName = new QRadioButton(QStringLiteral("不导入名称重复记录"), page3);
    importAll->setChecked(true);
    l3->addWidget(importAll);
    l3->addWidget(skipSameName);
    l3->addStretch(1);
    pages->addWidget(page3);

    resize(408, 298);

    connect(fileButton, &QPushButton::clicked, this, &VcardImportDialog::chooseFile);
    connect(backButton, &QPushButton::clicked, this, [this] {
        pages->setCurrentIndex(Page1);
        backButton->setEnabled(false);
        nextButton->setText(QStringLiteral("下一步(&N)"));
    });
    connect(nextButton, &QPushButton::clicked, this, &VcardImportDialog::nextButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void VcardImportDialog::prepare(int kind, int format)
{
    importKind = kind;
    fileFormat = format;
    pages->setCurrentIndex(Page1);
    backButton->setEnabled(false);
}

void VcardImportDialog::run(QWidget* parent, qint64 group)
{
    VcardImportDialog dialog(parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.prepare(3, 4);
    dialog.parentGroupKey = group;
    dialog.exec();
}

bool VcardImportDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fileEdit && event->type() == QEvent::MouseButtonRelease) chooseFile();
    return QDialog::eventFilter(watched, event);
}

void VcardImportDialog::chooseFile()
{
    const QString name = pickOpen(this, QStringLiteral("选择文件..."), QStringLiteral("名片|*.vcf"));
    if (!name.isEmpty()) fileEdit->setText(name);
}

void VcardImportDialog::nextButtonClicked()
{
    if (pages->currentIndex() == Page1) {
        // Without a file that exists the page stays, and says why.
        const QString name = fileEdit->text().trimmed();
        if (name.isEmpty()) {
            MsgBox::show(this, QStringLiteral("请选择要导入的名片文件：按“文件...”选择。"), QMessageBox::Information,
                         QMessageBox::Ok);
            return;
        }
        if (!QFileInfo(name).isFile()) {
            MsgBox::show(this, QStringLiteral("选择文件不存在！"), QMessageBox::Information, QMessageBox::Ok);
            return;
        }
        pages->setCurrentIndex(Page3);
        backButton->setEnabled(true);
        return;
    }
    importFile();
    accept();
}

void VcardImportDialog::importFile()
{
    // The whole file is read and parsed before anything is written.
    QFile f(fileEdit->text().trimmed());
    if (!f.open(QIODevice::ReadOnly)) {
        MsgBox::show(this, QStringLiteral("导入失败！文件不能被打开。"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    const QList<VcardContact> cards = VcardCodec::readAll(f.readAll());
    if (cards.isEmpty()) {
        MsgBox::show(this, QStringLiteral("导入失败！文件中没有名片。"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    // A card with no name and no value is no contact: left out, and said
    // once for the whole file.
    QList<VcardContact> contacts;
    int blank = 0, firstBlank = 0;
    for (const VcardContact& c : cards) {
        if (!c.blank)
            contacts << c;
        else if (blank++ == 0)
            firstBlank = c.line;
    }
    // Each contact with the moment it was added, as the editor shows it.
    const QString added = DbTime::toDb(Clock::now()).toString();
    QList<ImportRow> rows;
    rows.reserve(contacts.size());
    for (const VcardContact& c : std::as_const(contacts)) {
        rows << importRowOf(c);
        rows.last().values.append({QStringLiteral("inserttime"), added});
    }

    // Every card or none, in one transaction; a long import shows its
    // progress with 取消, and a cancelled one writes nothing.
    CsvImport engine(Db(), ImportMode::Contacts);
    engine.duplicates = skipSameName->isChecked() ? DuplicateRule::Skip : DuplicateRule::Allow;
    engine.parentGroup = parentGroupKey;
    ImportReport report;
    {
        LongWork work(this, QStringLiteral("正在导入..."), int(rows.size()), true);
        work.showNowIfLong(int(rows.size()));
        report = engine.run(rows, [&work](int done) { return work.step(done); });
        work.finish();
    }
    // What the cards held that no field takes, and cards that lost their end.
    for (const VcardContact& c : std::as_const(contacts)) {
        if (!c.ended)
            report.notes.append({c.line, QStringLiteral("名片“%1”缺少 END:VCARD，读到下一张名片为止").arg(c.uname.trimmed())});
        for (const VcardContact::Note& n : c.notes) report.notes.append({n.line, n.text});
    }
    if (blank > 0)
        report.notes.append(
            {firstBlank, QStringLiteral("从此行起共 %1 张名片没有姓名也没有任何内容，不是联系人，未导入").arg(blank)});
    QString summary = CsvImport::summaryText(ImportMode::Contacts, report);
    if (!report.ok) {
        MsgBox::showList(this, summary, {}, QMessageBox::Warning);
        return;
    }
    if (blank > 0) summary += QStringLiteral("，%1 张空名片未导入").arg(blank);
    MsgBox::showList(this, QStringLiteral("导入完成！") + summary, report.lines(), QMessageBox::Information);
}

ImportRow VcardImportDialog::importRowOf(const VcardContact& c)
{
    ImportRow row;
    row.line = c.line;
    row.key = c.uname.trimmed();
    // 姓 and 名 are the card's N, as the sync takes them.
    row.ownNameParts = true;
    auto put = [&row](const char* column, const QString& value) {
        if (!value.isEmpty()) row.values.append({QString::fromLatin1(column), value});
    };
    // The card's fields as the sync maps them; gender and birthdays beside.
    for (const VcardFieldMap::Field& f : VcardFieldMap::fields())
        put(f.column, f.member == &VcardContact::uname ? c.uname.trimmed() : c.*(f.member));
    put("uxb", c.uxb);
    if (c.glrq.isValid()) {
        // 阳历: the date itself (its text as well, as the contact editor and
        // the sync keep it: a text before the date is kept beside it); its
        // month and day for the birthday lists.
        put("uhsr", c.glrq.toString(QStringLiteral("yyyy-MM-dd")));
        put("glrq", c.glrq.toString(QStringLiteral("yyyy-MM-dd")));
        put("srmd", c.glrq.toString(QStringLiteral("MM-dd")));
    } else if (!c.lunarBirthday.isEmpty()) {
        // 阴历: the lunar date's text and its lunar month and day.
        put("uhsr", c.lunarBirthday);
        put("srmd", c.lunarBirthday.mid(5));
    }
    return row;
}
