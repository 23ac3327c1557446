#pragma once
// Colour texts as the settings and the account database keep them: a colour
// name such as "clWhite", or "$00BBGGRR" with the bytes in blue-green-red
// order, or a plain decimal number of that same value.
#include <QColor>
#include <QString>

namespace VclColor {

// The colour a text names; def when the text is no colour.
QColor decode(const QString& text, const QColor& def = QColor());
// True and the colour in out when the text is a colour.
bool tryDecode(const QString& text, QColor& out);
// The text for a colour: its name when it has one, else "$00BBGGRR".
QString encode(const QColor& color);

// The 32-bit value (0x00BBGGRR) of a colour, and back.
quint32 toValue(const QColor& color);
QColor fromValue(quint32 value);

} // namespace VclColor
