// vCard files of other makers through the running main window: 文件 › 导入 ›
// 人脉 › vCard(名片) of a file whose second card lost its END (every card
// imported, the broken one named by its line), a lunar X-ALTBDAY and a
// year-less BDAY; 文件 › 导出 › 人脉 › vCard(名片) into a folder outside the
// home folder chosen in the standard folder dialog, the path box checked,
// the lunar birthday written as the sync writes it.
#include "exchange/ExportMenu.h"
#include "exchange/VcardImportMenu.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "contacts/ContactRows.h"
#include "contacts/ContactsPageProgram.h"

#include "contacts/ContactDates.h"
#include "core/DataModule.h"
#include "exchange/VcardExportWizard.h"
#include "exchange/VcardImportDialog.h"
#include "exchange/VcardCodec.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace ContactRows;

namespace {

QVariant cardFileValue(const char* column, const QString& name)
{
    // column is one of the test's own fixed names.
    return Db().scalar(QStringLiteral("select ") + QLatin1String(column) +
                           QStringLiteral(" from userinfo where uname=? and nodetype=2"),
                       {name});
}

} // namespace

class TestVcardFiles : public QObject, protected ContactsPageProgram {
    Q_OBJECT

    QTemporaryDir home_;
    QTemporaryDir outside_;

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        qputenv("HOME", home_.path().toLocal8Bit());
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        VcardImportDialog::resetPicker();
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A 3.0 file of five cards: the second lost its END, the fourth has a
    // lunar birthday in the form the sync writes, the fifth a birthday
    // without a year. Every card comes in; the result names the broken card
    // and the birthday it could not take by their lines.
    void importsEveryCardOfABrokenFile()
    {
        QVERIFY(startProgram("cards"));
        const QString file = home_.path() + QStringLiteral("/broken.vcf");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:甲\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:坏卡\r\nTEL;TYPE=CELL:13800000000\r\n"
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:后一张\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:乙\r\nX-ALTBDAY;CALSCALE=chinese:19400815\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:丁\r\nBDAY:--0515\r\nEND:VCARD\r\n")
                        .toUtf8());
        }
        runVcardImport(main_.get(), file);
        QCOMPARE(boxes_->last(), QStringLiteral("导入完成！共导入 5 条人脉记录\n"
                                                "第 5 行：名片“坏卡”缺少 END:VCARD，读到下一张名片为止\n"
                                                "第 21 行：生日“--0515”没有年份，未导入此项"));
        QCOMPARE(Db().scalar("select count(*) from userinfo where nodetype=2").toInt(), 5);
        QCOMPARE(cardFileValue("umtel", QStringLiteral("坏卡")).toString(), QStringLiteral("13800000000"));
        QCOMPARE(Db().scalar("select count(*) from userinfo where uname='后一张'").toInt(), 1);
        // 乙: 阴历 八月十五 as the contact editor keeps it.
        QCOMPARE(cardFileValue("udtfmt", QStringLiteral("乙")).toString(), QStringLiteral("阴历"));
        QCOMPARE(cardFileValue("uhsr", QStringLiteral("乙")).toString(), QStringLiteral("1940-08-15"));
        QCOMPARE(cardFileValue("srmd", QStringLiteral("乙")).toString(), QStringLiteral("08-15"));
        QCOMPARE(ContactDates::loadBirthday(QStringLiteral("阴历"), QStringLiteral("1940-08-15"), QString(), -1).display,
                 QStringLiteral("阴历1940年八月十五"));
        // 丁 has no birthday.
        QVERIFY(cardFileValue("glrq", QStringLiteral("丁")).isNull());
        QVERIFY(cardFileValue("udtfmt", QStringLiteral("丁")).toString().isEmpty());
    }

    // A card with three mobiles, two mails, an address and a nickname, as
    // python3-vobject wrote it: the first mobile, both mails, the address
    // and the nickname are stored where OutLook同步 stores them; the mobiles
    // no field takes are named by their lines, none overwrites another.
    void importNamesTheValuesNoFieldTakes()
    {
        QVERIFY(startProgram("cards"));
        const QString file = QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/foreign/three-mobiles.vcf");
        runVcardImport(main_.get(), file);
        QCOMPARE(boxes_->last(), QStringLiteral("导入完成！共导入 1 条人脉记录\n"
                                                "第 12 行：第二个手机号码“13500000002”未导入\n"
                                                "第 13 行：第三个手机号码“13500000003”未导入"));
        const QString name = QStringLiteral("钱七");
        QCOMPARE(cardFileValue("umtel", name).toString(), QStringLiteral("13500000001"));
        QCOMPARE(cardFileValue("uemail", name).toString(), QStringLiteral("qian@example.com"));
        QCOMPARE(cardFileValue("text1", name).toString(), QStringLiteral("qian7@example.org"));
        QCOMPARE(cardFileValue("ujtdz", name).toString(), QStringLiteral("解放路2号 南京 中国"));
        QCOMPARE(cardFileValue("unc", name).toString(), QStringLiteral("老七"));
        QCOMPARE(cardFileValue("text30", name).toString(), QStringLiteral("钱"));
    }

    // 下一步 without a folder says what to choose, a folder that does not
    // exist is named; 文件... opens the standard folder dialog, where a
    // hidden folder outside the home folder is typed and accepted; the cards
    // go there, a lunar birthday as X-ALTBDAY;CALSCALE=chinese.
    void exportsIntoAFolderChosenInTheDialog()
    {
        QVERIFY(startProgram("cards"));
        addContact("王", 0, {{"udtfmt", "阴历"}, {"uhsr", "1940-08-15"}, {"srmd", "08-15"}});
        addContact("李", 0, {{"udtfmt", "阳历"}, {"glrq", "1980-12-25 00:00:00"}, {"srmd", "12-25"}});
        const QString target = outside_.path() + QStringLiteral("/.hidden/cards");
        QVERIFY(QDir().mkpath(target));
        QVERIFY(!target.startsWith(QDir::homePath()));
        bool dialogSeen = false;
        runFileMenuCommand(main_.get(), QStringLiteral("exportContactsVCard"), [&](QDialog* w) {
            auto* d = qobject_cast<VcardExportWizard*>(w);
            QVERIFY(d);
            QVERIFY(d->fileButton->isVisible());
            QVERIFY(!d->fileEdit->isReadOnly());
            d->nextButton->click();
            QCOMPARE(boxes_->last(), QStringLiteral("请选择导出名片的文件夹：在路径框中输入，或者按“文件...”选择。"));
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page1));
            QTest::keyClicks(d->fileEdit, outside_.path() + QStringLiteral("/nowhere"));
            d->nextButton->click();
            QCOMPARE(boxes_->last(), QStringLiteral("文件夹不存在：") + outside_.path() + QStringLiteral("/nowhere"));
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page1));

            WhenShown<QFileDialog> folderDialog(
                [&](QFileDialog* fd) {
                    dialogSeen = true;
                    QCOMPARE(fd->fileMode(), QFileDialog::Directory);
                    auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    QVERIFY(name);
                    // The path as typed at once (a paste): keys typed one by one
                    // open the completer's pop-up, which takes the keys here.
                    name->selectAll();
                    name->insert(target);
                    auto* buttons = fd->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                    QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
                    QTRY_VERIFY(buttons->button(QDialogButtonBox::Open)->isEnabled());
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
                },
                d);
            QTest::mouseClick(d->fileButton, Qt::LeftButton);
            QVERIFY(folderDialog.fired());
            QCOMPARE(d->fileEdit->text(), target);
            d->nextButton->click();
            QCOMPARE(d->currentPage(), int(VcardExportWizard::Page4));
            d->nextButton->click();
            d->nextButton->click();
            QCOMPARE(d->nextButton->text(), QStringLiteral("完成"));
            d->nextButton->click();
        });
        QVERIFY(dialogSeen);
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), (QStringList{"李.vcf", "王.vcf"}));
        QFile f(target + QStringLiteral("/王.vcf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray card = f.readAll();
        QVERIFY2(card.contains("\r\nX-ALTBDAY;CALSCALE=chinese:19400815\r\n"), card.constData());
        QVERIFY(!card.contains("BDAY:"));
        VcardContact back;
        QVERIFY(VcardCodec::read(card, back));
        QCOMPARE(back.lunarBirthday, QStringLiteral("1940-08-15"));
        QFile g(target + QStringLiteral("/李.vcf"));
        QVERIFY(g.open(QIODevice::ReadOnly));
        QVERIFY(g.readAll().contains("\r\nBDAY:19801225\r\n"));
    }
};

QM_TEST_MAIN(TestVcardFiles)
#include "tst_vcardfiles.moc"
