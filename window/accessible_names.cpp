/*
 * Chooses the words for the window's controls by language and writes them into the widgets.
 * nameForAssistiveTools() takes the texts for the default locale from accessibleNamesFor() and
 * sets them on the children it finds by object name. The strings are stored as they are at that
 * moment, so the controls must exist before the call, and a later change of locale needs another
 * call.
 */
#include "window/accessible_names.h"

#include <QLocale>
#include <QWidget>

#include <utility>

AccessibleNames accessibleNamesFor(const QLocale& locale)
{
    // The list is in order of preference and only its first entry counts; the locale's own name
    // stands in when the list is empty.
    const QStringList languages = locale.uiLanguages();
    const QString first = languages.isEmpty() ? locale.name() : languages.first();
    // A prefix test, so that "ru", "ru-RU" and "ru_UA" all match whatever the separator.
    if (first.startsWith(QLatin1String("ru")))
        return {
            .play = QStringLiteral("Пуск прокрутки"),
            .stop = QStringLiteral("Стоп прокрутки"),
            .saveAndQuit = QStringLiteral("Сохранить и выйти"),
            .credit = QStringLiteral("Бегущая строка"),
            .clear = QStringLiteral("Очистить заметки"),
            .backToTop = QStringLiteral("В начало"),
            .notes = QStringLiteral("Заметки"),
            .notesHelp = QStringLiteral(
                "Текст заметок. Стрелки вверх и вниз листают его по строке, плюс и минус на "
                "цифровой клавиатуре меняют скорость автоматической прокрутки."),
            .typingPaused =
                QStringLiteral("ввод приостановлен: нажмите Tab, чтобы писать в заметки"),
        };
    // Also the answer for languages without a table, such as German. A field left out here or
    // above would silently be an empty string, so a new one needs its text in both.
    return {
        .play = QStringLiteral("Play auto-scroll"),
        .stop = QStringLiteral("Stop auto-scroll"),
        .saveAndQuit = QStringLiteral("Save and quit"),
        .credit = QStringLiteral("Credit line"),
        .clear = QStringLiteral("Clear the notes"),
        .backToTop = QStringLiteral("Back to the top"),
        .notes = QStringLiteral("Notes"),
        .notesHelp = QStringLiteral(
            "The text of the notes. The Up and Down arrows move it by a line; plus and minus on "
            "the numeric keypad change the speed of auto-scroll."),
        .typingPaused = QStringLiteral("typing paused: press Tab to type into the notes"),
    };
}

void nameForAssistiveTools(QWidget& form)
{
    const AccessibleNames names = accessibleNamesFor(QLocale());
    // Points into names, which must therefore outlive this table.
    const std::pair<const char*, const QString*> controls[] = {
        {"Image10", &names.play},   {"Image11", &names.stop},      {"Image12", &names.saveAndQuit},
        {"Image13", &names.credit}, {"Image14", &names.clear},     {"Image15", &names.backToTop},
        {"memo1", &names.notes},    {"Edit1", &names.typingPaused}};
    for (const auto& [control, name] : controls) {
        // A control the form does not have is passed over without an error.
        if (auto* widget = form.findChild<QWidget*>(QLatin1String(control)))
            widget->setAccessibleName(*name);
    }
    // Only the sheet needs this; the picture buttons are described by their hints.
    if (auto* sheet = form.findChild<QWidget*>(QStringLiteral("memo1")))
        sheet->setAccessibleDescription(names.notesHelp);
}
