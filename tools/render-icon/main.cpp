// render-icon IN.svg OUT.png SIZE: draws an icon of the suite at SIZE × SIZE pixels. The build
// runs it, so the suite's icons are drawn once, as SVG, and every PNG comes from them.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: render-icon IN.svg OUT.png SIZE\n");
        return 2;
    }
    // The icons hold shapes only, no text, so no application object (and no font or
    // display set-up) is needed to paint them into an image.
    const int size = QByteArray(argv[3]).toInt();
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "render-icon: %s is not an SVG icon this tool can draw\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "render-icon: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
