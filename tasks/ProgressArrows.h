#pragma once
// The up-down arrows beside a progress readout ("30%"): five positions,
// 0 to 4, a quarter each. The arrows show no number of their own; the
// readout beside them says the progress.
#include <QSpinBox>

class ProgressArrows : public QSpinBox {
    Q_OBJECT
public:
    explicit ProgressArrows(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QString textFromValue(int value) const override;
    void resizeEvent(QResizeEvent* e) override;
};
