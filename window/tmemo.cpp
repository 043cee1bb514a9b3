#include "window/tmemo.h"

#include "store/code_page.h"
#include "store/line_splitter.h"
#include "window/entry_filter.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

TMemo::TMemo(QWidget* parent, const store::CodePage& codePage)
    : QPlainTextEdit(parent)
    , codePage_(codePage)
{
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

namespace {

QString decode(std::string_view bytes, const store::CodePage& codePage)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(codePage.toUnicode(static_cast<unsigned char>(byte)));
    return text;
}

} // namespace

void TMemo::setLoadedLines(std::string lines)
{
    // Until an event moves the sheet, the window shows no more of it than lies between its
    // top and the window's bottom. Every line is at least one font height tall; one line
    // more than fill that height covers a line cut at the bottom, another any rounding.
    const int shown =
        parentWidget() ? std::clamp(parentWidget()->height() - y(), 0, height()) : height();
    const int firstScreen = shown / std::max(1, fontMetrics().height()) + 2;
    const size_t split = store::endOfFirstLines(lines, size_t(firstScreen));
    setPlainText(decode(std::string_view(lines).substr(0, split), codePage_));
    moveCursor(QTextCursor::End);
    pending_ = split == lines.size() ? std::string() : std::move(lines);
    pendingFrom_ = split;
}

void TMemo::finishLoad()
{
    if (pending_.empty())
        return;
    const int top = verticalScrollBar()->value(); // lines are added below what is in view
    QTextDocument& sheet = *document();
    sheet.setUndoRedoEnabled(false); // also empties the history, which a load must not enter
    QTextCursor end(&sheet);
    end.movePosition(QTextCursor::End);
    end.insertText(decode(std::string_view(pending_).substr(pendingFrom_), codePage_));
    sheet.setUndoRedoEnabled(true);
    sheet.setModified(false);
    pending_ = std::string();
    setTextCursor(end);
    verticalScrollBar()->setValue(top);
}

std::string TMemo::bytes()
{
    finishLoad();
    // The raw text keeps no-break spaces, which toPlainText() would turn into spaces.
    return encodeSheetText(document()->toRawText(), codePage_);
}

void TMemo::clearText()
{
    pending_ = std::string();
    clear();
    moveCursor(QTextCursor::Start);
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
    if (breaksLine(*event))
        return passKeyAs(event, event->modifiers() & Qt::KeypadModifier, QStringLiteral("\r"));
    const QString entered =
        isCommandText(event->text()) ? event->text() : filterEntry(event->text(), codePage_);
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
    if (commit != event->commitString())
        event->setCommitString(commit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(event);
}

void TMemo::insertFromMimeData(const QMimeData* source)
{
    if (source->hasText())
        insertPlainText(filterEntry(source->text(), codePage_));
}
