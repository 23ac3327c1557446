// Every window the program shows from its main window takes part in the
// settling of the ways out once text is typed into it, and so does every
// window that its buttons and tool bar actions show, one level deep: after
// a text of its own is typed into each field a user sees, a changed part of
// the window (its editor, its dialog's work) is in EditorRegistry. A window
// that holds typed text with no part is named with the command that showed
// it. The commands come from the running main window (WindowSweep.h).
#include "WindowSweep.h"
#include "support/TestMain.h"

using namespace waysout;

namespace {
// The buttons and tool bar actions of window a user can run, tool buttons
// and actions first (a dialog's push buttons often close it).
QList<QPair<QString, std::function<void()>>> controlsOf(QWidget* window)
{
    QList<QPair<QString, std::function<void()>>> tools, pushes;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled() || a->menu()) continue;
            const QPointer<QAction> p(a);
            tools.append({captionOf(a->text().isEmpty() ? a->toolTip() : a->text()), [p] {
                              if (p && p->isEnabled()) p->trigger();
                          }});
        }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || !b->isEnabled() || b->isCheckable()
            || qobject_cast<QToolBar*>(b->parentWidget()))
            continue;
        const QString caption = captionOf(b->text().isEmpty() ? b->toolTip() : b->text());
        if (caption.isEmpty()) continue;
        const QPointer<QAbstractButton> p(b);
        (qobject_cast<QPushButton*>(b) ? pushes : tools).append({caption, [p] {
                                                                     if (p && p->isEnabled()) p->click();
                                                                 }});
    }
    return tools + pushes;
}
} // namespace

class TestWindowParts : public QObject {
    Q_OBJECT

    // One start of the program for every row, on an account with a record
    // of every kind and the safe's question set; what a row opens it closes.
    std::unique_ptr<Sweep> s_;
    std::unique_ptr<SafeAnswerer> safe_;
    QList<Command> commands_; // as the main window offered them at the start

private Q_SLOTS:
    void initTestCase()
    {
        const QByteArray account = accountWithRecords();
        QVERIFY(!account.isEmpty());
        s_ = std::make_unique<Sweep>();
        s_->prepare(account);
        // Nothing is deleted, replaced or stored by a question's answer.
        s_->answer = [](const MsgBoxRequest& r) {
            return r.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                : r.buttons.testFlag(QMessageBox::No)      ? QMessageBox::No
                                                           : QMessageBox::Ok;
        };
        safe_ = std::make_unique<SafeAnswerer>();
        QVERIFY(s_->start());
        commands_ = commandsOf(*s_->main);
    }
    void cleanupTestCase()
    {
        s_.reset();
        safe_.reset();
    }

    void everyWindowTakesPart_data()
    {
        QTest::addColumn<QString>("path");
        for (const Command& c : std::as_const(commands_)) QTest::newRow(qPrintable(c.path)) << c.path;
    }
    void everyWindowTakesPart()
    {
        QFETCH(QString, path);
        Sweep& s = *s_;
        std::function<void()> command;
        for (const Command& c : std::as_const(commands_))
            if (c.path == path) command = c.run;
        QVERIFY(command);
        const QString tag = tagOf(path);
        QStringList faults;
        const auto check = [&](QWidget* w, const QString& where) {
            const Typed typed = typeInto(s, w, tag);
            if (typed.texts.isEmpty() || changedPartOf(w)) return;
            faults << where + nameOf(w) + QStringLiteral(" holds typed text and takes no part");
        };
        visitWindows(command, [&](QWidget* w) {
            check(w, QString());
            const QPointer<QWidget> window(w);
            for (const auto& [caption, run] : controlsOf(w)) {
                if (!window || !window->isVisible()) break;
                visitWindows(run, [&](QWidget* inner) {
                    check(inner, nameOf(window) + QStringLiteral(" › ") + caption + QStringLiteral(": "));
                    dropAndClose(inner);
                });
            }
            dropAndClose(window);
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

QM_TEST_MAIN(TestWindowParts)
#include "tst_windowparts.moc"
