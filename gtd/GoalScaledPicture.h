#pragma once

#include <QImage>

class QSize;

// A goal's picture as the goal page and the goal editor show it: scaled to
// fit the box with its proportions kept, centred on white.
QImage GoalScaledPicture(const QImage& img, const QSize& box);
