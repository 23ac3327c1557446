#pragma once
// The caption editor a planner opens over an item: a frameless, wrapping,
// multi-line edit. Enter accepts, Esc cancels, leaving it accepts.
#include "core/PlainTextBox.h"

class PlannerCaptionEditor : public PlainTextBox {
    Q_OBJECT
public:
    explicit PlannerCaptionEditor(QWidget* parent = nullptr);

Q_SIGNALS:
    void accepted();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};
