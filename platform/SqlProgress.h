#pragma once
// Long statements that let the program breathe: while a SqlProgress lives,
// the connection's statements ask keepGoing every so many of their steps
// (a window can repaint and a progress dialog answer there); a statement
// stops with SQLITE_INTERRUPT when it answers false.
#include <functional>

struct sqlite3;

class SqlProgress {
public:
    SqlProgress(sqlite3* db, std::function<bool()> keepGoing, int steps = 1000);
    ~SqlProgress();
    SqlProgress(const SqlProgress&) = delete;
    SqlProgress& operator=(const SqlProgress&) = delete;

    // Whether keepGoing answered false.
    bool stopped() const { return stopped_; }

private:
    static int onSteps(void* self);

    sqlite3* db_;
    std::function<bool()> keepGoing_;
    bool stopped_ = false;
};
