#pragma once

#include <QIcon>

class QColor;
class QString;

// The GTD windows' tool icons: a white glyph on a rounded tile of the given
// colour, drawn square with sides of `side` pixels.
QIcon GtdGlyphIcon(const QString& glyph, const QColor& tile, int side);
