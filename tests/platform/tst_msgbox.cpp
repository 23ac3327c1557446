// The program's message boxes are dialogs: a caption and a close button,
// nothing to minimise or maximise, window-modal above their parent, with
// the program's caption and the buttons asked for.
#include "support/TestMain.h"
#include "support/WhenShown.h"

#include "platform/MsgBox.h"

#include <QMessageBox>
#include <QPushButton>

// Opens each kind of message box and inspects it while it is on screen. The call that opens a box
// returns only after a button is pressed, so the WhenShown callback is set up first; it copies the
// window's properties out and clicks a button to let the call return. The checks then run on the
// copies, not on the box.
class TestMsgBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boxesAreDialogsWithoutMinimiseOrMaximise_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("info") << 0;
        QTest::newRow("warn") << 1;
        QTest::newRow("question") << 2;
        QTest::newRow("titled, no parent") << 3;
    }
    void boxesAreDialogsWithoutMinimiseOrMaximise()
    {
        QFETCH(int, kind);
        QVERIFY(!MsgBox::hasAnswerer());
        QWidget parent;
        parent.resize(300, 200);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        Qt::WindowFlags flags;
        // Neither expected result is NonModal, so a value left unset fails the check.
        Qt::WindowModality modality = Qt::NonModal;
        QString title;
        WhenShown<QMessageBox> seen([&](QMessageBox* box) {
            flags = box->windowFlags();
            modality = box->windowModality();
            title = box->windowTitle();
            // A box offering No is answered with No, which is why ask() must return false below;
            // the others are closed with OK.
            box->button(box->standardButtons() & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok)->click();
        });
        switch (kind) {
        case 0: MsgBox::info(&parent, QStringLiteral("已完成")); break;
        case 1: MsgBox::warn(&parent, QStringLiteral("保存失败！")); break;
        case 2: QVERIFY(!MsgBox::ask(&parent, QStringLiteral("是否继续？"))); break;
        default:
            MsgBox::showTitled(nullptr, QStringLiteral("提示"), QStringLiteral("文本"), QMessageBox::Information,
                               QMessageBox::Ok);
        }
        QVERIFY(seen.fired());
        // The whole type is compared because Qt::Dialog includes the bit of Qt::Window: testing
        // for a shared bit would accept a plain window too.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // This hint switches off Qt's default title bar set, so the caption and close button have
        // to be requested by their own flags.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QCOMPARE(title, kind == 3 ? QStringLiteral("提示") : QStringLiteral("墨舟"));
        // Without a parent there is no window to block, so that box blocks the whole application.
        QCOMPARE(modality, kind == 3 ? Qt::ApplicationModal : Qt::WindowModal);
    }
};

QM_TEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
