#pragma once

#include <QPlainTextEdit>

#include <string>
#include <string_view>

namespace store {
class CodePage;
}

// The note sheet: a plain text editor whose text is always what the notes file brings back.
// Text typed, composed, pasted or dropped passes filterEntry before it reaches the sheet:
// every line break becomes the sheet's own, and characters a save would not keep or a load
// would not give back turn into "?". Every Enter key, with Shift or Ctrl too, breaks the line
// as plain Enter does.
class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    TMemo(QWidget* parent, const store::CodePage& codePage);

    const store::CodePage& codePage() const { return codePage_; }

    // Replaces the whole text with loaded text (known to be encodable) and puts the caret
    // at its end.
    void setLoadedText(const QString& text);
    // The whole text as file bytes: lines joined by CR LF, every character in the code page.
    std::string bytes() const;
    // Empties the sheet and puts the caret at position 0.
    void clearText();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Hands the editor event as if it had come with other modifiers and text.
    void passKeyAs(QKeyEvent* event, Qt::KeyboardModifiers modifiers, const QString& text);

    const store::CodePage& codePage_;
};

// Collects loaded lines and puts them into the sheet in one go when it goes out of scope,
// also when loading stops with an error, so that the lines read before it are kept.
// Setting the text once instead of appending line by line keeps a large load fast.
class SheetFiller {
public:
    explicit SheetFiller(TMemo& sheet)
        : sheet_(sheet)
    {
    }
    ~SheetFiller() { sheet_.setLoadedText(text_); }
    SheetFiller(const SheetFiller&) = delete;
    SheetFiller& operator=(const SheetFiller&) = delete;

    // Appends one line of file bytes, decoded through the sheet's code page.
    void appendLine(std::string_view line);

private:
    TMemo& sheet_;
    QString text_;
};
