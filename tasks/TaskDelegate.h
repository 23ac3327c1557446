#pragma once
// One contact a task is delegated to (a useraction row of flag 1), as the
// task editor and the details panel list it.
#include <QString>
#include <QtGlobal>

struct TaskDelegate {
    qint64 contactId = 0; // keyid of userinfo
    QString name;         // deciphered uname
    int image = 2;        // 0 male (男), 1 female (女), 2 not given
};
