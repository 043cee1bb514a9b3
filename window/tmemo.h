#pragma once

#include "store/journal.h"
#include "window/entry_limits.h"

#include <QPlainTextEdit>

#include <optional>
#include <string>
#include <string_view>

class CodePage;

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
    TMemo(QWidget* parent, const CodePage& codePage);

    // Replaces the whole text with loaded lines, file bytes each ending in "\n", decoded
    // through the code page, and puts the caret at its end. When first shown, the sheet
    // scrolls its own text to where that caret puts it, as the first key would. Building the
    // text document costs far more than reading the file, so only the last lines go in at
    // once: those that fill the sheet's height, among them all it shows then. The lines
    // before them wait, decoded only as they go in, a piece at a time (loadPiece) or all at
    // once (finishLoad). Meanwhile the sheet is read, typed into and undone as if they were in:
    // whoever hands it events calls loadWithinReachOf first.
    void setLoadedLines(std::string lines);
    // Whether lines of the load are still waiting to go in.
    bool loadPending() const { return pendingEnd_ > 0; }
    // Puts the last of the waiting lines, up to some 64 KB or 2048 of them, in before the
    // sheet's text.
    void loadPiece();
    // Puts every waiting line in before the sheet's text.
    void finishLoad();
    // Puts in the waiting lines that event, about to reach receiver, could reach: for input
    // to the sheet, those within a page of the caret, the selection and the view; for input
    // that acts on the whole text (select all, to the start, the context menu), all of them.
    void loadWithinReachOf(const QObject* receiver, const QEvent& event);
    // The whole text as file bytes: lines joined by CR LF, every character in the code page;
    // the lines still waiting to go in included. After a paste cut short by the request to
    // end the program, without what it put in.
    std::string bytes();
    // Empties the sheet as one step of the undo history and puts the caret at position 0.
    void clearText();

signals:
    // The text changed by typing, a paste, a drop, an undo, a clear, not by the load: the
    // change as positions in the whole text and bytes in the form of loaded lines, one byte a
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
    // Puts lines, the last of those waiting, in before the sheet's text, outside the undo
    // history, keeping the view, the caret and the steps of the history on the text they were
    // on.
    void putInAbove(std::string_view lines);
    // The waiting lines, as the entry limits count them.
    TextAbove textAbove();
    // The most lines a key moves the caret: a page of the sheet, and one line cut at its top.
    int pageOfLines() const;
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
    // Keeps the line at the top of the sheet when the scroll range shrinks under it.
    void keepTopLine(int minimum, int maximum);
    // Draws the line at the top of the sheet from its top edge, after the editor scrolled.
    void putTopLineOnWholePixel();

    const CodePage& codePage_;
    // The loaded lines whose bytes before pendingEnd_ are not yet in the sheet, and the line
    // breaks among those, once counted.
    std::string pending_;
    size_t pendingEnd_ = 0;
    std::optional<qsizetype> pendingBreaks_;
    // The first view is set: from then on the sheet's text scrolls only after the caret.
    bool shown_ = false;
    // Text that a paste cut short put in, which is not the sheet's.
    int withdrawnFrom_ = 0;
    int withdrawnLength_ = 0;
    // The text's length as edited() last told it; the load's own changes are not told.
    size_t toldLength_ = 0;
    bool loading_ = false;
};
