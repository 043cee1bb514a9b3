#include "window/tmemo.h"

#include "store/end_request.h"
#include "store/line_splitter.h"
#include "store/text_format.h"
#include "window/entry_limits.h"
#include "window/handler_guard.h"
#include "window/sheet_format.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The sheet's paragraphs, each laid out as the editor lays them out, but for a paragraph with
// a run of text that has nowhere to break. For each line of such a run the toolkit looks for
// a break up to the run's end before it breaks anywhere, so the run costs time that grows
// with the square of its length: a key typed into a key or hash of 100 KB took seconds to
// show. Such a paragraph is laid out breaking anywhere, which is where its run breaks anyway,
// in a time that grows with its length.
class SheetLayout : public QPlainTextDocumentLayout {
public:
    // The longest run laid out as the editor lays it out: a fifth of a second's work for the
    // layout of the run, and no word of any language is that long.
    static constexpr qsizetype LongestRun = 2000;

    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    // A paragraph is laid out when it is first asked for after a change.
    QRectF blockBoundingRect(const QTextBlock& block) const override
    {
        auto& layout = const_cast<SheetLayout&>(*this);
        if (block.isValid() && block.layout()->lineCount() == 0 && hasLongRun(block)) {
            const BreakingAnywhere scope(layout);
            return QPlainTextDocumentLayout::blockBoundingRect(block);
        }
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

protected:
    // A change within one paragraph lays it out at once.
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        if (quiet_)
            return; // the wrap mode changing for one paragraph, not the text
        if (hasLongRun(document()->findBlock(from))) {
            const BreakingAnywhere scope(*this);
            return QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        }
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }

private:
    // Lays out what is laid out meanwhile breaking anywhere. The document's text option is the
    // one the toolkit lays out every paragraph with; setting it asks for all of them to be laid
    // out anew, which documentChanged() leaves out.
    class BreakingAnywhere {
    public:
        explicit BreakingAnywhere(SheetLayout& layout)
            : layout_(layout)
            , saved_(layout.document()->defaultTextOption())
        {
            QTextOption anywhere = saved_;
            anywhere.setWrapMode(QTextOption::WrapAnywhere);
            layout_.setOptionQuietly(anywhere);
        }
        ~BreakingAnywhere() { layout_.setOptionQuietly(saved_); }
        BreakingAnywhere(const BreakingAnywhere&) = delete;
        BreakingAnywhere& operator=(const BreakingAnywhere&) = delete;

    private:
        SheetLayout& layout_;
        const QTextOption saved_;
    };

    void setOptionQuietly(const QTextOption& option)
    {
        quiet_ = true;
        document()->setDefaultTextOption(option);
        quiet_ = false;
    }

    static bool hasLongRun(const QTextBlock& block)
    {
        if (!block.isValid() || block.length() <= LongestRun)
            return false;
        const QString text = block.text();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        qsizetype previous = 0;
        for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
            if (at - previous > LongestRun)
                return true;
            previous = at;
        }
        return false;
    }

    bool quiet_ = false;
};

// The steps of a document's undo history as the text each replaced and what replaced it. The
// document keeps each step at positions in its text, which text put in before them would make
// wrong, and text put in outside the history empties it: taken out, the steps can be done
// again on the document once that text is in, at positions shifted by its length.
class UndoHistory {
public:
    // Takes the history out of sheet: every step undone, its text as before the first.
    static UndoHistory takeFrom(QTextDocument& sheet)
    {
        UndoHistory history;
        int undone = 0;
        for (; sheet.isRedoAvailable(); ++undone)
            sheet.redo();
        std::vector<Replacement> steps; // the last first
        std::optional<int> unmodifiedAfterUndos;
        for (;;) {
            if (!sheet.isModified())
                unmodifiedAfterUndos = int(steps.size());
            if (!sheet.isUndoAvailable())
                break;
            sheet.undo();
            steps.push_back(changeOf(sheet, [&sheet] { sheet.redo(); }));
            sheet.undo();
        }
        const auto total = int(steps.size());
        if (unmodifiedAfterUndos)
            history.unmodifiedAt_ = total - *unmodifiedAfterUndos;
        history.steps_.assign(steps.rbegin(), steps.rend());
        history.done_ = total - undone;
        return history;
    }

    // Does the steps again on sheet, shift positions further on, as steps of its history,
    // then undoes those that were undone; the text counts as saved where it did.
    void replayOnto(QTextDocument& sheet, int shift) const
    {
        const auto total = int(steps_.size());
        for (int step = 0; step < total; ++step) {
            if (unmodifiedAt_ == step)
                sheet.setModified(false);
            const Replacement& change = steps_[size_t(step)];
            if (!change.textChanged) {
                sheet.appendUndoItem(new StepWithoutText);
                continue;
            }
            QTextCursor at(&sheet);
            at.setPosition(shift + change.position + change.removed);
            at.setPosition(shift + change.position, QTextCursor::KeepAnchor);
            at.beginEditBlock(); // one step, as the editor made it
            if (change.added.isEmpty())
                at.removeSelectedText();
            else
                at.insertText(change.added);
            at.endEditBlock();
        }
        sheet.setModified(unmodifiedAt_ != total);
        for (int step = done_; step < total; ++step)
            sheet.undo();
    }

private:
    struct Replacement {
        bool textChanged = false; // else a step of the caret or the formats alone
        int position = 0;
        int removed = 0;
        QString added;
    };

    // Stands for a step that changed no text: the plain text has no formats to restore.
    class StepWithoutText : public QAbstractUndoItem {
    public:
        void undo() override {}
        void redo() override {}
    };

    // What act, one step of the history, did to the text of sheet.
    template <typename Act> static Replacement changeOf(QTextDocument& sheet, Act act)
    {
        Replacement change;
        int addedLength = 0;
        const auto watch = QObject::connect(&sheet, &QTextDocument::contentsChange,
                                            [&](int position, int removed, int added) {
                                                change.textChanged = true;
                                                change.position = position;
                                                change.removed = removed;
                                                addedLength = added;
                                            });
        act();
        QObject::disconnect(watch);
        if (!change.textChanged)
            return change;
        // Some steps count the separator after the last line, which no text holds, into both.
        const int length = sheet.characterCount() - 1;
        const int beyond = std::max(0, change.position + addedLength - length);
        addedLength -= beyond;
        change.removed = std::max(0, change.removed - beyond);
        QTextCursor added(&sheet);
        added.setPosition(change.position);
        added.setPosition(change.position + addedLength, QTextCursor::KeepAnchor);
        change.added = added.selectedText();
        change.textChanged = change.removed > 0 || !change.added.isEmpty();
        return change;
    }

    std::vector<Replacement> steps_;
    int done_ = 0;
    std::optional<int> unmodifiedAt_; // the steps done when the text was as last saved
};

} // namespace

TMemo::TMemo(QWidget* parent, const CodePage& codePage)
    : QPlainTextEdit(parent)
    , codePage_(codePage)
{
    auto* sheet = new QTextDocument(this);
    sheet->setDefaultFont(font()); // the editor's own document starts with it, too
    sheet->setDocumentLayout(new SheetLayout(sheet));
    setDocument(sheet);
    connect(sheet, &QTextDocument::contentsChange, this, &TMemo::tellOfChange);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TMemo::keepTopLine);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int scrolled) {
        if (scrolled != 0)
            putTopLineOnWholePixel();
    });
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(192, 192, 192));
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
}

void TMemo::setLoadedLines(std::string lines)
{
    // With the caret after the last line, the sheet shows the page whose bottom line holds the
    // caret: to know where that page begins, the lines that fill the sheet's height must be
    // laid out. Every line is at least one font height tall; one line more than fill that
    // height covers a line cut at the top, another any rounding.
    const int page = height() / std::max(1, fontMetrics().height()) + 2;
    const size_t split = store::startOfLastLines(lines, size_t(page));
    loading_ = true;
    setPlainText(decodeLoadedLines(std::string_view(lines).substr(split), codePage_));
    loading_ = false;
    moveCursor(QTextCursor::End);
    toldLength_ = lines.size();
    pending_ = split == 0 ? std::string() : std::move(lines);
    pendingEnd_ = split;
    pendingBreaks_.reset();
}

void TMemo::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    // Only now does the sheet wrap its lines at its width; the first key typed at the caret
    // would scroll the text this way, and must find nothing to scroll. Scrolled while it draws
    // nothing, the view keeps no fraction of a pixel from the top it leaves, which the lines
    // that finishLoad() puts in before it would take away.
    if (!shown_) {
        setUpdatesEnabled(false);
        // The scroll range, just set from the text laid out upwards from its end, ends at the
        // page the caret's line closes. Looking for the caret from the first line instead
        // would lay out up to two sheets' heights of lines that are never shown.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        ensureCursorVisible();
        setUpdatesEnabled(true);
        shown_ = true;
    }
}

void TMemo::keepTopLine(int /*minimum*/, int maximum)
{
    // The editor ends its scroll range where the text's last line meets the sheet's bottom,
    // so text taken away near the end would scroll the rest down although the caret never
    // left the sheet. The sheet scrolls its text only when the caret passes an edge: its range
    // goes on to the last line, the line at its top stays there while the text still has it,
    // with blank sheet below the end. Set before the view is fitted into the range.
    if (!shown_)
        return;
    const int lastLine = std::max(0, document()->lineCount() - 1);
    if (maximum < lastLine)
        verticalScrollBar()->setMaximum(lastLine);
}

void TMemo::putTopLineOnWholePixel()
{
    // A wrapped paragraph's lines are a fraction of a pixel shorter than the rows they are
    // laid out on, and the editor scrolls to such a line by whole pixels, keeping the rest for
    // the next scroll: the text would sit a fraction lower than the same view reached any
    // other way, the fill's or the first view's. Scrolled again while nothing is drawn, the
    // editor keeps no fraction; the line at the top stays the same.
    QScrollBar& view = *verticalScrollBar();
    const QTextBlock top = firstVisibleBlock();
    const int topLine = view.value() - top.firstLineNumber();
    if (topLine < 0 || topLine > top.layout()->lineCount())
        return; // not laid out as the view counts it; the next scroll comes back here
    const qreal lineTop =
        topLine == 0 ? 0.0 : top.layout()->lineAt(topLine - 1).naturalTextRect().bottom();
    if (contentOffset().y() == -lineTop)
        return;
    const int shown = view.value();
    setUpdatesEnabled(false);
    view.setValue(shown == view.minimum() ? shown + 1 : shown - 1);
    view.setValue(shown);
    setUpdatesEnabled(true);
}

void TMemo::loadPiece()
{
    // Some 6 ms of the sheet's work, which goes mostly by lines: 64 KB of lines of words, or
    // fewer bytes where the lines are short (64 KB of two-letter lines took 60 to 85 ms, and
    // a key pressed meanwhile waited for them).
    constexpr size_t PieceBytes = 64 * 1024;
    constexpr size_t PieceLines = 2048;
    if (!loadPending())
        return;
    // Whole lines: a piece starts after a line break, or at the first line.
    const std::string_view waiting = std::string_view(pending_).substr(0, pendingEnd_);
    size_t start = 0;
    if (pendingEnd_ > PieceBytes) {
        const size_t lastBreak = waiting.rfind(store::LF, pendingEnd_ - PieceBytes - 1);
        start = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    }
    start += store::startOfLastLines(waiting.substr(start), PieceLines);
    putInAbove(waiting.substr(start));
    pendingEnd_ = start;
    if (pendingEnd_ == 0)
        pending_ = std::string();
}

void TMemo::finishLoad()
{
    if (!loadPending())
        return;
    putInAbove(std::string_view(pending_).substr(0, pendingEnd_));
    pendingEnd_ = 0;
    pending_ = std::string();
}

void TMemo::putInAbove(std::string_view lines)
{
    const QString text = decodeLoadedLines(lines, codePage_);
    const auto added = int(text.size());
    const auto addedBreaks = int(std::count(lines.begin(), lines.end(), store::LF));
    if (pendingBreaks_)
        *pendingBreaks_ -= addedBreaks;
    // The view stays on the line it shows, the caret and the selection on their text; the
    // lines put in before them renumber both. Nothing is drawn meanwhile.
    const QTextBlock top = firstVisibleBlock();
    const int topLine = verticalScrollBar()->value() - top.firstLineNumber();
    const int topBlock = top.blockNumber() + addedBreaks;
    const QTextCursor caret = textCursor();
    const int anchor = caret.anchor() + added;
    const int position = caret.position() + added;
    const int column = caret.verticalMovementX(); // where Up and Down are heading
    setUpdatesEnabled(false);
    QTextDocument& sheet = *document();
    loading_ = true;
    const UndoHistory history = UndoHistory::takeFrom(sheet);
    sheet.setUndoRedoEnabled(false);
    QTextCursor(&sheet).insertText(text);
    sheet.setUndoRedoEnabled(true);
    history.replayOnto(sheet, added);
    loading_ = false;
    if (withdrawnLength_ > 0)
        withdrawnFrom_ += added;

    QTextCursor restored(&sheet);
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    restored.setVerticalMovementX(column);
    setTextCursor(restored);
    const QTextBlock shown = sheet.findBlockByNumber(topBlock);
    sheet.documentLayout()->blockBoundingRect(shown); // its lines count once it is laid out
    verticalScrollBar()->setValue(shown.firstLineNumber() + topLine);
    setUpdatesEnabled(true);
}

int TMemo::pageOfLines() const
{
    // Every line is at least one font height tall.
    return height() / std::max(1, fontMetrics().height()) + 2;
}

namespace {

bool actsOnWholeText(const QKeyEvent& key)
{
    return key.matches(QKeySequence::SelectAll) ||
           key.matches(QKeySequence::MoveToStartOfDocument) ||
           key.matches(QKeySequence::SelectStartOfDocument);
}

} // namespace

void TMemo::loadWithinReachOf(const QObject* receiver, const QEvent& event)
{
    if (!loadPending() || (receiver != this && receiver != viewport()))
        return;
    switch (event.type()) {
    case QEvent::ContextMenu: // its menu selects all
        return finishLoad();
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (actsOnWholeText(static_cast<const QKeyEvent&>(event)))
            return finishLoad();
        break;
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return;
    }
    // A key moves the caret by a page at most, a click or a drop lands in the view, and the
    // wheel scrolls it by less than a page: all within a page above the nearest of them.
    const auto nearest = [this] {
        const QTextCursor caret = textCursor();
        const QTextDocument& sheet = *document();
        return std::min({sheet.findBlock(caret.anchor()).blockNumber(), caret.blockNumber(),
                         firstVisibleBlock().blockNumber()});
    };
    while (loadPending() && nearest() < pageOfLines())
        loadPiece();
}

TextAbove TMemo::textAbove()
{
    const std::string_view waiting = std::string_view(pending_).substr(0, pendingEnd_);
    if (!pendingBreaks_)
        pendingBreaks_ = qsizetype(std::count(waiting.begin(), waiting.end(), store::LF));
    return {qsizetype(waiting.size()), *pendingBreaks_};
}

std::string TMemo::bytes()
{
    // The raw text keeps no-break spaces, which toPlainText() would turn into spaces.
    QString text = document()->toRawText();
    text.remove(withdrawnFrom_, withdrawnLength_);
    std::string bytes =
        encodeLoadedLinesAsFile(std::string_view(pending_).substr(0, pendingEnd_), codePage_);
    bytes += encodeSheetText(text, codePage_);
    return bytes;
}

void TMemo::tellOfChange(int position, int charsRemoved, int charsAdded)
{
    if (loading_)
        return;
    // The document counts the separator that ends its last paragraph into some changes (a
    // clear, its undo); the text has no such character. The lines still waiting to go in
    // come before it.
    const auto length = pendingEnd_ + size_t(document()->characterCount() - 1);
    const auto at = pendingEnd_ + size_t(position);
    const size_t removed = std::min(size_t(charsRemoved), toldLength_ - std::min(at, toldLength_));
    const size_t end = std::min(at + size_t(charsAdded), length);
    QTextCursor added(document());
    added.setPosition(position);
    added.setPosition(int(std::max(end, at) - pendingEnd_), QTextCursor::KeepAnchor);
    toldLength_ = length;
    emit edited({at, removed, encodeLoadedLines(added.selectedText(), codePage_)});
}

void TMemo::withdraw(int from, int to)
{
    // Taking the text out again would cost a third of the time it took to go in, up to half a
    // second, while the program is to end at once.
    withdrawnFrom_ = from;
    withdrawnLength_ = to - from;
    setReadOnly(true);
}

void TMemo::clearText()
{
    finishLoad();
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.removeSelectedText(); // unlike clear(), which also empties the undo history
    setTextCursor(all);
}

namespace {

// Enter and keypad Enter, also with Shift or Ctrl held. On its own the editor breaks the line
// for plain Enter only: Shift+Enter would put in a line separator, which no code page holds,
// and Ctrl+Enter nothing at all.
bool breaksLine(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers others =
        event.modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier);
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && others == 0;
}

// A key whose text starts with a control character other than tab (Ctrl+M gives CR, Ctrl+Z
// byte 26) is a command to the editor, which types none of its text. It passes unfiltered:
// its CR or byte 26 made into "?" would be typed.
bool isCommandText(const QString& text)
{
    return !text.isEmpty() && text[0] != u'\t' && text[0].category() == QChar::Other_Control;
}

} // namespace

void TMemo::keyPressEvent(QKeyEvent* event)
{
    if (breaksLine(*event)) {
        if (!admits(textCursor(), QString(QChar::ParagraphSeparator), "typed"))
            return;
        return passKeyAs(event, event->modifiers() & Qt::KeypadModifier, QStringLiteral("\r"));
    }
    const bool command = isCommandText(event->text());
    const QString entered = command ? event->text() : filterEntry(event->text(), codePage_);
    if (!command && !entered.isEmpty() && !isReadOnly() && !admits(textCursor(), entered, "typed"))
        return;
    if (entered == event->text())
        return QPlainTextEdit::keyPressEvent(event);
    passKeyAs(event, event->modifiers(), entered);
}

void TMemo::passKeyAs(QKeyEvent* event, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent replaced(event->type(), event->key(), modifiers, event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), text,
                       event->isAutoRepeat(), ushort(event->count()));
    QPlainTextEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = filterEntry(event->commitString(), codePage_);
    if (!commit.isEmpty() && !admits(textCursor(), commit, "typed")) {
        event->setCommitString(QString());
        return QPlainTextEdit::inputMethodEvent(event);
    }
    if (commit != event->commitString())
        event->setCommitString(commit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(event);
}

void TMemo::dropEvent(QDropEvent* event)
{
    // Refused before the editor takes the text away from where it is dragged from, within the
    // sheet, which it does before it asks for the text to be put in.
    const QMimeData* dropped = event->mimeData();
    const QTextCursor target = cursorForPosition(event->position().toPoint());
    if (dropped->hasText() && !admits(target, filterEntry(dropped->text(), codePage_), "dropped")) {
        QDragLeaveEvent end;
        QPlainTextEdit::dragLeaveEvent(&end); // the editor's drag ends all the same
        event->ignore();
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

void TMemo::insertFromMimeData(const QMimeData* source)
{
    // Once the program is asked to end, it saves what the sheet holds: nothing more goes in.
    if (!source->hasText() || store::endRequested())
        return;
    const QString text = filterEntry(source->text(), codePage_);
    if (admits(textCursor(), text, "pasted"))
        insertInPieces(text);
}

bool TMemo::admits(const QTextCursor& cursor, const QString& text, const char* refusedAction)
{
    const EntryExcess excess = excessOfEntry(cursor, text, textAbove());
    if (excess == EntryExcess::None)
        return true;
    const std::string message =
        std::string("Nothing was ") + refusedAction + ": the notes would be too large for Mernot";
    // After the event that brought the text: a drop's source waits for its end.
    QMetaObject::invokeMethod(
        this, [message] { reportHandlerError(std::runtime_error(message)); }, Qt::QueuedConnection);
    return false;
}

// A large text takes the sheet a second or more to take in. It goes in a piece at a time,
// after the selection it replaces, and the selection goes last, so that a request to end the
// program, noticed between pieces, finds the sheet's text as it was but for the pieces
// already in: these are withdrawn, and the save that ends the program keeps nothing half
// put in.
void TMemo::insertInPieces(const QString& text)
{
    constexpr qsizetype PieceSize = 256 * 1024; // some 20 ms of the sheet's work
    const int replacedStart = textCursor().selectionStart();
    const int start = textCursor().selectionEnd();
    QTextCursor at(document());
    at.setPosition(start);
    at.beginEditBlock();
    for (qsizetype from = 0; from < text.size(); from += PieceSize) {
        if (store::endRequested()) {
            at.endEditBlock();
            withdraw(start, at.position());
            return;
        }
        at.insertText(text.mid(from, PieceSize));
    }
    QTextCursor replaced(document());
    replaced.setPosition(replacedStart);
    replaced.setPosition(start, QTextCursor::KeepAnchor);
    replaced.removeSelectedText();
    at.endEditBlock();
    setTextCursor(at);
    ensureCursorVisible();
}
