#pragma once
// The order of the eight navigation buttons: position -> button name
// ("toolbar01" .. "toolbar08"), stored as "1=toolbar01,2=toolbar02,...".
#include <QString>
#include <QStringList>

class NavOrder {
public:
    NavOrder();
    // Reads the stored text; a text that does not name the eight buttons once
    // each gives the default order.
    static NavOrder parse(const QString& text);
    QString text() const;

    // Button name at 1-based position, or empty.
    QString at(int position) const;
    // 1-based position of the button (case-insensitive), 0 when absent.
    int positionOf(const QString& button) const;

    // Moves the button past the next visible one below (above), passing hidden
    // ones. False when nothing moved (first/last position, unknown button).
    using IsVisible = bool (*)(const QString& button, const void* context);
    bool moveDown(const QString& button, IsVisible visible, const void* context);
    bool moveUp(const QString& button, IsVisible visible, const void* context);

private:
    QStringList names_; // index 0 = position 1
};
