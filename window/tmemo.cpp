#include "window/tmemo.h"

#include "store/code_page.h"

#include <QKeyEvent>
#include <QMimeData>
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

void TMemo::setLoadedText(const QString& text)
{
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

std::string TMemo::bytes() const
{
    // The raw text keeps no-break spaces, which toPlainText() would turn into spaces.
    const QString text = document()->toRawText();
    std::string bytes;
    bytes.reserve(size_t(text.size()) + size_t(document()->blockCount()));
    for (const QChar character : text) {
        if (character == QChar::ParagraphSeparator)
            bytes += "\r\n";
        else
            bytes += codePage_.fromUnicode(character.unicode());
    }
    return bytes;
}

void TMemo::clearText()
{
    clear();
    moveCursor(QTextCursor::Start);
}

QString TMemo::encodable(const QString& text) const
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit == u'\n' || unit == u'\r' || unit == QChar::ParagraphSeparator ||
            codePage_.canEncode(unit.unicode())) {
            result += unit;
            continue;
        }
        result += u'?'; // one for a whole character, also when it takes two units
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return result;
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    const QString text = encodable(event->text());
    if (text == event->text())
        return QPlainTextEdit::keyPressEvent(event);
    QKeyEvent replaced(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), text,
                       event->isAutoRepeat(), ushort(event->count()));
    QPlainTextEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = encodable(event->commitString());
    if (commit != event->commitString())
        event->setCommitString(commit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(event);
}

void TMemo::insertFromMimeData(const QMimeData* source)
{
    if (source->hasText())
        insertPlainText(encodable(source->text()));
}

void SheetFiller::appendLine(std::string_view line)
{
    const qsizetype start = text_.size();
    const qsizetype needed = start + qsizetype(line.size()) + 1;
    if (text_.capacity() < needed)
        text_.reserve(std::max(needed, 2 * text_.capacity())); // keep appends amortised
    text_.resize(needed);
    QChar* out = text_.data() + start;
    const store::CodePage& codePage = sheet_.codePage();
    for (const char byte : line)
        *out++ = QChar(codePage.toUnicode(static_cast<unsigned char>(byte)));
    *out = u'\n';
}
