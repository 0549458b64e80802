/*
 * Opens a small window, moves, resizes or maximizes it, closes it, and checks how a second window
 * of the same name opens. What passes between the two is the file windows.conf in a temporary
 * folder, so a test can also write that file itself to stand for an earlier session. closeAt plays
 * the first session and reopened the next; in both, keepWindowPlace comes after the window is
 * built and before it is shown. init gives each test, and each row of data, a new folder.
 */
#include "platform/forms/layout.h"
#include "platform/forms/twips.h"
#include "platform/forms/window_place.h"

#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace pubs::forms;

namespace {

// A program's main window as the suite's programs lay theirs out: 4000 x 3000 twips with one
// box, placed where the program places it unless its place was kept.
class Window : public QWidget {
public:
    // The object name is part of the key the place is stored under, as in the settings some tests
    // write, so it has to be set before keepWindowPlace is called.
    explicit Window(WindowSizing sizing = WindowSizing::Sizable) {
        setObjectName(QStringLiteral("frmMain"));
        const Placement layout[] = {{new QLineEdit(this), "txtName", 120, 120, 2000, 315, kGrowsRight}};
        layOutWindow(this, 4000, 3000, layout, sizing);
        move(kDefaultPlace);
    }

    // No test stores this position, so a window found here was placed by its constructor and not
    // from the file.
    static constexpr QPoint kDefaultPlace{30, 20};
};

// Expected sizes go through the conversion functions too, not fixed pixel numbers. A twip is
// 1/1440 inch, so at 96 dots per inch 3000 twips make 200 pixels.
QSize designSize() {
    return {twipsToPixelsX(4000), twipsToPixelsY(3000)};
}

// A window given its place and size by the user, then closed.
void closeAt(QPoint position, QSize size, WindowSizing sizing = WindowSizing::Sizable) {
    Window window(sizing);
    keepWindowPlace(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();  // the user moves it once it is on screen, painted
    window.move(position);
    window.resize(size);
    // A window system may carry out a move some time after the call. Closing before it has
    // happened could store the old position.
    QTRY_COMPARE(window.pos(), position);
    window.close();
}

std::unique_ptr<Window> reopened(WindowSizing sizing = WindowSizing::Sizable) {
    auto window = std::make_unique<Window>(sizing);
    keepWindowPlace(*window);
    window->show();
    // QVERIFY expands to a return without a value, which a function returning a pointer cannot
    // contain, so a window that never appears ends the program.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the window was not shown");
    return window;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// keepWindowPlace, with the suite's settings folder in a folder of the test's own.
class TestWindowPlace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void placeAndSizeLastForTheNextStart();
    void aPlaceNoScreenShowsIsPassedOver_data();
    void aPlaceNoScreenShowsIsPassedOver();
    void sizeStaysWithinTheLeastAndTheScreen_data();
    void sizeStaysWithinTheLeastAndTheScreen();
    void fixedWindowKeepsOnlyItsPlace();
    void maximizedWindowOpensMaximized();
    void windowLeftAsItWasWritesNothing();
    void eachProgramKeepsItsOwnAndTheSettingsStay();
    void whatIsNoFileIsNeitherReadNorWritten_data();
    void whatIsNoFileIsNeitherReadNorWritten();

private:
    QString placesPath() const { return QDir(home_->path()).filePath(QStringLiteral("windows.conf")); }

    std::unique_ptr<QTemporaryDir> home_;
};

// QtTest calls this before each test and each data row. Replacing home_ deletes the folder before
// it with its files, so the variable has to be set to the new path each time.
void TestWindowPlace::init() {
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home_->path()));
    // Set again for each test because one of them switches to another program's name and could
    // stop before switching back.
    QCoreApplication::setApplicationName(QStringLiteral("Penroll"));
}

void TestWindowPlace::placeAndSizeLastForTheNextStart() {
    closeAt({140, 90}, designSize() + QSize(200, 100));
    QVERIFY(QFile::exists(placesPath()));
    const auto window = reopened();
    QCOMPARE(window->pos(), QPoint(140, 90));
    QCOMPARE(window->size(), designSize() + QSize(200, 100));
}

void TestWindowPlace::aPlaceNoScreenShowsIsPassedOver_data() {
    QTest::addColumn<QPoint>("stored");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("left of every screen") << QPoint(screen.left() - 5000, 100);
    // right() is the last pixel inside: on a screen from 0, 800 wide, it is 799, so this row
    // stores 809.
    QTest::newRow("right of every screen") << QPoint(screen.right() + 10, 100);
    QTest::newRow("below every screen") << QPoint(100, screen.bottom() + 10);
    // The lower part of the window would still show here, but not the title bar a user moves it
    // by.
    QTest::newRow("title bar above the screen") << QPoint(100, screen.top() - 40);
    QTest::newRow("only its last pixels on the screen") << QPoint(screen.right() - 20, 100);
}

// As if the screen it stood on were gone: the window stands where the program places it, in
// the size the user gave it.
void TestWindowPlace::aPlaceNoScreenShowsIsPassedOver() {
    QFETCH(QPoint, stored);
    {
        // QSettings writes its changes at the latest when it is destroyed, so the block has to end
        // before the window is opened and reads the file.
        QSettings file(placesPath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("Penroll/frmMain/position"), stored);
        file.setValue(QStringLiteral("Penroll/frmMain/size"), designSize() + QSize(40, 30));
    }
    const auto window = reopened();
    QCOMPARE(window->pos(), Window::kDefaultPlace);
    QCOMPARE(window->size(), designSize() + QSize(40, 30));
}

void TestWindowPlace::sizeStaysWithinTheLeastAndTheScreen_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("shown");
    const QSize screen = QGuiApplication::primaryScreen()->availableSize();
    QTest::newRow("smaller than its least") << QSize(50, 40) << designSize();
    // Width and height are limited separately: the width rises to its least while the height,
    // already 30 above its own, stays as stored.
    QTest::newRow("narrower only") << QSize(50, designSize().height() + 30)
                                   << QSize(designSize().width(), designSize().height() + 30);
    QTest::newRow("larger than the screen") << screen + QSize(500, 500) << screen;
}

void TestWindowPlace::sizeStaysWithinTheLeastAndTheScreen() {
    QFETCH(QSize, stored);
    QFETCH(QSize, shown);
    {
        QSettings file(placesPath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("Penroll/frmMain/position"), QPoint(0, 0));
        file.setValue(QStringLiteral("Penroll/frmMain/size"), stored);
    }
    const auto window = reopened();
    QTRY_COMPARE(window->size(), shown);
}

void TestWindowPlace::fixedWindowKeepsOnlyItsPlace() {
    closeAt({120, 70}, designSize(), WindowSizing::Fixed);
    {
        // Opening the existing file and setting one key leaves the position closeAt stored in
        // place, so the window finds both and must use the position alone.
        QSettings file(placesPath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("Penroll/frmMain/size"), designSize() + QSize(100, 100));
    }
    const auto window = reopened(WindowSizing::Fixed);
    QCOMPARE(window->pos(), QPoint(120, 70));
    QCOMPARE(window->size(), designSize());
}

void TestWindowPlace::maximizedWindowOpensMaximized() {
    {
        Window window;
        keepWindowPlace(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        window.showMaximized();
        // The state may arrive from the window system later; the window is closed once it has, so
        // that the maximized state is what gets kept.
        QTRY_VERIFY(window.isMaximized());
        window.close();
    }
    const auto window = reopened();
    QTRY_VERIFY(window->isMaximized());
}

void TestWindowPlace::windowLeftAsItWasWritesNothing() {
    {
        const auto window = reopened();
        window->close();
    }
    // Opened at its default place and closed unmoved, the window must not create the file. The
    // second half repeats this with a stored place, where the bytes must stay equal.
    QVERIFY(!QFile::exists(placesPath()));
    closeAt({140, 90}, designSize() + QSize(20, 10));
    const QByteArray stored = contents(placesPath());
    {
        const auto window = reopened();
        window->close();
    }
    QCOMPARE(contents(placesPath()), stored);
}

// Two programs share the file, and the settings file beside it is never touched.
void TestWindowPlace::eachProgramKeepsItsOwnAndTheSettingsStay() {
    const QString settings = QDir(home_->path()).filePath(QStringLiteral("pubs-suite.conf"));
    const QByteArray server = "[server]\nprovider=PostgreSQL\nlocation=db.example:5433\nuser=ann\n";
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(server);
    }
    closeAt({140, 90}, designSize() + QSize(20, 10));
    // Both windows have the same object name, so the application name alone keeps their entries
    // apart.
    QCoreApplication::setApplicationName(QStringLiteral("Quillbench"));
    closeAt({60, 50}, designSize() + QSize(80, 40));

    QCOMPARE(reopened()->pos(), QPoint(60, 50));
    QCoreApplication::setApplicationName(QStringLiteral("Penroll"));
    const auto penroll = reopened();
    QCOMPARE(penroll->pos(), QPoint(140, 90));
    QCOMPARE(penroll->size(), designSize() + QSize(20, 10));
    QCOMPARE(contents(settings), server);
}

void TestWindowPlace::whatIsNoFileIsNeitherReadNorWritten_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a named pipe") << "fifo";
    QTest::newRow("a link to nothing") << "dangling";
}

// A named pipe would keep QSettings reading for ever: the window opens at its default place
// and closes without a word, and what stands there stays.
void TestWindowPlace::whatIsNoFileIsNeitherReadNorWritten() {
    QFETCH(QString, what);
    const QString path = placesPath();
    if (what == u"folder")
        QVERIFY(QDir().mkdir(path));
    else if (what == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QDir(home_->path()).filePath(QStringLiteral("nothing")), path));
    const QFileInfo before(path);
    closeAt({140, 90}, designSize() + QSize(20, 10));
    const auto window = reopened();
    QCOMPARE(window->pos(), Window::kDefaultPlace);
    const QFileInfo after(path);
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isFile(), before.isFile());
    // isFile is false for a pipe as for other special files, so stat has to confirm the type. It
    // follows links and would fail on the dangling one, hence the condition.
    if (what == u"fifo") {
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }
}

QTEST_MAIN(TestWindowPlace)
#include "tst_window_place.moc"
