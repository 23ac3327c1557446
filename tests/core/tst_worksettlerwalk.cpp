// The settling step walks the program's top-level windows, not a list it
// keeps: a window that holds text the user typed and has no part in the
// settling (nothing of it registered) still has its text asked about where
// someone answers (是 keeps it for the next opening, 否 gives it up, 取消
// stops the way out) and kept where no one can; nothing of it is asked or
// kept twice. Text the program put there, and a field whose text is used at
// once, are nobody's work. No window of the program is without a part (the
// sweeps over its windows, tests/shell/tst_window*.cpp, name any that is):
// the dialog here stands for one added later that registers nothing.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestHome.h"
#include "support/TestMain.h"
#include "support/Typing.h"

#include "core/TypedFields.h"
#include "core/UnsavedDrafts.h"
#include "core/WorkSettler.h"

#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>

namespace {
const char* const kTitle = "未登记的窗口";

// A dialog that registers nothing: a field for typed work and a search
// field whose text is used at once.
struct UnregisteredDialog {
    QDialog dialog;
    QLineEdit* note = new QLineEdit(&dialog);
    QLineEdit* search = new QLineEdit(&dialog);
    UnregisteredDialog()
    {
        dialog.setWindowTitle(QString::fromUtf8(kTitle));
        note->setObjectName(QStringLiteral("noteEdit"));
        search->setObjectName(QStringLiteral("searchEdit"));
        TypedFields::markUsedAtOnce(search);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(note);
        layout->addWidget(search);
        dialog.show();
    }
};

QStringList keptTexts()
{
    QStringList out;
    for (const UnsavedDraft& d : UnsavedDrafts::all()) {
        QVariantMap fields;
        if (UnsavedDrafts::fieldsOf(d, nullptr, fields))
            for (const QVariant& v : fields) out << d.caption + QLatin1Char(':') + v.toString();
    }
    return out;
}
} // namespace

class TestWorkSettlerWalk : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        account_ = std::make_unique<TestAccount>(QStringLiteral("walk"));
    }
    void cleanup() { account_.reset(); }

    // Each way out over a window that holds typed text and has no part.
    void typedTextWithoutPart_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("answer"); // to the question, where one is asked
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("goesOn"); // the way out goes on
        using M = WorkSettler::Mode;
        QTest::newRow("no one answers") << int(M::Unattended) << 0 << false << true << true;
        QTest::newRow("the account closes") << int(M::SaveUnasked) << 0 << false << true << true;
        QTest::newRow("退出, 是") << int(M::Ask) << int(QMessageBox::Yes) << true << true << true;
        QTest::newRow("退出, 否") << int(M::Ask) << int(QMessageBox::No) << true << false << true;
        QTest::newRow("退出, 取消") << int(M::Ask) << int(QMessageBox::Cancel) << true << false << false;
    }
    void typedTextWithoutPart()
    {
        QFETCH(int, mode);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, kept);
        QFETCH(bool, goesOn);
        MsgBoxAnswerer boxes;
        if (answer) boxes.queue(QMessageBox::StandardButton(answer));
        UnregisteredDialog w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.dialog));
        TestWidgets::typeText(w.note, QStringLiteral("typed-note"));
        TestWidgets::typeText(w.search, QStringLiteral("typed-search"));
        QCOMPARE(WorkSettler::settle(nullptr, WorkSettler::Mode(mode)), goesOn);
        QCOMPARE(boxes.texts(), asked ? QStringList{WorkSettler::keepQuestion(QString::fromUtf8(kTitle))} : QStringList());
        QCOMPARE(keptTexts(), kept ? QStringList{QString::fromUtf8(kTitle) + QStringLiteral(":typed-note")} : QStringList());
        // The text stays in its window.
        QCOMPARE(w.note->text(), QStringLiteral("typed-note"));
        // Settled once: a later way out (the shared services' end after the
        // main window's) neither asks nor keeps it again; after 取消 the
        // next way out asks again.
        boxes.clear();
        boxes.queue(QMessageBox::No);
        QVERIFY(WorkSettler::settle(nullptr, WorkSettler::Mode::Ask));
        QCOMPARE(boxes.count(), goesOn ? 0 : 1);
        QCOMPARE(keptTexts().size(), kept ? 1 : 0);
    }

    // Text the program put into a window, and text typed only into a field
    // used at once, are nobody's work: no way out asks about or keeps them.
    void nothingTypedIsNothingToSettle_data()
    {
        QTest::addColumn<bool>("typedSearch");
        QTest::newRow("text put there by the program") << false;
        QTest::newRow("a search typed") << true;
    }
    void nothingTypedIsNothingToSettle()
    {
        QFETCH(bool, typedSearch);
        MsgBoxAnswerer boxes;
        UnregisteredDialog w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.dialog));
        w.note->setText(QStringLiteral("loaded-note"));
        if (typedSearch) TestWidgets::typeText(w.search, QStringLiteral("typed-search"));
        QVERIFY(WorkSettler::settle(nullptr, WorkSettler::Mode::Ask));
        QVERIFY(WorkSettler::settle(nullptr, WorkSettler::Mode::Unattended));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(keptTexts(), QStringList());
    }
};

QM_TEST_MAIN(TestWorkSettlerWalk)
#include "tst_worksettlerwalk.moc"
