// The program has one wiring place: no source of the program outside
// shell/Install.cpp sets a hook.
//
// A hook is what one part of the program calls without knowing who answers,
// held program-wide until it is set. The sources declare them, and the check
// takes its list from the headers of the program, so a hook added later is
// checked too:
//   - a free function or static member function named Set…/set…/Install…/
//     install… with a function object among its parameters (std::function or
//     a name declared as one with "using Name = std::function<…>");
//   - a static std::function member (a program-wide handler set by
//     assignment) and a function returning std::function<…>& with no
//     parameters (assigned through the call);
//   - of the program's single objects (the data module DataModule, the
//     services SharedServices, the settings' events SettingsEvents, the single-copy
//     guard InstanceGuard): their set…/install… members taking a function
//     object and their public std::function members (the data module's
//     timers' work);
//   - the installers of the data module's work and the main window's
//     commands, which take no function object themselves.
// Setting one is a call of such a setter or an assignment to such a member.
// What is not setting one: the setter's own definition and body (a setter
// that hands its value on), the files of the class that holds the member
// (its defaults, its reset), comments and texts.
#include "support/TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

using SourceTree = QMap<QString, QString>; // path under the root -> text

const QStringList kProgramFolders{"platform", "core",    "tasks",     "schedule", "gtd",   "contacts",
                                  "documents", "records", "exchange", "update",   "shell"};
const QString kWiringFile = QStringLiteral("shell/Install.cpp");
const QStringList kSingleObjects{"DataModule", "SharedServices", "SettingsEvents", "InstanceGuard"};
// Installers that take the object they wire rather than a function object.
// (The wiring's own routines, which start-up calls, are no setters.)
const QStringList kInstallers{"MainWindowCommands::install", "InstallReminderPolls", "InstallReminderPoller", "InstallAutoBackup"};
// A parameter list, with the parentheses of function types inside it.
const QString kParams = QStringLiteral("\\(((?:[^;{()]|\\([^;{()]*\\))*)\\)");

// The text with comments, string and character literals blanked (lines and
// offsets kept).
QString codeOnly(const QString& text)
{
    QString out = text;
    enum { Code, Line, Block, Str, Chr } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == '/' && next == '/') state = Line, out[i] = ' ';
            else if (c == '/' && next == '*') state = Block, out[i] = ' ';
            else if (c == '"') state = Str;
            else if (c == '\'' && !(i > 0 && out[i - 1].isLetterOrNumber())) state = Chr;
            break;
        case Line:
            if (c == '\n') state = Code;
            else out[i] = ' ';
            break;
        case Block:
            if (c == '*' && next == '/') out[i] = ' ', out[i + 1] = ' ', ++i, state = Code;
            else if (c != '\n') out[i] = ' ';
            break;
        case Str:
        case Chr:
            if (c == '\\') out[i] = ' ', out[i + 1] = ' ', ++i;
            else if (c == (state == Str ? '"' : '\'')) state = Code;
            else if (c != '\n') out[i] = ' ';
            break;
        }
    }
    return out;
}

struct Hook {
    QString name;      // what is called or assigned
    bool assigned;     // set by "name =" rather than by a call
    QString holder;    // the class that holds it ("" for a free function)
};

struct Finding {
    QString path;
    int line;
    QString hook;
};

class HookScan {
public:
    explicit HookScan(const SourceTree& tree)
    {
        for (auto it = tree.begin(); it != tree.end(); ++it) code_.insert(it.key(), codeOnly(it.value()));
        deriveHooks();
    }

    const QVector<Hook>& hooks() const { return hooks_; }
    bool knows(const QString& name) const
    {
        return std::any_of(hooks_.begin(), hooks_.end(), [&](const Hook& h) { return h.name == name; });
    }

    QVector<Finding> settersOutsideTheWiring() const
    {
        // One pattern for the calls, one for the assignments.
        QStringList called, assigned;
        for (const Hook& h : hooks_) {
            QString name = h.name;
            if (name.endsWith("()")) name.chop(2);
            (h.assigned ? assigned : called) << QRegularExpression::escape(name);
        }
        const QRegularExpression callRe("\\b(" + called.join('|') + ")\\s*\\(");
        const QRegularExpression assignRe("\\b(" + assigned.join('|') + ")\\s*(\\(\\s*\\))?\\s*=(?!=)");
        QVector<Finding> found;
        for (auto it = code_.begin(); it != code_.end(); ++it) {
            if (it.key() == kWiringFile) continue;
            const QString& code = it.value();
            const QVector<QPair<qsizetype, qsizetype>> bodies = setterBodies(code);
            const QString base = it.key().section('/', -1).section('.', 0, 0);
            for (const QRegularExpression* re : {&callRe, &assignRe}) {
                const bool assignment = re == &assignRe;
                for (auto m = re->globalMatch(code); m.hasNext();) {
                    const QRegularExpressionMatch hit = m.next();
                    const QString name = hit.captured(1) + (assignment && !hit.captured(2).isEmpty() ? "()" : "");
                    const auto h = std::find_if(hooks_.begin(), hooks_.end(),
                                                [&](const Hook& k) { return k.assigned == assignment && k.name == name; });
                    if (h == hooks_.end()) continue;
                    if (!h->holder.isEmpty() && base == h->holder) continue; // the holder's own files
                    const qsizetype at = hit.capturedStart();
                    if (isDefinition(code, at)) continue;
                    if (std::any_of(bodies.begin(), bodies.end(),
                                    [at](const auto& b) { return at > b.first && at < b.second; }))
                        continue;
                    found.append({it.key(), int(code.left(at).count('\n')) + 1, h->name});
                }
            }
        }
        return found;
    }

private:
    QMap<QString, QString> code_;
    QVector<Hook> hooks_;
    QSet<QString> aliases_;

    bool takesFunction(const QString& params) const
    {
        if (params.contains("std::function")) return true;
        for (const QString& word : params.split(QRegularExpression("[^A-Za-z0-9_]"), Qt::SkipEmptyParts))
            if (aliases_.contains(word)) return true;
        return false;
    }

    void add(const QString& name, bool assigned, const QString& holder)
    {
        for (const Hook& h : std::as_const(hooks_))
            if (h.name == name && h.assigned == assigned) return;
        hooks_.append({name, assigned, holder});
    }

    // The class a header line belongs to: the last "class X" / "struct X"
    // opened above it.
    static QString classAt(const QString& code, qsizetype at)
    {
        static const QRegularExpression open("(?<!enum )\\b(?:class|struct)\\s+(\\w+)\\s*(?::[^;{]*)?\\{");
        QString holder;
        for (auto m = open.globalMatch(code.left(at)); m.hasNext();) holder = m.next().captured(1);
        return holder;
    }

    void deriveHooks()
    {
        static const QRegularExpression alias("\\busing\\s+(\\w+)\\s*=\\s*std::function<");
        for (const QString& code : std::as_const(code_))
            for (auto m = alias.globalMatch(code); m.hasNext();) aliases_.insert(m.next().captured(1));

        static const QRegularExpression setter(
            "^([ \\t]*)(static\\s+)?(?:inline\\s+)?void\\s+((?:Set|set|Install|install)\\w*)\\s*" + kParams,
            QRegularExpression::MultilineOption);
        static const QRegularExpression staticMember("\\bstatic\\s+std::function<.*>\\s+(\\w+)\\s*;");
        static const QRegularExpression returnsHook("std::function<.*>&\\s+(\\w+)\\s*\\(\\s*\\)\\s*;");
        static const QRegularExpression member("^[ \\t]+std::function<.*>\\s+(\\w+)\\s*;", QRegularExpression::MultilineOption);
        for (auto it = code_.begin(); it != code_.end(); ++it) {
            if (!it.key().endsWith(".h")) continue;
            const QString& code = it.value();
            for (auto m = setter.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch d = m.next();
                if (!takesFunction(d.captured(4))) continue;
                const QString holder = classAt(code, d.capturedStart());
                const bool member = !d.captured(1).isEmpty();
                const bool programWide = !member || !d.captured(2).isEmpty() || kSingleObjects.contains(holder);
                if (programWide) add(d.captured(3), false, member ? holder : QString());
            }
            for (auto m = staticMember.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch d = m.next();
                add(d.captured(1), true, classAt(code, d.capturedStart()));
            }
            for (auto m = returnsHook.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch d = m.next();
                add(d.captured(1) + "()", true, d.captured(0).contains("static") ? classAt(code, d.capturedStart()) : QString());
            }
            for (auto m = member.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch d = m.next();
                const QString holder = classAt(code, d.capturedStart());
                if (kSingleObjects.contains(holder)) add(d.captured(1), true, holder);
            }
        }
        for (const QString& installer : kInstallers) add(installer, false, QString());
    }

    // A declaration or definition of the name at: a type stands before it.
    static bool isDefinition(const QString& code, qsizetype at)
    {
        const qsizetype lineStart = code.lastIndexOf('\n', at - 1) + 1;
        const QString before = code.mid(lineStart, at - lineStart);
        static const QRegularExpression typed("(\\bvoid|>|&)\\s+(\\w+::)*$");
        return typed.match(before).hasMatch();
    }

    // The bodies of the setters defined in code: a setter that hands its
    // value on, or installs its parts, sets nothing of its own.
    QVector<QPair<qsizetype, qsizetype>> setterBodies(const QString& code) const
    {
        QVector<QPair<qsizetype, qsizetype>> bodies;
        static const QRegularExpression def("^(?:[\\w:<>,&\\*() \\t]*\\s)?(?:\\w+::)*(\\w+)\\s*" + kParams
                                                + "\\s*(?:const\\s*)?\\{",
                                            QRegularExpression::MultilineOption);
        for (auto m = def.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch d = m.next();
            const QString name = d.captured(1);
            if (!std::any_of(hooks_.begin(), hooks_.end(), [&](const Hook& h) {
                    return h.name.section("::", -1) == name || h.name == name + "()";
                }))
                continue;
            qsizetype depth = 0, i = d.capturedEnd() - 1;
            for (; i < code.size(); ++i) {
                if (code[i] == '{') ++depth;
                else if (code[i] == '}' && --depth == 0) break;
            }
            bodies.append({d.capturedEnd() - 1, i});
        }
        return bodies;
    }
};

SourceTree programSources()
{
    SourceTree tree;
    const QString root = qEnvironmentVariable("QM_HOOK_SCAN_ROOT", QStringLiteral(QM_SOURCE_DIR));
    for (const QString& folder : kProgramFolders) {
        QDirIterator it(root + "/" + folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) tree.insert(path.mid(root.size() + 1), QString::fromUtf8(f.readAll()));
        }
    }
    return tree;
}

// A few headers that declare hooks of every kind the check knows.
SourceTree fixtureHeaders()
{
    return {
        {"tasks/Tasks.h", "#pragma once\n#include <functional>\nnamespace Tasks {\n"
                          "using GoalPicker = std::function<bool(QWidget*, qint64&, QString&)>;\n"
                          "// Set by the wiring.\nvoid SetGoalPicker(GoalPicker picker);\n"
                          "void SetRowCount(int rows);\n}\n"},
        {"tasks/TaskView.h", "#pragma once\nclass TaskView : public QWidget {\npublic:\n"
                             "    void setRowFilter(std::function<bool(int)> filter);\n};\n"},
        {"schedule/Schedule.h", "#pragma once\nstd::function<void(qint64 taskId)>& OnReminderTaskDone();\n"},
        {"core/DataModule.h", "#pragma once\nclass DataModule : public QObject {\npublic:\n"
                                 "    std::function<void()> onAutoBackup;\n};\n"},
        {"shell/TimedShutdownDialog.h", "#pragma once\nclass TimedShutdownDialog : public QDialog {\npublic:\n"
                                "    inline static std::function<bool()> beforePowerAction;\n};\n"},
    };
}

} // namespace

class TestHookWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the check takes for setting a hook, on a small tree.
    void findsWhatSetsAHook_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // the hook named, empty: none
        const QString picker = "Tasks::SetGoalPicker([](QWidget*, qint64&, QString&) { return true; });\n";
        QTest::newRow("a setter called by a window") << "gtd/GoalEditor.cpp" << "void f() {\n" + picker + "}\n" << "SetGoalPicker";
        QTest::newRow("the same call in the wiring") << "shell/Install.cpp" << "void f() {\n" + picker + "}\n" << "";
        QTest::newRow("a call in a comment") << "gtd/GoalEditor.cpp" << "// " + picker << "";
        QTest::newRow("a call in a text") << "gtd/GoalEditor.cpp" << "auto s = \"" + picker.trimmed().replace('"', ' ') + "\";\n" << "";
        QTest::newRow("the setter's definition")
            << "tasks/Tasks.cpp" << "void SetGoalPicker(GoalPicker picker) { g_picker = std::move(picker); }\n" << "";
        QTest::newRow("a setter handing its value on")
            << "tasks/TaskDialogs.cpp" << "void SetGoalPicker(GoalPicker p)\n{\n    Other::SetGoalPicker(std::move(p));\n}\n" << "";
        QTest::newRow("a setter of no function object") << "gtd/GoalEditor.cpp" << "void f() { Tasks::SetRowCount(3); }\n" << "";
        QTest::newRow("a window's own member") << "tasks/TaskView.cpp" << "void g() { view->setRowFilter([](int) { return true; }); }\n" << "";
        QTest::newRow("a hook set through its getter")
            << "schedule/ReminderPopup.cpp" << "void f() {\n    OnReminderTaskDone() = [](qint64) {};\n}\n" << "OnReminderTaskDone()";
        QTest::newRow("a hook's getter called") << "schedule/ReminderPopup.cpp"
                                                << "void f() { if (OnReminderTaskDone()) OnReminderTaskDone()(1); }\n" << "";
        QTest::newRow("the data module's work set by a window")
            << "shell/MainWindow.cpp" << "void f() {\n    d->onAutoBackup = [] {};\n}\n" << "onAutoBackup";
        QTest::newRow("the data module's work compared") << "shell/MainWindow.cpp" << "bool f() { return d->onAutoBackup == nullptr; }\n" << "";
        QTest::newRow("a static handler set by a window")
            << "shell/MainWindow.cpp" << "void f() {\n    TimedShutdownDialog::beforePowerAction = [] { return true; };\n}\n"
            << "beforePowerAction";
        QTest::newRow("a static handler's default in its class")
            << "shell/TimedShutdownDialog.cpp" << "void TimedShutdownDialog::reset() { beforePowerAction = nullptr; }\n" << "";
        QTest::newRow("an installer called by start-up") << "shell/Startup.cpp" << "void f()\n{ InstallReminderPolls(&data); }\n"
                                                         << "InstallReminderPolls";
    }
    void findsWhatSetsAHook()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, found);
        SourceTree tree = fixtureHeaders();
        tree.insert(path, text);
        const QVector<Finding> findings = HookScan(tree).settersOutsideTheWiring();
        QStringList names;
        for (const Finding& f : findings) names << f.hook;
        QCOMPARE(names, found.isEmpty() ? QStringList() : QStringList{found});
        if (!findings.isEmpty()) QCOMPARE(findings.first().line, 2);
    }

    // The program's own sources: the hooks are found where they are
    // declared, and none is set outside the wiring.
    void noHookIsSetOutsideTheWiring()
    {
        const HookScan scan(programSources());
        // The list the check works from holds the hooks of every kind.
        for (const char* known : {"SetGoalPicker", "SetReceiver", "setLinkOpener", "setFactory", "setOpener",
                                  "setQuitHandler", "installHooks", "setLabelsChangedHandler", "onAutoBackup",
                                  "onReminderPoll", "registerHotKeys", "beforePowerAction", "OnReminderTaskDone()",
                                  "SetReminderOpener", "InstallReminderPolls", "MainWindowCommands::install"})
            QVERIFY2(scan.knows(QLatin1String(known)), known);
        QStringList where;
        for (const Finding& f : scan.settersOutsideTheWiring())
            where << QStringLiteral("%1:%2 sets %3").arg(f.path).arg(f.line).arg(f.hook);
        QVERIFY2(where.isEmpty(), qPrintable(where.join('\n')));
    }
};

QM_TEST_MAIN(TestHookWiring)
#include "tst_hookwiring.moc"
