/*
 * Flushes changed pages mid-transaction; any result but SQLITE_OK returns false.
 */
#include "platform/DirtyPages.h"

#include "platform/Database.h"

#include <sqlite3.h>

bool WriteDirtyPages(Database& db)
{
    if (!db.isOpen()) return false;
    return sqlite3_db_cacheflush(db.handle()) == SQLITE_OK;
}
