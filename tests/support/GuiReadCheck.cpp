#include "support/GuiReadCheck.h"

#include "platform/StatementWatch.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <pthread.h>
#include <sqlite3.h>

namespace {

enum class Mode { Fail, Report, Off };

int g_offenders = 0;

Mode modeFromEnvironment()
{
    const QByteArray m = qgetenv("QM_GUI_READ_CHECK");
    if (m == "off") return Mode::Off;
    if (m == "report") return Mode::Report;
    return Mode::Fail;
}

// The tables of the connection's files (a name the plan scans that is none
// of them is a subquery's or a common table expression's).
QSet<QString> tablesOf(sqlite3* connection)
{
    QSet<QString> tables;
    sqlite3_stmt* st = nullptr;
    const char* sql = "select lower(name) from sqlite_master where type='table' union all "
                      "select lower(name) from sqlite_temp_master where type='table'";
    if (sqlite3_prepare_v2(connection, sql, -1, &st, nullptr) == SQLITE_OK && st)
        while (sqlite3_step(st) == SQLITE_ROW) tables.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    return tables;
}

QStringList planOf(sqlite3* connection, const char* sql)
{
    QStringList plan;
    sqlite3_stmt* st = nullptr;
    const QByteArray text = QByteArray("explain query plan ") + sql;
    if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK && st)
        while (sqlite3_step(st) == SQLITE_ROW) plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return plan;
}

// Whether the thread answers an event or a signal now: the event loop's
// delivery (QCoreApplication's notify) or a signal's (QMetaObject::activate)
// stands between the test's own code and this statement.
bool answeringEventOrSignal()
{
    void* frames[160];
    const int n = backtrace(frames, 160);
    char** names = backtrace_symbols(frames, n);
    if (!names) return true;
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        const char* s = names[i];
        found = strstr(s, "notifyInternal2") || strstr(s, "12QApplication6notify") || strstr(s, "16QCoreApplication6notify") ||
                strstr(s, "11QMetaObject8activate");
    }
    free(names);
    return found;
}

class Check : public StatementWatch::Watcher {
public:
    explicit Check(Mode mode) : mode_(mode), gui_(pthread_self()) {}

    void started(sqlite3* connection, sqlite3_stmt* statement) override
    {
        if (!pthread_equal(pthread_self(), gui_) || ReadBound::current()) return;
        const char* text = sqlite3_sql(statement);
        if (!text) return;
        const QByteArray key(text);
        auto it = verdicts_.find(key);
        if (it == verdicts_.end()) it = verdicts_.insert(key, verdictOf(connection, key));
        if (it->isEmpty() || !answeringEventOrSignal()) return;
        const char* function = QTest::currentTestFunction();
        const char* tag = QTest::currentDataTag();
        const QString where = QStringLiteral("%1(%2)").arg(QLatin1String(function ? function : "(no test function)"),
                                                          QLatin1String(tag ? tag : ""));
        const QString once = where + QLatin1Char('\t') + QString::fromUtf8(key);
        if (reported_.contains(once)) return;
        reported_.insert(once);
        ++g_offenders;
        const QString message = QStringLiteral("an unbounded read on the user-interface thread (tests/support/GuiReadCheck.h): %1 — %2")
                                    .arg(QString::fromUtf8(key).simplified(), *it);
        // Every offender is named in the output, also after the first one
        // failed the function.
        std::fprintf(stderr, "gui-read-check\t%s\t%s\n", qPrintable(where), qPrintable(message));
        std::fflush(stderr);
        if (mode_ == Mode::Report || !function) return;
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }
    void ended(sqlite3*, sqlite3_stmt*, qint64) override {}

private:
    QString verdictOf(sqlite3* connection, const QByteArray& sql)
    {
        const QString text = QString::fromUtf8(sql);
        const QString why = GuiReadCheck::unboundedReadIn(text, planOf(connection, sql.constData()), tablesOf(connection));
        if (why.isEmpty() || !GuiReadCheck::listedStatement(text).why.isEmpty()) return {};
        return why;
    }

    Mode mode_;
    pthread_t gui_;
    QHash<QByteArray, QString> verdicts_;
    QSet<QString> reported_;
};

} // namespace

void GuiReadCheck::start()
{
    const Mode mode = modeFromEnvironment();
    if (mode == Mode::Off) return;
    // The lists are read now: a line that is none of their entries stops here.
    isSmallTable(QString());
    StatementWatch::enable();
    static Check check(mode);
    StatementWatch::add(&check);
}

int GuiReadCheck::offendersSeen() { return g_offenders; }

QString GuiReadCheck::unboundedReadIn(const QString& sql, const QStringList& plan, const QSet<QString>& tables)
{
    // A check of the whole file reads every page, whatever its plan says.
    static const QRegularExpression wholeFile(QStringLiteral("^\\s*pragma\\s+(\\w+\\.)?(quick_check|integrity_check)"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (sql.contains(wholeFile)) return QStringLiteral("a check of the whole file");
    static const QRegularExpression scan(QStringLiteral("^SCAN TABLE (\\S+)"));
    static const QRegularExpression limit(QStringLiteral("\\blimit\\b"), QRegularExpression::CaseInsensitiveOption);
    QStringList scanned;
    bool sortsAll = false;
    for (const QString& step : plan) {
        if (step.startsWith(QLatin1String("USE TEMP B-TREE"))) sortsAll = true;
        const QRegularExpressionMatch m = scan.match(step);
        const QString table = m.captured(1).toLower();
        if (m.hasMatch() && tables.contains(table) && !isSmallTable(table)) scanned << step;
    }
    if (scanned.isEmpty()) return {};
    // A LIMIT bounds a scan that stops at its last row, not one that sorts
    // every row first. (Values in quotes are bound, never in the text.)
    if (sql.contains(limit) && !sortsAll) return {};
    return QStringLiteral("plan: ") + plan.join(QStringLiteral("; "));
}
