#include "core/SelectionWork.h"

#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "core/LongWork.h"
#include "platform/Database.h"
#include "platform/DirtyPages.h"

#include <QElapsedTimer>

SelectionWorkResult RunSelectionWork(QWidget* parent, const QString& label, int count,
                                     const std::function<bool(const SelectionStep&)>& work)
{
    Database& db = Db();
    if (count <= 0) return SelectionWorkResult::Done;
    if (!db.isOpen()) return SelectionWorkResult::Failed;
    LongWork progress(parent, label, count, true);
    progress.showNowIfLong(count);
    Transaction t(db);
    if (!t.isActive()) return SelectionWorkResult::Failed;
    ChangeNotices::Gathering notices;
    // What is written goes to the file every tenth of a second of the work,
    // still inside the transaction: no write of the pages held waits long,
    // and the commit is left with little to write.
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    int total = count;
    bool cancelled = false;
    const SelectionStep step = [&](int done, int now) {
        if (now != total) {
            total = now;
            progress.setTotal(total);
            progress.showNowIfLong(total);
        }
        if (sinceWrite.elapsed() >= 100) {
            WriteDirtyPages(db);
            sinceWrite.restart();
        }
        cancelled = !progress.step(done);
        return !cancelled;
    };
    if (!work(step)) return cancelled ? SelectionWorkResult::Cancelled : SelectionWorkResult::Failed;
    // From here the work stands whatever is pressed.
    progress.setCancellable(false);
    notices.send();
    if (!t.commit()) return SelectionWorkResult::Failed;
    progress.finish();
    return SelectionWorkResult::Done;
}

SelectionWorkResult RunOverSelection(QWidget* parent, const QString& label, int count,
                                     const std::function<bool(int)>& each)
{
    return RunSelectionWork(parent, label, count, [&](const SelectionStep& step) {
        for (int i = 0; i < count; ++i)
            if (!each(i) || !step(i + 1, count)) return false;
        return true;
    });
}
