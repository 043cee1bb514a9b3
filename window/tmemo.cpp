#include "window/tmemo.h"

#include "store/code_page.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <vector>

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
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { replaceUnencodable(position, added); });
}

void TMemo::setLoadedText(const QString& text)
{
    replacing_ = true;
    setPlainText(text);
    replacing_ = false;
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

void TMemo::replaceUnencodable(int position, int added)
{
    if (replacing_ || added == 0)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(std::min(position + added, document()->characterCount() - 1),
                       QTextCursor::KeepAnchor);
    const QString text = cursor.selectedText();

    // Runs of units to replace, as (offset, length): a character beyond the 16-bit range
    // is two units but one "?".
    std::vector<std::pair<int, int>> unencodable;
    for (int i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit == QChar::ParagraphSeparator || codePage_.canEncode(unit.unicode()))
            continue;
        const bool pair =
            unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        unencodable.emplace_back(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
    }
    if (unencodable.empty())
        return;

    replacing_ = true;
    cursor.joinPreviousEditBlock(); // one undo step takes back the typing and the "?"
    for (auto it = unencodable.rbegin(); it != unencodable.rend(); ++it) {
        cursor.setPosition(position + it->first);
        cursor.setPosition(position + it->first + it->second, QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral("?"));
    }
    cursor.endEditBlock();
    replacing_ = false;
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
