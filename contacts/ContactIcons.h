#pragma once
// The pictures of the contacts page, drawn by the program: 0 the root of
// the group tree, 3 a man, 4 a woman, 5 a contact of unknown sex, 9 a group.
// Each comes in 16 and 32 pixels.
#include <QIcon>
#include <QPixmap>

class ContactIcons {
public:
    static QIcon icon(int index);
    static QPixmap pixmap(int index, int size);
};
