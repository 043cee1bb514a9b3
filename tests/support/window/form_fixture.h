#pragma once

#include "tests/support/window/form_controls.h"
#include "tests/support/window/test_clock.h"
#include "window/accessibility.h"
#include "window/code_page.h"
#include "window/note_window_state.h"
#include "window/tform1.h"

#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <memory>

class PictureButton;
class QWindow;
class TImage;
class QWidget;

// What the window tests drive the form through, whatever is around it: its controls, its
// state, a clock the test sets, the message boxes recorded instead of shown, the ticker and
// the mouse. The fixtures below make the form and what it needs.
class FormFixture {
public:
    virtual ~FormFixture();
    FormFixture(const FormFixture&) = delete;
    FormFixture& operator=(const FormFixture&) = delete;

    TForm1& form() { return *form_; }
    const FormControls& controls() const { return *controls_; }
    NoteWindowState& state() { return state_; }
    const CodePage& codePage() const { return codePage_; }
    TestClock& clock() { return clock_; }
    QWindow* window();

    // The hint on screen, or an empty string; where it lies, in global coordinates, or an
    // empty rectangle.
    QString shownHint() const;
    QRect shownHintGeometry() const;

    // Each report shown instead of a message box, and forgetting those made so far.
    const QStringList& reports() const { return reports_; }
    void forgetReports() { reports_.clear(); }

    // One tick of the window's timer, at the clock's current millisecond.
    void tick();
    // One timer tick that counts: the clock shows a new millisecond first.
    void effectiveTick();

    // Mouse actions through the window, so the toolkit's hit-testing and grabs take part.
    void press(PictureButton* button, Qt::MouseButton mouseButton = Qt::LeftButton);
    void release(PictureButton* button, Qt::MouseButton mouseButton = Qt::LeftButton);
    void click(PictureButton* button, Qt::MouseButton mouseButton = Qt::LeftButton);
    void pressAt(QPoint windowPoint, Qt::MouseButton mouseButton);
    void releaseAt(QPoint windowPoint, Qt::MouseButton mouseButton);

    // The window as drawn.
    QImage grab();

protected:
    explicit FormFixture(int codePage);
    // The form is made: its controls are found.
    void formMade(TForm1& form);
    // Waits until the form's window is active: tests that depend on the keyboard focus
    // then fail on their own assertions if it never is.
    void awaitActiveWindow();
    void record(const QString& report) { reports_.append(report); }

private:
    CodePage codePage_;
    NoteWindowState state_;
    TestClock clock_;
    QStringList reports_;
    TForm1* form_ = nullptr;
    std::unique_ptr<FormControls> controls_;
};

// Types text into widget key by key, any characters, as a keyboard layout would send them.
void typeText(QWidget* widget, const QString& text);

// What action writes to standard error.
QByteArray standardErrorOf(const std::function<void()>& action);

// Whether image shows the very picture that holder keeps.
bool showsPictureOf(const TImage* image, const TImage* holder);

// The centre of button, in the window's coordinates.
QPoint centreOf(const PictureButton* button);

// What every window test runs in: an application object of the given type on the offscreen
// platform, with the picture buttons' accessibility installed as the program installs it.
template <typename Application, typename TestClass> int runOffscreenTest(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    // A blinking caret would make two pictures of one state differ by when each was taken.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    installPictureButtonAccessibility();
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}
