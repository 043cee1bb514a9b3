#pragma once

#include "store/journal.h"
#include "tests/support/window/form_fixture.h"
#include "window/form_host.h"
#include "window/hint_controller.h"
#include "window/mouse_router.h"

#include <QApplication>
#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The program around the window, played by the test: it hands over the lines it is given,
// records what the window saves on its way out and every edit it reports, and fails a save
// when told to.
class RecordingHost : public FormHost {
public:
    void LoadNotes(std::string& lines) override;
    void CloseWithSave(const std::string& sheetBytes) override;
    void NotesEdited(const store::TextEdit& edit) override;

    // What LoadNotes hands over: lines, each followed by LF alone.
    std::string lines;
    // Set, the message with which every save fails.
    std::optional<std::string> saveFailure;
    // The bytes of every save asked for, the failed ones included.
    QList<QByteArray> saves;
    std::vector<store::TextEdit> edits;
};

// The window alone on the offscreen screen, as the program makes and shows it, over a
// RecordingHost: the mouse routing and hints installed, the form created and shown. An error a
// handler raises is recorded as its message instead of shown.
class WindowFixture : public FormFixture {
public:
    // notes: the bytes of a notes file, handed over as a load splits them into lines. Unless
    // waitForWindow is false, returns once the window is active.
    explicit WindowFixture(const QByteArray& notes = QByteArray(), int codePage = 1252,
                           bool waitForWindow = true);
    ~WindowFixture() override;

    RecordingHost& host() { return host_; }

private:
    RecordingHost host_;
    std::unique_ptr<TForm1> form_;
    // Made after the form, so they are gone before it, as in the program.
    MouseRouter mouseRouter_;
    HintController hints_;
};

// What every window test runs in: a plain application object on the offscreen platform.
#define MERNOT_WINDOW_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        return runOffscreenTest<QApplication, TestClass>(argc, argv);                              \
    }
