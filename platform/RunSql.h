#pragma once
// The one routine through which the program runs its statements.
//
// - No connection open: false at once, the query's statement left as it was.
// - Any rows the query holds are closed first.
// - Sql not empty: it becomes the query's statement, with Params bound to its
//   "?" placeholders. Sql empty: the query's held statement runs again (false
//   when it has none).
// - When the first six non-blank characters, lower-cased, are "select" the
//   statement is opened as rows (first row current); any other statement is
//   executed and exposes no rows, "(select ...)" included.
// - Any failure gives false; the statement text and the error (never the
//   values) go to the debug log.
#include "platform/SqlQuery.h"

#include <QString>
#include <QVariantList>

bool RunSql(SqlQuery& query, const QString& sql = QString(), const QVariantList& params = {});
