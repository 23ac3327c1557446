// A window readied for web views before it is first shown.
#include "documents/WebViewWindow.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QWidget>

namespace Documents {

void PrepareWindowForWebViews(QWidget* window)
{
    if (!window || window->windowHandle()) return;
    // The web views draw through OpenGL only where the window system has
    // it (the contexts the program shares, made with the application, are
    // valid); the offscreen platform has none the widgets could draw into.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared || !shared->isValid() || QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    // A child that draws through OpenGL, never shown: the window's native
    // window is made for such children from the start, as a web view needs.
    auto* surface = new QOpenGLWidget(window);
    surface->setObjectName(QStringLiteral("webViewSurface"));
    surface->setAttribute(Qt::WA_DontShowOnScreen);
    surface->setFixedSize(1, 1);
    surface->hide();
}

} // namespace Documents
