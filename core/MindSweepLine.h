#pragma once
// One line of the mind-sweep trigger list file (and of the built-in seed
// list): six values in double quotes separated by commas, id, pid, caption,
// field2, ftype and nodeindex, read with the delimited-text rules (two
// double quotes inside a quoted value stand for one).
#include <QString>
#include <optional>

struct MindSweepTriggerRow {
    qint64 id = 0;
    qint64 pid = 0;
    QString caption;   // field1
    QString field2;
    int ftype = 0;     // 0 职业方面, 1 个人方面
    int nodeindex = 0;
};

// The row a line holds: none for a line with fewer than six values or with
// an id, pid, ftype or nodeindex that is no whole number (an empty pid,
// ftype or nodeindex reads as 0; the id must be a positive number). Values
// after the sixth are ignored.
std::optional<MindSweepTriggerRow> ReadMindSweepLine(const QString& line);
// The line of a row (without the line end), every value quoted, inner
// quotes doubled.
QString WriteMindSweepLine(const MindSweepTriggerRow& row);
