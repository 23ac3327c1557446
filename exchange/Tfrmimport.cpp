/*
 * Brings one vCard contact into the open account through a dialog of two pages, the first for the
 * path and the second for the choice about names already held. The next button checks the path and
 * turns the page, then on the second page imports and closes. importFile() parses the file and
 * leaves the row to insertContact(), which is static and needs only the database, not a dialog.
 * Whatever the outcome, the user gets one message.
 */
#include "exchange/Tfrmimport.h"

#include "core/ChangeNotices.h"
#include "core/TCustomerData.h"
#include "core/TextRoutines.h"
#include "exchange/ExchangeDialogFrame.h"
#include "exchange/VcardCodec.h"
#include "platform/Clock.h"
#include "platform/Database.h"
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

// Being static, the picker is shared by all dialogs of this class. One put here stays in use until
// resetPicker() is called.
Tfrmimport::PickOpen Tfrmimport::pickOpen = importOpenDialog;

void Tfrmimport::resetPicker() { pickOpen = importOpenDialog; }

// The pages are added in the order of the Page enum, page1 at index 0 and page3 at index 1.
// BitBtn2Click() goes by these values, so a page added in between needs a change of the enum too.
Tfrmimport::Tfrmimport(QWidget* parent)
    : QDialog(parent)
{
    const ExchangeDialogFrame frame = BuildExchangeDialog(this, QStringLiteral("导入..."), QStringLiteral("取消(&C)"));
    pages = frame.pages;
    BitBtn1 = frame.back;
    BitBtn2 = frame.next;
    BitBtn3 = frame.close;

    auto* page1 = new QWidget;
    auto* l1 = new QVBoxLayout(page1);
    AddExchangeFileRow(page1, l1, QStringLiteral("选择要导入的文件："), Edit1, BitBtn4);
    // AddExchangeFileRow() fills in Edit1 and BitBtn4, so the filter here and the connection of
    // the file button must come after it.
    Edit1->installEventFilter(this);
    l1->addStretch(1);
    pages->addWidget(page1);

    auto* page3 = new QWidget;
    auto* l3 = new QVBoxLayout(page3);
    importAll = new QRadioButton(QStringLiteral("导入全部记录"), page3);
    skipSameName = new QRadioButton(QStringLiteral("不导入名称重复记录"), page3);
    // Radio buttons under one parent exclude each other, so skipSameName is off until the user
    // picks it.
    importAll->setChecked(true);
    l3->addWidget(importAll);
    l3->addWidget(skipSameName);
    l3->addStretch(1);
    pages->addWidget(page3);

    resize(408, 298);

    connect(BitBtn4, &QPushButton::clicked, this, &Tfrmimport::chooseFile);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        pages->setCurrentIndex(Page1);
        BitBtn2->setText(QStringLiteral("下一步(&N)"));
    });
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrmimport::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmimport::prepare(int importKind, int fileFormat)
{
    ImportKind = importKind;
    FileFormat = fileFormat;
    pages->setCurrentIndex(Page1);
    BitBtn1->setEnabled(false);
}

void Tfrmimport::Run(QWidget* parent)
{
    // The dialog lives for one exec() only, so no path or choice carries over to the next call.
    Tfrmimport dialog(parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.prepare(3, 4);
    dialog.exec();
}

bool Tfrmimport::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the path field opens the chooser just as the file button does. The event is
    // still passed on, so the field handles it as usual.
    if (watched == Edit1 && event->type() == QEvent::MouseButtonRelease) chooseFile();
    return QDialog::eventFilter(watched, event);
}

void Tfrmimport::chooseFile()
{
    const QString name = pickOpen(this, QStringLiteral("选择文件..."), QStringLiteral("名片|*.vcf"));
    // Cancel returns an empty name, and the path chosen earlier then stays.
    if (!name.isEmpty()) Edit1->setText(name);
}

void Tfrmimport::BitBtn2Click()
{
    // On the first page a blank path, or one that is not an existing file, leaves the page as it
    // is without a message. On the second page accept() follows importFile() whatever that
    // reported.
    if (pages->currentIndex() == Page1) {
        const QString name = Edit1->text().trimmed();
        if (name.isEmpty() || !QFileInfo(name).isFile()) return;
        pages->setCurrentIndex(Page3);
        return;
    }
    importFile();
    accept();
}

void Tfrmimport::importFile()
{
    // The whole file is read and parsed before anything is written.
    QFile f(Edit1->text().trimmed());
    if (!f.open(QIODevice::ReadOnly)) {
        MsgBox::show(this, QStringLiteral("导入失败！文件不能被打开。"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    VcardContact c;
    if (!VcardCodec::read(f.readAll(), c)) {
        MsgBox::show(this, QStringLiteral("导入失败！文件中没有名片。"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    qint64 keyid = 0;
    bool skipped = false;
    // There are three outcomes: false is a failed write, true with skipped set is a name already
    // held, true without it is a stored row. The failure therefore has to be tested before
    // skipped.
    if (!insertContact(c, skipSameName->isChecked(), &keyid, &skipped)) {
        MsgBox::show(this, QStringLiteral("导入失败！"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    if (skipped) {
        MsgBox::show(this, QStringLiteral("人脉“") + c.uname + QStringLiteral("”已经存在，没有导入。"),
                     QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    MsgBox::show(this, QStringLiteral("导入完成！"), QMessageBox::Information, QMessageBox::Ok);
}

bool Tfrmimport::insertContact(const VcardContact& c, bool skipSameName, qint64* keyid, bool* skipped)
{
    Database& db = Db();
    *skipped = false;
    Transaction tx(db);
    if (!tx.isActive()) return false;
    if (skipSameName) {
        // The name is compared as the file gave it, untrimmed, and the same text is stored below.
        // nodetype=2 limits the search to rows of the type inserted here.
        const QVariant held = db.scalar(QStringLiteral("select keyid from userinfo where nodetype=2 and uname=? limit 1"),
                                        {c.uname});
        if (held.isValid()) {
            *skipped = true;
            // A name already held is no failure: the result is true, *keyid keeps the caller's
            // value and nothing has been written.
            return true;
        }
    }
    const QString name = c.uname;
    // The first six columns take fixed values and the other fourteen are bound in the order of the
    // column list, so a new column needs its value at the same place. Parent key 0 with level 1
    // puts the contact at the top level. The initials come from the trimmed name, and an invalid
    // glrq is bound as NULL.
    if (!db.exec(QStringLiteral("insert into userinfo (nodetype,kzfield2,nodeparentkey,nodelevel,nodeindex,readcount,"
                                "inserttime,uname,kzfield1,uxb,glrq,uwkaddress,uzw,uwtlp,uhtlp,umtel,uwcz,uhtml,uemail,"
                                "ufz) values (2,'2',0,1,0,1,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {DbTime::toDb(Clock::now()), name, PinyinInitials(name.trimmed()), c.uxb,
                  c.glrq.isValid() ? QVariant(c.glrq) : QVariant(), c.uwkaddress, c.uzw, c.uwtlp, c.uhtlp, c.umtel,
                  c.uwcz, c.uhtml, c.uemail, c.ufz}))
        return false;
    *keyid = db.lastInsertId();
    ChangeNotices::announce(RecordKind::Contact, *keyid, ChangeKind::Inserted);
    return tx.commit();
}
