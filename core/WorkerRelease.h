#pragma once
// Frees what a view let go of on a worker thread: a tree or forest of many
// thousand nodes takes a second to free, which the window would otherwise
// wait for in one turn of its event loop. Only for objects no one else
// points into, whose parts are safe to free on another thread (texts and
// other implicitly shared values, plain memory; no QObject, no pixmap).
// The program waits for the workers at its end, so nothing is left half
// freed.
#include <QThreadPool>
#include <memory>

template <typename T>
void ReleaseOnWorker(std::unique_ptr<T> object)
{
    if (!object) return;
    T* raw = object.release();
    QThreadPool::globalInstance()->start([raw] { delete raw; });
}
