#pragma once
// Writes a long transaction's changed pages to the file while it goes on
// (the engine journals what they replace first), so the commit at its end
// has little left to write and the windows keep their turn: a write of tens
// of thousands of rows otherwise meets all its pages at the commit, in one
// step of the engine. The transaction stays whole: a rollback, or a process
// that dies before the commit, leaves the file as it was.
class Database;

// Writes the changed pages of the connection's open transaction now;
// false when the engine could not (the transaction goes on either way).
bool WriteDirtyPages(Database& db);
