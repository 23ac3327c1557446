#pragma once
// The record of a node of the mind-sweep trigger list: a trigger (id, pid,
// nodeindex, ftype, caption) or an entry written under one (id, pid = the
// trigger, content, labels).
#include <QString>
#include <QtGlobal>

struct MindSweepNode {
    qint64 id = 0;
    qint64 pid = 0;
    int nodeindex = 0;
    int ftype = 0;
    QString text;    // field1: caption or content
    QString labels;  // field2
};
