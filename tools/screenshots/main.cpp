// screenshots [--dark] [--suffix=TEXT] FOLDER: the docs' pictures of every window of the suite,
// written into FOLDER as PNG files named after the program and the window, and the suffix
// (deskfront-edit-author@2x.png). --dark takes them on a dark desktop (useDarkLook).
//
// The windows are those of the suite's window tour (window_tour.h). Every window pictured is
// also checked for what a picture cannot show: a control a screen reader cannot name, a
// clipped caption. Those findings are printed, and the tool fails when there is one.
//
// `scripts/setup screenshots` runs it on the offscreen platform at scale 1 and 2, and dark, in
// a scratch home that holds the sample database, and passes the pictures through optipng.

#include "platform/forms/program.h"
#include "platform/forms/testing/form_checks.h"
#include "tools/screenshots/window_tour.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace {

using namespace pubs;

// A window as the docs show it: its client area under a plain title bar holding its icon and
// caption, as a desktop frames it. The offscreen platform draws no frames.
QImage framed(QWidget* window) {
    const QPixmap client = window->grab();
    QFont captionFont = window->font();
    captionFont.setBold(true);
    constexpr int kBorder = 1, kIcon = 16, kMargin = 6;
    const int bar = std::max(QFontMetrics(captionFont).height(), kIcon) + 2 * kMargin;
    const QPalette& palette = window->palette();

    // In the client's pixels, which a screen scaled 2x has two of for each of the window's.
    const qreal scale = client.devicePixelRatio();
    const QSize area = client.deviceIndependentSize().toSize();
    QImage picture(QSize(area.width() + 2 * kBorder, bar + area.height() + 2 * kBorder) * scale,
                   QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(palette.color(QPalette::Dark));
    QPainter painter(&picture);
    const QRect title(kBorder, kBorder, area.width(), bar);
    painter.fillRect(title, palette.color(QPalette::Button).darker(108));
    window->windowIcon().paint(&painter, QRect(title.left() + kMargin, title.top() + (bar - kIcon) / 2, kIcon, kIcon));
    // Centred over the whole bar, as desktops set a caption, and clear of the icon.
    const QRect text = title.adjusted(2 * kMargin + kIcon, 0, -(2 * kMargin + kIcon), 0);
    painter.setFont(captionFont);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(window->windowTitle(), Qt::ElideRight, text.width()));
    painter.drawPixmap(kBorder, kBorder + bar, client);
    return picture;
}

class Camera final : public tools::WindowTour {
public:
    Camera(QApplication& app, const QString& folder, const QString& suffix)
        : WindowTour(app), folder_(folder), suffix_(suffix) {}

    int findings() const { return findings_; }

protected:
    void look(QWidget* window, const QString& name) override {
        const QString file = QDir(folder_).filePath(name + suffix_ + QStringLiteral(".png"));
        if (!framed(window).save(file, "PNG"))
            report(name, QStringLiteral("cannot write ") + file);
        for (const QString& problem : forms::accessibilityProblems(*window))
            report(name, problem);
        QList<QAbstractButton*> captioned;  // the buttons that show their caption
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            const auto* tool = qobject_cast<QToolButton*>(button);
            if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly)
                captioned.append(button);
        }
        for (const QString& caption : forms::clippedCaptions(captioned))
            report(name, QStringLiteral("clipped caption: ") + caption);
        std::printf("%s\n", qPrintable(file));
    }

    void report(const QString& name, const QString& problem) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(problem));
        ++findings_;
    }

private:
    QString folder_, suffix_;
    int findings_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
    forms::prepareProgram();
    QApplication app(argc, argv);
    QCommandLineParser options;
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Take the windows on a dark desktop."));
    const QCommandLineOption suffix(QStringLiteral("suffix"), QStringLiteral("Ends each file's name."),
                                    QStringLiteral("text"));
    options.addOptions({dark, suffix});
    options.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the pictures go."));
    options.process(app);
    if (options.positionalArguments().size() != 1) {
        std::fprintf(stderr, "usage: screenshots [--dark] [--suffix=TEXT] FOLDER\n");
        return 2;
    }
    if (options.isSet(dark))
        tools::useDarkLook(app);
    // The text cursor is drawn steadily, so a picture never catches it in a blink.
    QApplication::setCursorFlashTime(0);
    Camera camera(app, options.positionalArguments().first(), options.value(suffix));
    camera.run();
    return camera.findings() == 0 ? 0 : 1;
}
