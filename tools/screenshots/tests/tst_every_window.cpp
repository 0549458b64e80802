#include "platform/forms/list_view.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/sql/testing/test_database.h"
#include "tools/screenshots/window_tour.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyleFactory>
#include <QtTest>

using namespace pubs;

namespace {

// Looks at every window of the suite for what the user could not read: a text cut, two
// controls over each other; a sizable window made larger as well, where its lists then show
// every column.
class Inspector final : public tools::WindowTour {
public:
    using WindowTour::WindowTour;

    QStringList problems;

protected:
    void look(QWidget* window, const QString& name) override {
        inspect(*window, name);
        const bool sizable = window->minimumSize() != window->maximumSize() &&
                             !QApplication::activeModalWidget();
        if (!sizable)
            return;
        // Larger by a good deal, and at least as large as a user gives a data tool's window.
        const QSize size = window->size();
        const QSize larger = (size + QSize(300, 200)).expandedTo(QSize(1000, 700));
        window->resize(larger);
        if (!QTest::qWaitFor([&] { return window->size() == larger; }))
            report(name, QStringLiteral("did not grow"));
        QCoreApplication::processEvents();
        inspect(*window, name + QStringLiteral(", made larger"));
        // With room enough, as the user has made it, a list shows every column.
        for (const forms::ListView* list : window->findChildren<forms::ListView*>())
            if (list->horizontalScrollBar()->maximum() > 0)
                report(name + QStringLiteral(", made larger"), list->objectName() + QStringLiteral(": columns past its edge"));
        window->resize(size);
        if (!QTest::qWaitFor([&] { return window->size() == size; }))
            report(name, QStringLiteral("did not get its size back"));
    }

    void report(const QString& name, const QString& problem) override {
        problems.append(name + QStringLiteral(": ") + problem);
    }

private:
    void inspect(const QWidget& window, const QString& name) {
        for (const QString& problem : forms::clippedTexts(window) + forms::overlappingControls(window))
            report(name, problem);
    }
};

}  // namespace

// Every window of the suite, as the docs picture them, under several styles and fonts; the
// test runs a second time with the screen scaled twice (QT_SCALE_FACTOR=2).
class TestEveryWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void noTextCutNoControlsOverEachOther_data();
    void noTextCutNoControlsOverEachOther();

private:
    QString defaultStyle_;
    QFont defaultFont_;
};

void TestEveryWindow::initTestCase() {
    defaultStyle_ = QApplication::style()->name();
    defaultFont_ = QApplication::font();
}

void TestEveryWindow::cleanup() {
    QApplication::setStyle(QStyleFactory::create(defaultStyle_));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(defaultFont_);
}

void TestEveryWindow::noTextCutNoControlsOverEachOther_data() {
    QTest::addColumn<QString>("style");  // "dark" for the dark look of the docs' pictures
    QTest::addColumn<double>("fontScale");
    QTest::newRow("Fusion") << "Fusion" << 1.0;
    QTest::newRow("Windows") << "Windows" << 1.0;
    QTest::newRow("Fusion, a font a third larger") << "Fusion" << 4.0 / 3;
    QTest::newRow("dark, a font a third larger") << "dark" << 4.0 / 3;
    if (QStyleFactory::keys().contains(QStringLiteral("Adwaita"), Qt::CaseInsensitive))
        QTest::newRow("Adwaita") << "Adwaita" << 1.0;
}

void TestEveryWindow::noTextCutNoControlsOverEachOther() {
    QFETCH(QString, style);
    QFETCH(double, fontScale);
    PUBS_TEST_DATABASE(db);
    auto& app = static_cast<QApplication&>(*QCoreApplication::instance());
    if (style == u"dark")
        tools::useDarkLook(app);
    else
        QApplication::setStyle(QStyleFactory::create(style));
    QFont font = defaultFont_;
    font.setPointSizeF(font.pointSizeF() * fontScale);
    QApplication::setFont(font);

    Inspector inspector(app);
    inspector.run();
    QVERIFY2(inspector.problems.isEmpty(), qPrintable(inspector.problems.join(u'\n')));
}

QTEST_MAIN(TestEveryWindow)
#include "tst_every_window.moc"
