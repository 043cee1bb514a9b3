#pragma once

#include "store/journal.h"

#include <QPlainTextEdit>

#include <string>

namespace store {
class CodePage;
}

// The note sheet: a plain text editor whose text is always what the notes file brings back.
// Text typed, composed, pasted or dropped passes filterEntry before it reaches the sheet:
// every line break becomes the sheet's own, and characters a save would not keep or a load
// would not give back turn into "?". Every Enter key, with Shift or Ctrl too, breaks the line
// as plain Enter does. A key, a paste or a drop that would leave more than the next load reads
// is refused with a message. A paragraph with a run of text that has nowhere to break, however
// long, is laid out in a time that grows with its length, not with its square.
class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    TMemo(QWidget* parent, const store::CodePage& codePage);

    // Replaces the whole text with loaded lines, file bytes each ending in "\n", decoded
    // through the code page, and puts the caret at its end. When first shown, the sheet
    // scrolls its own text to where that caret puts it, as the first key would. Building the
    // text document costs far more than reading the file, so only the last lines go in at
    // once: those that fill the sheet's height, among them all it shows then. The lines
    // before them wait for finishLoad(), which whoever shows the sheet must call before
    // anything else reads or changes it. Decoding waits with the lines it waits for.
    void setLoadedLines(std::string lines);
    // Whether lines of the load are still waiting for finishLoad().
    bool loadPending() const { return !pending_.empty(); }
    // Puts the waiting lines in before the sheet's text, outside the undo history, and keeps
    // the caret and the view on the text they were on. Emits loadFinished() when it did.
    void finishLoad();
    // The whole text as file bytes: lines joined by CR LF, every character in the code page.
    // Finishes a pending load first, so that the bytes are always those of the whole text.
    // After a paste cut short by the request to end the program, without what it put in.
    std::string bytes();
    // Empties the sheet as one step of the undo history and puts the caret at position 0.
    void clearText();

signals:
    // The lines that waited for finishLoad() are in the sheet.
    void loadFinished();
    // The text changed once the whole load was in, by typing, a paste, a drop, an undo, a
    // clear: the change as positions and bytes in the form of loaded lines, one byte a
    // character (encodeLoadedLines), so that the edits since the load, applied to the lines
    // loaded, give the sheet's text.
    void edited(const store::TextEdit& edit);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Hands the editor event as if it had come with other modifiers and text.
    void passKeyAs(QKeyEvent* event, Qt::KeyboardModifiers modifiers, const QString& text);
    // Whether text may go in place of the selection of cursor; reports why not when not.
    bool admits(const QTextCursor& cursor, const QString& text, const char* refusedAction);
    // Puts text in place of the selection as one step of the undo history; see tmemo.cpp.
    void insertInPieces(const QString& text);
    // Leaves the text from from to to out of the sheet's bytes, and takes no more edits.
    void withdraw(int from, int to);
    // Tells of a change of the document's contents as edited(); see there.
    void tellOfChange(int position, int charsRemoved, int charsAdded);

    const store::CodePage& codePage_;
    // The loaded lines whose bytes before pendingEnd_ are not yet in the sheet.
    std::string pending_;
    size_t pendingEnd_ = 0;
    bool shown_ = false;
    // Text that a paste cut short put in, which is not the sheet's.
    int withdrawnFrom_ = 0;
    int withdrawnLength_ = 0;
    // The text's length as edited() last told it; the load's own changes are not told.
    size_t toldLength_ = 0;
    bool loading_ = false;
};
