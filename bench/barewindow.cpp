// The yardstick of start-up (bench_startup): a bare Qt window's start, the
// least any Qt program pays before its first paint. It makes its
// application object, shows one empty window, paints it once the event loop
// runs, says "painted" on standard output and ends, as the program does
// with QUILLMARCH_STARTUP_PROBE set.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1200, 800);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        window.repaint();
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        QApplication::quit();
    });
    return app.exec();
}
