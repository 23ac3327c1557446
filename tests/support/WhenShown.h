#pragma once
// Acts on the first visible top-level window of type T (other than skip) as
// soon as one shows, while the object lives (a modal window's own event loop
// runs the polling).
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

template <typename T>
class WhenShown {
public:
    explicit WhenShown(std::function<void(T*)> act, QWidget* skip = nullptr) : act_(std::move(act)), skip_(skip)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
        timer_.start();
    }
    bool fired() const { return fired_; }

private:
    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            T* t = qobject_cast<T*>(w);
            if (!t || !t->isVisible() || t == skip_) continue;
            timer_.stop();
            fired_ = true;
            act_(t);
            return;
        }
    }
    std::function<void(T*)> act_;
    QPointer<QWidget> skip_;
    QTimer timer_;
    bool fired_ = false;
};
