#pragma once
// A field caption of the contact editor that reacts to a click (the custom
// captions "自定义1" ... "自定义12").
#include <QLabel>

class ContactCaptionLabel : public QLabel {
    Q_OBJECT
public:
    ContactCaptionLabel(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
