#pragma once
// The task lists' images, drawn by the program itself: 0..3 the importance
// quadrants, 4 repeating, 5 attachment, 6 reminder, 7 notes, 8 delegates,
// 9..14 the six-point ranks 1..6.
#include <QIcon>
#include <QPixmap>

class TaskIcons {
public:
    static constexpr int Count = 15;
    static QIcon icon(int index);
    static QPixmap pixmap(int index, int size = 16);
};
