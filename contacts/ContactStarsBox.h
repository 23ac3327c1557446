#pragma once
// The importance box of the contact editor: five entries shown as one to
// five stars; the entry's index (0 to 4) is the stored importance.
#include <QComboBox>

class ContactStarsBox : public QComboBox {
    Q_OBJECT
public:
    explicit ContactStarsBox(QWidget* parent = nullptr);
    // The index for a stored importance; values outside 0..4 choose none.
    void setLevel(int level);
    int level() const { return currentIndex(); }
};
