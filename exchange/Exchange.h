#pragma once
// Entry points of the exchange folder for the rest of the program. Other
// folders include this header, never the exchange's windows, readers and
// writers:
// - the import wizard's frame and its column mapping page, on which another
//   folder builds an import of its own (the account book's CSV files);
// - the columns and the progress texts of the task CSV files;
// - one contact's vCard 2.1 card (the contacts page's 导出名片).
#include "exchange/ColumnMapPage.h"
#include "exchange/ImportWizardFrame.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

class Database;

namespace Exchange {

// The task list's CSV columns as (column, caption), in the order the
// exports write them.
QVector<QPair<QString, QString>> TaskCsvColumns();
// A task's progress (0 to 100) as the CSV files write it: 100 "1.0",
// 7 "0.07", 50 "0.50".
QString TaskProgressText(int progress);

// The card of a contact as the exports write it (version 2.1, code page
// 936, CR LF), and the contact's name made into a file name of one folder
// (no extension). None when the contact cannot be read.
struct ContactCard {
    QString name;
    QByteArray bytes;
};
std::optional<ContactCard> ContactVCard(Database& db, qint64 keyid);

} // namespace Exchange
