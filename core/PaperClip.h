#pragma once

class QColor;
class QPainter;

// The attachment mark of the 16 x 16 icons: a paper clip drawn in colour
// with a pen of penWidth pixels (antialiasing as the painter has it).
void PaintPaperClip(QPainter& p, const QColor& colour, double penWidth);
