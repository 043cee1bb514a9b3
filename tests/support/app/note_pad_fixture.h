#pragma once

#include "app/note_pad.h"
#include "app/tapplication.h"
#include "tests/support/window/form_fixture.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// The real note pad, started on the offscreen screen in a fresh working folder of its own,
// with a state folder of its own (XDG_STATE_HOME), a clock the test sets, message boxes recorded
// as "caption: text" instead of shown and the end of the process recorded instead of carried
// out.
class NotePadFixture : public FormFixture {
public:
    // notes: the bytes of Mernot.dat before the start; no file when empty. Unless
    // waitForWindow is false, returns once the window is shown and active. beforeStart runs
    // in the fixture's folder, with its state folder set, just before the note pad starts.
    explicit NotePadFixture(std::optional<QByteArray> notes = QByteArray(), int codePage = 1252,
                            bool waitForWindow = true,
                            const std::function<void()>& beforeStart = {});
    ~NotePadFixture() override;

    QString notesPath() const { return dir_.filePath("Mernot.dat"); }
    // Where the program keeps what it cannot keep beside the notes.
    QString stateFolder() const { return stateDir_.filePath("mernot"); }
    QByteArray notesBytes() const;

    // The note pad's ways out that are not the window's own (see WaysOut).
    void saveIfChangedAndEnd() { pad_->waysOut().saveIfChangedAndEnd(); }
    void saveCheckpoint() { pad_->waysOut().saveCheckpoint(); }

    // The statuses the program asked to end with.
    const QList<int>& endStatuses() const { return endStatuses_; }

private:
    QTemporaryDir dir_;
    QTemporaryDir stateDir_;
    QString previousFolder_;
    QList<int> endStatuses_;
    std::unique_ptr<NotePad> pad_;
};

// What every test of the real note pad runs in: the real application object on the offscreen
// platform.
#define MERNOT_NOTE_PAD_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        return runOffscreenTest<TApplication, TestClass>(argc, argv);                              \
    }
