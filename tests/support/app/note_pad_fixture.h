#pragma once

#include "app/note_pad.h"
#include "store/code_page.h"
#include "tests/support/window/form_controls.h"
#include "tests/support/window/test_clock.h"
#include "window/note_window_state.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class PictureButton;
class TImage;

// The real note pad, started on the offscreen screen in a fresh working folder of its own,
// with a state folder of its own (XDG_STATE_HOME), a clock the test sets, message boxes recorded
// instead of shown and the end of the process recorded instead of carried out.
class NotePadFixture {
public:
    // notes: the bytes of Mernot.dat before the start; no file when empty. Unless
    // waitForWindow is false, returns once the window is shown and active. beforeStart runs
    // in the fixture's folder, with its state folder set, just before the note pad starts.
    explicit NotePadFixture(std::optional<QByteArray> notes = QByteArray(), int codePage = 1252,
                            bool waitForWindow = true,
                            const std::function<void()>& beforeStart = {});
    ~NotePadFixture();
    NotePadFixture(const NotePadFixture&) = delete;
    NotePadFixture& operator=(const NotePadFixture&) = delete;

    TForm1& form() { return pad_->form(); }
    const FormControls& controls() const { return *controls_; }
    NoteWindowState& state() { return state_; }
    const store::CodePage& codePage() const { return codePage_; }
    // The hint on screen, or an empty string; where it lies, in global coordinates, or an
    // empty rectangle.
    QString shownHint() const;
    QRect shownHintGeometry() const;
    QWindow* window() { return form().windowHandle(); }

    QString notesPath() const { return dir_.filePath("Mernot.dat"); }
    // Where the program keeps what it cannot keep beside the notes.
    QString stateFolder() const { return stateDir_.filePath("mernot"); }
    QByteArray notesBytes() const;

    // The note pad's ways out that are not the window's own (see WaysOut).
    void saveIfChangedAndEnd() { pad_->waysOut().saveIfChangedAndEnd(); }
    void saveCheckpoint() { pad_->waysOut().saveCheckpoint(); }

    // Each report as "caption: text", and forgetting those made so far.
    const QStringList& reports() const { return reports_; }
    void forgetReports() { reports_.clear(); }
    // The statuses the program asked to end with.
    const QList<int>& endStatuses() const { return endStatuses_; }
    TestClock& clock() { return clock_; }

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

private:
    QTemporaryDir dir_;
    QTemporaryDir stateDir_;
    QString previousFolder_;
    store::CodePage codePage_;
    NoteWindowState state_;
    QStringList reports_;
    QList<int> endStatuses_;
    TestClock clock_;
    std::unique_ptr<NotePad> pad_;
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

// What every window test runs in: the real application object on the offscreen platform.
#define MERNOT_WINDOW_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        return runWindowTest<TestClass>(argc, argv);                                               \
    }

int runWindowTestObject(int argc, char** argv, const std::function<QObject*()>& makeTest);

template <typename TestClass> int runWindowTest(int argc, char** argv)
{
    return runWindowTestObject(argc, argv, [] { return new TestClass; });
}
