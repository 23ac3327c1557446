#pragma once
// A link of the update window: blue; blue and underlined under the pointer,
// in the window's text colour once the pointer leaves; a click opens its
// address.
#include <QLabel>

namespace updater {

class UpdateLinkLabel : public QLabel {
    Q_OBJECT
public:
    UpdateLinkLabel(const QString& text, const QString& address, QWidget* parent = nullptr);
    const QString& address() const { return address_; }

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setLook(const QColor& colour, bool underline);
    QString address_;
};

} // namespace updater
