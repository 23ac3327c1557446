#pragma once
// The sweep of the ways out over every kind of editor the program opens
// (tst_waysoutsignal, tst_waysoutswitch, tst_waysoutupdate, tst_waysoutclose,
// tst_waysoutcancel: one way out each).
// The kinds come from the program itself (the editor kinds InstallModules()
// sets), so an editor added later is swept too. Each row opens a new editor
// of its kind through the program's own opener in the real main window,
// types a text of its own into the fields the window shows (a user's states:
// the first field left empty, the first field only, every field, every field
// with the dates half typed, every field with the passwords shown), takes a
// way out, and checks what is left:
//   - no typed password can be read from any file of the home with the
//     installation's built-in keys (SecretFinder);
//   - every typed text is in a saved record of the account or in a draft,
//     and each draft is offered back once when the account opens next, its
//     text back in a window (or still in its window where the way out
//     stopped);
//   - where no one can answer, no question reached a box.
// The safe is guarded by a question (its entries are sealed); the account
// is made once and copied into each row's fresh home.
#include "shell/Install.h"
#include "support/SecretFinder.h"
#include "support/TestAccount.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "support/Widgets.h"

#include "core/AccountState.h"
#include "core/DataModule.h"
#include "core/EditorRegistry.h"
#include "core/InstallSettings.h"
#include "core/SealKey.h"
#include "core/SharedServices.h"
#include "core/TypedFields.h"
#include "core/UnsavedDrafts.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"
#include "records/SafeQuestionDialog.h"
#include "records/SafeStore.h"
#include "records/SafeWindow.h"
#include "shell/MainWindow.h"
#include "shell/TerminateSignal.h"

#include <QPushButton>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QMenu>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

namespace waysout {

// What a user leaves in a new editor.
enum class LeftIn { FirstFieldEmpty, FirstFieldOnly, EveryField, DatesHalfTyped, PasswordsShown };

inline QList<QPair<LeftIn, QString>> statesLeftIn()
{
    return {{LeftIn::FirstFieldEmpty, QStringLiteral("first field empty")},
            {LeftIn::FirstFieldOnly, QStringLiteral("first field only")},
            {LeftIn::EveryField, QStringLiteral("every field")},
            {LeftIn::DatesHalfTyped, QStringLiteral("dates half typed")},
            {LeftIn::PasswordsShown, QStringLiteral("passwords shown")}};
}

// The kinds of editor the program opens, as it installs them.
inline QStringList editorKinds()
{
    InstallModules();
    return EditorRegistry::kinds();
}

// A row for each kind and state: "<kind>, <state>".
inline void addSweepRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("state");
    for (const QString& kind : editorKinds())
        for (const auto& [state, name] : statesLeftIn())
            QTest::newRow(qPrintable(kind + QStringLiteral(", ") + name)) << kind << int(state);
}

constexpr const char* kSafeQuestion = "小学的名字";
constexpr const char* kSafeAnswer = "实验小学";

// What one row typed.
struct Typed {
    QStringList texts;   // every text typed (each into a field of its own) that the window took
    QStringList secrets; // those typed into secret fields
    QStringList refused; // texts the window refused as they were typed (a number's field)
};

// No typed password can be read from any file of the home with the
// installation's built-in keys.
inline void checkNoSecretReadable(const Typed& typed)
{
    for (const QString& secret : typed.secrets) {
        const QStringList found = SecretFinder::find(TestHome::path(), secret);
        QVERIFY2(found.isEmpty(), qPrintable(secret + " can be read: " + found.join("; ")));
    }
}

// The main window's ✕, as the window system sends it.
inline void pressCloseBox(MainWindow& main)
{
    QCloseEvent e;
    QCoreApplication::sendEvent(main.windowHandle(), &e);
}

// Answers the safe's question whenever it is asked, as the user who set it.
class SafeAnswerer {
public:
    SafeAnswerer()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<SafeQuestionDialog*>(w);
                if (!d || !d->isVisible() || d->property("answeredBySweep").toBool()) continue;
                d->setProperty("answeredBySweep", true);
                if (d->questionEdit->text().isEmpty() && !d->questionEdit->isReadOnly())
                    d->questionEdit->setText(QString::fromUtf8(kSafeQuestion));
                d->answerEdit->setText(QString::fromUtf8(kSafeAnswer));
                QTest::mouseClick(d->okButton, Qt::LeftButton);
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// The boxes that showed while no one could answer them (the program logs
// their text), from its making on.
class UnansweredBoxes {
public:
    UnansweredBoxes()
    {
        seen().clear();
        previous() = qInstallMessageHandler(&UnansweredBoxes::handle);
    }
    ~UnansweredBoxes() { qInstallMessageHandler(previous()); }
    UnansweredBoxes(const UnansweredBoxes&) = delete;
    UnansweredBoxes& operator=(const UnansweredBoxes&) = delete;
    QStringList texts() const { return seen(); }

private:
    static QStringList& seen()
    {
        static QStringList s;
        return s;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.startsWith(QStringLiteral("message not shown, no one to answer it:"))) seen() << message;
        if (previous()) previous()(type, context, message);
    }
};

// Notes the texts of the windows a draft's offer opens: one that runs
// modally as it shows (then closed, the user's 取消, so the offers go on),
// the others once the offers are done (noteShown).
class TakenBack {
public:
    explicit TakenBack(QStringList& texts) : texts_(texts)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            for (RecordEditor* e : EditorRegistry::editors()) {
                auto* d = qobject_cast<QDialog*>(e->editorWindow());
                if (!d || !d->isVisible() || d->windowModality() == Qt::NonModal) continue;
                for (const QVariant& v : TypedFields::collect(d)) texts_ << v.toString();
                d->reject();
            }
        });
        timer_.start();
    }
    // The texts of every window shown but main.
    void noteShown(const QWidget* main)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == main || !w->isVisible()) continue;
            for (const QVariant& v : TypedFields::collect(w)) texts_ << v.toString();
            if (auto* kept = w->findChild<QPlainTextEdit*>(QStringLiteral("keptText"))) texts_ << kept->toPlainText();
        }
    }

private:
    QStringList& texts_;
    QTimer timer_;
};

class Sweep {
public:
    std::unique_ptr<TestAccount> account;
    std::unique_ptr<SharedServices> services;
    std::unique_ptr<MainWindow> main;
    // The boxes asked (text), the offers among them.
    QStringList asked;
    QStringList offers;
    // The answer to each box that is no offer of a draft.
    std::function<QMessageBox::StandardButton(const MsgBoxRequest&)> answer;
    // What the drafts held when they were offered (key to open sealed ones).
    QStringList draftTexts;
    // The texts of the windows the offers opened.
    QStringList takenBackTexts;

    // A fresh home with the account, its safe guarded by the question.
    void prepare(const QByteArray& accountBytes)
    {
        TestHome::reset();
        InstallModules();
        asked.clear();
        offers.clear();
        draftTexts.clear();
        takenBackTexts.clear();
        answer = [](const MsgBoxRequest& r) {
            return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        };
        MsgBox::setAnswerer([this](const MsgBoxRequest& r) { return onBox(r); });
        account = std::make_unique<TestAccount>(QStringLiteral("清扫"), false);
        if (!accountBytes.isEmpty()) {
            QFile f(account->path());
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(accountBytes);
        }
    }

    // One start of the program on the account (the first one opens it).
    bool start()
    {
        services = std::make_unique<SharedServices>();
        main = std::make_unique<MainWindow>();
        main->resize(1000, 700);
        InstallTerminateHandler(main.get());
        if (!Account().accountOpen || Account().currentDbFile != account->path()) {
            if (!main->openAccount(account->path(), false)) return false;
        }
        main->show();
        return QTest::qWaitForWindowExposed(main.get());
    }

    // The program has taken its exit: its windows and services go, and one
    // turn of the application's loop clears the exit for the next start.
    void afterEnd()
    {
        // The program's own windows (not the toolkit's pop-ups).
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const bool own = !QByteArray(w->metaObject()->className()).startsWith('Q') ||
                             w->objectName() == QStringLiteral("keptTextWindow");
            if (w != main.get() && own) w->deleteLater();
        }
        if (SafeWindow* w = SafeWindow::instance()) delete w;
        main.reset();
        services.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    ~Sweep() { finish(); }

    void finish()
    {
        if (finished_) return;
        finished_ = true;
        if (main && !SharedServices::quitRequested()) {
            answer = [](const MsgBoxRequest& r) {
                return r.buttons.testFlag(QMessageBox::Discard) ? QMessageBox::Discard
                       : r.buttons.testFlag(QMessageBox::No)    ? QMessageBox::No
                                                                : QMessageBox::Ok;
            };
            main->quitProgram();
        }
        afterEnd();
        if (DataModule* d = DataModule::instance()) d->dbConnection.close();
        account.reset();
        MsgBox::setAnswerer(nullptr);
    }

    static void terminate() { ::kill(::getpid(), SIGTERM); }
    static bool waitForTheEnd() { return QTest::qWaitFor([] { return SharedServices::quitRequested(); }, 20000); }

    // Runs act on the new editor of kind once it shows (inside its modal
    // loop where it runs modally), opened by the program's own opener.
    bool withNewEditor(const QString& kind, const std::function<void(RecordEditor*)>& act)
    {
        const QList<RecordEditor*> before = EditorRegistry::editors();
        bool acted = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            for (RecordEditor* e : EditorRegistry::editors()) {
                QWidget* w = e->editorWindow();
                if (before.contains(e) || e->editorKind() != kind || !w || !w->isVisible()) continue;
                poll.stop();
                acted = true;
                act(e);
                return;
            }
        });
        poll.start();
        if (!EditorRegistry::openNew(kind, main.get())) return false;
        return acted || QTest::qWaitFor([&] { return acted; }, 20000);
    }

    // The fields a user sees in the new window and can type into.
    static QList<QWidget*> typingFields(QWidget* window)
    {
        QList<QWidget*> out;
        for (QWidget* f : TypedFields::fields(window)) {
            if (!f->isVisibleTo(window) || !f->isEnabled()) continue;
            if (auto* e = qobject_cast<QLineEdit*>(f); e && (e->isReadOnly() || e->validator() || !e->inputMask().isEmpty()))
                continue;
            out << f;
        }
        return out;
    }

    // Types what state leaves into the editor's window; each field gets a
    // text of its own. A field that refuses the text as it is left (it
    // says so, or shows something else) is the window's own check, not the
    // way out's: its text is noted as refused.
    Typed leaveIn(RecordEditor* e, LeftIn state, const QString& kind)
    {
        Typed typed;
        QWidget* window = e->editorWindow();
        const QList<QWidget*> fields = typingFields(window);
        for (int i = 0; i < fields.size(); ++i) {
            if (state == LeftIn::FirstFieldEmpty && i == 0) continue;
            if (state == LeftIn::FirstFieldOnly && i > 0) break;
            const QString text = QStringLiteral("zq%1x%2").arg(kind).arg(i);
            QWidget* target = fields[i];
            if (auto* c = qobject_cast<QComboBox*>(target); c && c->lineEdit()) target = c->lineEdit();
            const qsizetype boxesBefore = asked.size();
            TestWidgets::typeText(target, text);
            target->clearFocus();
            QCoreApplication::processEvents();
            const bool refused = asked.size() > boxesBefore || !TypedFields::collect(window).values().contains(text);
            (refused ? typed.refused : typed.texts) << text;
            if (!refused && TypedFields::isSecret(fields[i])) typed.secrets << text;
        }
        if (state == LeftIn::DatesHalfTyped) {
            for (QDateTimeEdit* d : window->findChildren<QDateTimeEdit*>()) {
                if (!d->isVisibleTo(window) || !d->isEnabled() || d->isReadOnly()) continue;
                d->setFocus();
                QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(d, QStringLiteral("9"));
            }
        }
        if (state == LeftIn::PasswordsShown) {
            for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("显示密码") && b->isVisibleTo(window)) QTest::mouseClick(b, Qt::LeftButton);
        }
        return typed;
    }

    // Every typed text the window took is in a saved record of the account,
    // or in a draft that the offer put back into a window.
    void checkKeptOrSaved(const Typed& typed) const
    {
        QStringList notKept;
        for (const QString& text : typed.texts) {
            if (contains(draftTexts, text))
                QVERIFY2(contains(takenBackTexts, text), qPrintable(text + " was kept but not taken back"));
            else
                notKept << text;
        }
        const QStringList lost = notHeld(notKept);
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(", ") + " neither saved nor kept"));
    }

    // The texts a window holds in its fields (a kept text's window included).
    static QStringList textsOf(QWidget* window)
    {
        QStringList out;
        for (const QVariant& v : TypedFields::collect(window)) out << v.toString();
        if (auto* kept = window->findChild<QPlainTextEdit*>(QStringLiteral("keptText"))) out << kept->toPlainText();
        return out;
    }

    // The key of the safe's answer in the open account.
    static std::shared_ptr<SealKey> safeKey()
    {
        SafeStore store(Db());
        QString question, stored;
        store.readQuestion(question, stored);
        return stored.isEmpty() ? nullptr : SafeStore::answerKey(QString::fromUtf8(kSafeAnswer), stored);
    }

    // The texts of the open account's safe entries, opened with the answer.
    static QStringList safeEntryTexts()
    {
        QStringList out;
        SafeStore store(Db());
        store.setKey(safeKey());
        for (const SafeListRow& row : store.allEntries()) {
            SafeEntry e;
            QString labels;
            if (!store.load(row.id, e, labels)) continue;
            out << e.title << e.user << e.password << e.confirm << e.password2 << e.url << e.remark << labels;
        }
        return out;
    }

    // Which of texts the account does not hold: none readable in its files
    // (for a text no one calls secret) and none in a sealed safe entry. The
    // home is read once for all of them.
    static QStringList notHeld(const QStringList& texts)
    {
        const SecretFinder::Reading reading(TestHome::path());
        const QStringList safe = safeEntryTexts();
        QStringList out;
        for (const QString& text : texts) {
            bool held = contains(safe, text);
            for (const QString& where : reading.find(text))
                held = held || where.startsWith(QStringLiteral("data/"));
            if (!held) out << text;
        }
        return out;
    }

    static bool contains(const QStringList& haystack, const QString& text)
    {
        for (const QString& h : haystack)
            if (h.contains(text)) return true;
        return false;
    }

    // The next opening of the account offers its drafts: each is answered
    // 是; what they held and what the windows they opened show are noted.
    void noteOffer()
    {
        const std::shared_ptr<SealKey> key = safeKey();
        for (const UnsavedDraft& d : UnsavedDrafts::all()) {
            QVariantMap fields;
            if (UnsavedDrafts::fieldsOf(d, d.sealed() ? key.get() : nullptr, fields))
                for (const QVariant& v : fields) draftTexts << v.toString();
        }
    }

private:
    bool finished_ = false;

    QMessageBox::StandardButton onBox(const MsgBoxRequest& r)
    {
        asked << r.text;
        if (r.text.startsWith(QStringLiteral("上次墨舟关闭时"))) {
            if (offers.isEmpty()) noteOffer();
            offers << r.text;
            return QMessageBox::Yes;
        }
        return answer(r);
    }
};

// The bytes of an account file whose safe the question guards, set through
// the safe's own 设置 once.
inline QByteArray accountWithSafeQuestion()
{
    Sweep s;
    s.prepare({});
    SafeAnswerer safe;
    if (!s.start()) return {};
    QAction* safeCommand = s.main->findChild<QAction*>(QStringLiteral("safeAction"));
    if (safeCommand) safeCommand->trigger();
    SafeWindow* w = SafeWindow::instance();
    const bool set = w && TestWidgets::triggerAction(w->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                                     QStringLiteral("设置"));
    const QString path = s.account->path();
    s.finish();
    QFile f(path);
    if (!set || !f.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = f.readAll();
    // The question is there.
    Database db;
    if (!db.open(path, DbPassword(), Database::Mode::ReadOnly) ||
        db.scalar(QStringLiteral("select boxtext2 from usermsg")).toString().isEmpty())
        return {};
    return bytes;
}

} // namespace waysout
