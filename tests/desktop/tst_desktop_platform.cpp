/*
 * Checks how the program picks its display and platform, and what it announces to the desktop, by
 * calling its start functions inside the test process. The two table tests set the three
 * environment variables for each row; one then reads the target displayTarget returns, the other
 * what prepareDesktopPlatform leaves in QT_QPA_PLATFORM. The last test builds an application
 * object and looks at its desktop entry name and icon. Environment and toolkit settings are shared
 * by the whole process, so each test sets what it depends on.
 */
#include "app/platform_start.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

// Runs without an application object until the last test: the platform's settings are kept
// before one exists, and must be made before one is.
class tst_DesktopPlatform : public QObject {
    Q_OBJECT

private slots:
    void findsADisplayOrAChosenPlatform_data();
    void findsADisplayOrAChosenPlatform();
    void choosesX11UnderWaylandWithX11AndNoChoice_data();
    void choosesX11UnderWaylandWithX11AndNoChoice();
    void scalesByWholeFactors();
    // Qt Test runs the slots in the order they are declared, so this one has to stay at the end.
    void announcesTheDesktopEntryAndTheIcon();
};

namespace {

// Sets name to value; a null value unsets it.
void setVariable(const char* name, const QByteArray& value)
{
    // QByteArray() is null, while QByteArray("") is empty but not null and sets an empty variable.
    // The tables need both, since an empty variable is a case of its own.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

void tst_DesktopPlatform::findsADisplayOrAChosenPlatform_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QString>("platformArgument"); // -platform on the command line
    QTest::addColumn<QString>("displayArgument");  // -display
    QTest::addColumn<int>("kind");                 // a DisplayTarget::Kind
    QTest::addColumn<QString>("x11Display");

    const QByteArray unset;
    const int none = int(DisplayTarget::Kind::None);
    const int x11 = int(DisplayTarget::Kind::X11);
    const int other = int(DisplayTarget::Kind::Other);
    // In the text columns an empty string means an option that is not given or, in the last one,
    // no X11 display expected.
    QTest::newRow("X11") << unset << QByteArray(":0") << unset << ""
                         << "" << x11 << ":0";
    QTest::newRow("-display first") << unset << QByteArray(":0") << unset << ""
                                    << ":1" << x11 << ":1";
    QTest::newRow("-display alone") << unset << unset << unset << ""
                                    << ":1" << x11 << ":1";
    QTest::newRow("Wayland") << QByteArray("wayland-0") << unset << unset << ""
                             << "" << other << "";
    QTest::newRow("platform without display") << unset << unset << QByteArray("offscreen") << ""
                                              << "" << other << "";
    // The chosen platform outweighs the Wayland session, and the display then comes from DISPLAY.
    QTest::newRow("X11 chosen") << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("xcb")
                                << ""
                                << "" << x11 << ":0";
    QTest::newRow("X11 chosen with options")
        << unset << QByteArray(":0") << QByteArray("xcb:nograb") << ""
        << "" << x11 << ":0";
    QTest::newRow("X11 chosen without a display") << unset << unset << QByteArray("xcb") << ""
                                                  << "" << none << "";
    // A list is not taken as a choice of X11, although xcb is in it and DISPLAY is set: the kind
    // is Other and no X11 display is named.
    QTest::newRow("platforms to try in turn")
        << unset << QByteArray(":0") << QByteArray("wayland;xcb") << ""
        << "" << other << "";
    QTest::newRow("-platform first")
        << unset << QByteArray(":0") << QByteArray("xcb") << "offscreen"
        << "" << other << "";
    QTest::newRow("-platform xcb") << unset << QByteArray(":0") << QByteArray("offscreen") << "xcb"
                                   << "" << x11 << ":0";
    QTest::newRow("nothing") << unset << unset << unset << ""
                             << "" << none << "";
    // Variables that are set but empty count as unset.
    QTest::newRow("all empty") << QByteArray("") << QByteArray("") << QByteArray("") << ""
                               << "" << none << "";
}

void tst_DesktopPlatform::findsADisplayOrAChosenPlatform()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, platform);
    QFETCH(QString, platformArgument);
    QFETCH(QString, displayArgument);
    QFETCH(int, kind);
    QFETCH(QString, x11Display);
    // All three are set or unset in every row, so nothing is left over from the row before.
    setVariable("WAYLAND_DISPLAY", waylandDisplay);
    setVariable("DISPLAY", display);
    setVariable("QT_QPA_PLATFORM", platform);

    const DisplayTarget target =
        displayTarget(platformArgument.toStdString(), displayArgument.toStdString());
    QCOMPARE(int(target.kind), kind);
    QCOMPARE(QString::fromStdString(target.display), x11Display);
}

void tst_DesktopPlatform::choosesX11UnderWaylandWithX11AndNoChoice_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("expectedPlatform"); // afterwards; null: unset

    const QByteArray unset;
    QTest::newRow("Wayland with XWayland")
        << QByteArray("wayland-0") << QByteArray(":0") << unset << QByteArray("xcb");
    QTest::newRow("empty choice is no choice")
        << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("") << QByteArray("xcb");
    // Wayland chosen, X11 is what to fall back to should Wayland not start.
    QTest::newRow("Wayland chosen") << QByteArray("wayland-0") << QByteArray(":0")
                                    << QByteArray("wayland") << QByteArray("wayland;xcb");
    // With no DISPLAY there is nothing to fall back to, so the choice stays without ;xcb.
    QTest::newRow("Wayland chosen without X11")
        << QByteArray("wayland-0") << unset << QByteArray("wayland") << QByteArray("wayland");
    // A choice that carries options is left exactly as it is, even with X11 at hand.
    QTest::newRow("Wayland chosen with options")
        << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("wayland:x")
        << QByteArray("wayland:x");
    // A Wayland session without X11: the toolkit would go on to X11, which has no display.
    QTest::newRow("Wayland without X11")
        << QByteArray("wayland-0") << unset << unset << QByteArray("wayland");
    QTest::newRow("Wayland with empty DISPLAY")
        << QByteArray("wayland-0") << QByteArray("") << unset << QByteArray("wayland");
    QTest::newRow("X11 session") << unset << QByteArray(":0") << unset << unset;
    QTest::newRow("no display") << unset << unset << unset << unset;
}

void tst_DesktopPlatform::choosesX11UnderWaylandWithX11AndNoChoice()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, expectedPlatform);
    setVariable("WAYLAND_DISPLAY", waylandDisplay);
    setVariable("DISPLAY", display);
    setVariable("QT_QPA_PLATFORM", platform);

    prepareDesktopPlatform();

    // A null and an empty QByteArray compare equal, so the next line alone would not notice a
    // variable left set but empty.
    QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), !expectedPlatform.isNull());
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), expectedPlatform);
}

void tst_DesktopPlatform::scalesByWholeFactors()
{
    // The policy can be read without an application object. Round takes a factor to the nearest
    // whole one, a half going up: 1.25 becomes 1 and 1.5 becomes 2.
    prepareDesktopPlatform();
    QCOMPARE(QGuiApplication::highDpiScaleFactorRoundingPolicy(),
             Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

// The name the install rules give the desktop entry and the menu icon; and the window's
// icon for every window, so that a message box, made before the note window or without one,
// shows it rather than the toolkit's generic one. Last: the icon needs an application object.
void tst_DesktopPlatform::announcesTheDesktopEntryAndTheIcon()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // declared before it and outlive it.
    int argc = 1;
    char name[] = "mernot";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    integrateWithDesktop();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(MERNOT_DESKTOP_ID));

    // Images of different formats do not compare equal, so both sides are converted to the same
    // one.
    const QImage expected =
        QImage(QStringLiteral(":/pictures/icon.png")).convertToFormat(QImage::Format_ARGB32);
    // Without this, a picture missing from the resources could pass, as two null images are equal.
    QVERIFY(!expected.isNull());
    const QImage shown = QGuiApplication::windowIcon()
                             .pixmap(expected.size())
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown, expected);
}

// Creates no application object, which leaves the last test free to make its own.
QTEST_APPLESS_MAIN(tst_DesktopPlatform)
#include "tst_desktop_platform.moc"
