#pragma once
// One row of the in-basket list: an item, or the date header of a group.
#include "platform/LocalMoment.h"

#include <QDateTime>
#include <QString>

struct InBasketRow {
    QString title;          // the item's text (item text rule); a header's caption
    qint64 keyId = 0;       // usernote.keyid; 0 for a date header
    int level = 0;          // 0 header, 1 item (filled for printing)
    LocalMoment createDate; // createdate; a header's day (the list reads only its fields)
    LocalMoment updateDate; // updatedate (made a QDateTime only when asked: the list never asks)
    QString labels;         // placenames
    bool titleCut = false;  // Title holds only the first part of a longer stored text (what the list shows)
};
// Every member moves as plain memory, so a list of items grows without
// moving each record.
Q_DECLARE_TYPEINFO(InBasketRow, Q_RELOCATABLE_TYPE);
