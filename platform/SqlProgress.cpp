/*
 * Hooks keepGoing into SQLite's progress callback for as long as the object lives.
 */
#include "platform/SqlProgress.h"

#include <sqlite3.h>

SqlProgress::SqlProgress(sqlite3* db, std::function<bool()> keepGoing, int steps)
    : db_(db), keepGoing_(std::move(keepGoing))
{
    if (db_ && keepGoing_) sqlite3_progress_handler(db_, steps, &SqlProgress::onSteps, this);
}

SqlProgress::~SqlProgress()
{
    if (db_ && keepGoing_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

int SqlProgress::onSteps(void* self)
{
    auto* p = static_cast<SqlProgress*>(self);
    // Once keepGoing says no it is not asked again; later statements stop too.
    if (!p->stopped_ && !p->keepGoing_()) p->stopped_ = true;
    return p->stopped_ ? 1 : 0;
}
