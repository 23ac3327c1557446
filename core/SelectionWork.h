#pragma once
// Work a command does on a selection of records (删除 of many rows): all of
// it in one transaction of the account, the notices of every record it
// changed gathered into one batch per kind (ChangeNotices::Gathering), so
// each view refreshes once, under a progress with 取消: shown at once when
// the selection, counted first, is large (LongWork::showNowIfLong), else
// only once the work has run for about half a second. 取消 or a failure
// leaves every record as it was.
#include <QString>
#include <functional>

class QWidget;

enum class SelectionWorkResult { Done, Cancelled, Failed };

// Runs each(i) for i from 0 to count - 1, each the change of one record
// through its store (which announces what it changed); false fails the
// work. label: what the progress says.
SelectionWorkResult RunOverSelection(QWidget* parent, const QString& label, int count,
                                     const std::function<bool(int)>& each);

// The same for a store that walks the records itself (a group with all
// below it): work gets a step to call after each record, with the records
// done and the total known so far (which may grow as the walk finds more);
// a step answers false once 取消 was pressed, and work then stops and
// answers false, as it does on a failure.
using SelectionStep = std::function<bool(int done, int total)>;
SelectionWorkResult RunSelectionWork(QWidget* parent, const QString& label, int count,
                                     const std::function<bool(const SelectionStep&)>& work);

// The progress's words for a delete.
inline QString DeletingText() { return QStringLiteral("正在删除..."); }
