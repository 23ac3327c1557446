#pragma once
// The check, on in every test program (QM_TEST_MAIN turns it on), that no
// read of the user-interface thread grows with the account: every statement
// the thread runs while it answers an event or a signal (what the window
// does for a click, a key, a timer, a notice; a test's own reads and the
// calls it makes itself are not the window's) is looked at through its
// query plan, and one that scans a table of records without a bound (a
// key, a range, a LIMIT not behind a sort of every row) fails the test
// function that ran it, naming the statement and its plan. The bounds that
// hold by other means, and the offenders being mended, are listed in one
// place: tests/support/gui-read-exceptions.txt.
//
// QM_GUI_READ_CHECK=report prints the offenders without failing; =off
// turns the check off (for finding another fault first).
#include <QSet>
#include <QString>
#include <QStringList>

namespace GuiReadCheck {

// Turned on before the application and the connections exist.
void start();

// What the lists say of a statement (its text with "?" for values).
struct Listed {
    QString why;          // empty: not listed
    bool toMend = false; // unbounded: being mended, or found and not mended yet
};

// The tables that are small by nature (lowercase): scanning them is bounded.
bool isSmallTable(const QString& table);
// A statement listed as bounded by other means, or as an offender being mended.
Listed listedStatement(const QString& sql);

// How many unbounded reads of the window the check has reported so far.
int offendersSeen();

// Why the plan of sql reads without a bound; empty when it is bounded.
// tables: the tables of its connection (lowercase).
QString unboundedReadIn(const QString& sql, const QStringList& plan, const QSet<QString>& tables);

} // namespace GuiReadCheck
