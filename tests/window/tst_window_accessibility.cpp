/*
 * Checks the names, descriptions, roles and states that the window's controls report through
 * QAccessible. A test builds a window with WindowFixture, finds a control by its object name and
 * asks its accessible interface. Tests that depend on language set the default QLocale before they
 * build the window, and cleanup() puts it back, because that locale is shared by the whole
 * process. Clicks and ticks then change the window, and the same interfaces are asked again to see
 * that they follow.
 */
#include "tests/support/window/window_fixture.h"
#include "window/picture_button.h"
#include "window/tform1.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

// What a screen reader hears of the window, in the user's language, through the toolkit's
// accessibility interfaces (which its AT-SPI bridge hands on as they are).
class tst_WindowAccessibility : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void namesInTheUsersLanguage_data();
    void namesInTheUsersLanguage();
    void windowIsAFrameWithItsTitle();
    void playAndStopArePressedAsLit();
    void focusFieldSaysTypingIsPaused();
};

namespace {

// Looks the control up by object name among the form's children and gives null when there is none,
// so callers verify the result before using it. Qt keeps the interface in its own cache; the
// caller must not delete it.
QAccessibleInterface* accessibleOf(TForm1& form, const QString& control)
{
    auto* widget = form.findChild<QWidget*>(control);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

} // namespace

// Qt Test runs this after every test function and every data row, also when a check failed and the
// function returned early. Without it the last locale set would leak into the next test.
void tst_WindowAccessibility::cleanup()
{
    QLocale::setDefault(QLocale::system());
}

// Each row is a locale, a control and the two texts expected of it. The buttons' descriptions are
// the same Russian hints in every row, while the sheet's description changes with the language.
void tst_WindowAccessibility::namesInTheUsersLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description"); // for a button, the design's hint in any language

    const QString play = u"Включить автоматичекую прокрутку."_s;
    const QString stop = u"Выключить автоматическую прокрутку."_s;
    const QString close = u"Закрытие программы с сохранением данных."_s;
    const QString credit = u"Бегущая строка с именем автора программы."_s;
    const QString reset = u"Двойной щелчок = обнуление базы."_s;
    const QString up = u"Вернуться в начало текста."_s;
    QTest::newRow("play, English") << "en_GB"
                                   << "Image10"
                                   << "Play auto-scroll" << play;
    QTest::newRow("stop, English") << "en_US"
                                   << "Image11"
                                   << "Stop auto-scroll" << stop;
    QTest::newRow("minus, English") << "en_GB"
                                    << "Image12"
                                    << "Save and quit" << close;
    QTest::newRow("label, English") << "en_GB"
                                    << "Image13"
                                    << "Credit line" << credit;
    QTest::newRow("reset, English") << "en_GB"
                                    << "Image14"
                                    << "Clear the notes" << reset;
    QTest::newRow("up, English") << "en_GB"
                                 << "Image15"
                                 << "Back to the top" << up;
    // The sheet is not a picture button and has no hint, so its description comes from the
    // translated texts too.
    QTest::newRow("sheet, English")
        << "en_GB"
        << "memo1"
        << "Notes"
        << "The text of the notes. The Up and Down arrows move it by a line; plus and minus on "
           "the numeric keypad change the speed of auto-scroll.";
    // A language the program has no words for hears English.
    QTest::newRow("play, German") << "de_DE"
                                  << "Image10"
                                  << "Play auto-scroll" << play;
    QTest::newRow("play, Russian") << "ru_RU"
                                   << "Image10"
                                   << "Пуск прокрутки" << play;
    QTest::newRow("stop, Russian") << "ru_RU"
                                   << "Image11"
                                   << "Стоп прокрутки" << stop;
    QTest::newRow("minus, Russian") << "ru_RU"
                                    << "Image12"
                                    << "Сохранить и выйти" << close;
    // Russian with another territory: the language alone decides, so ru_UA gets the same words as
    // ru_RU.
    QTest::newRow("label, Russian") << "ru_UA"
                                    << "Image13"
                                    << "Бегущая строка" << credit;
    QTest::newRow("reset, Russian") << "ru_RU"
                                    << "Image14"
                                    << "Очистить заметки" << reset;
    QTest::newRow("up, Russian") << "ru_RU"
                                 << "Image15"
                                 << "В начало" << up;
    QTest::newRow("sheet, Russian")
        << "ru_RU"
        << "memo1"
        << "Заметки"
        << "Текст заметок. Стрелки вверх и вниз листают его по строке, плюс и минус на "
           "цифровой клавиатуре меняют скорость автоматической прокрутки.";
}

void tst_WindowAccessibility::namesInTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    // Has to come before the window is built: nameForAssistiveTools() reads the default locale
    // once and stores finished strings in the widgets, so a later change would not reach them.
    QLocale::setDefault(QLocale(locale));
    WindowFixture pad;
    QAccessibleInterface* accessible = accessibleOf(pad.form(), control);
    QVERIFY(accessible);
    // The name is compared apart from the description because a button without an accessible name
    // falls back to its hint: a control missed by the naming would then show the Russian hint
    // here.
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
    // The hint the pointer shows stays the design's.
    if (auto* button = qobject_cast<PictureButton*>(accessible->object()))
        QCOMPARE(button->hint(), description);
}

void tst_WindowAccessibility::windowIsAFrameWithItsTitle()
{
    WindowFixture pad;
    // Asked of the form itself, as accessibleOf() searches only its children.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&pad.form());
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), pad.form().windowTitle());
    // Two empty strings would pass the comparison above, so the title must also have some text.
    QVERIFY(!pad.form().windowTitle().isEmpty());
}

// Play is pressed while auto-scroll runs and stop while it does not, as their lit pictures
// show. The other buttons have no pressed state.
void tst_WindowAccessibility::playAndStopArePressedAsLit()
{
    WindowFixture pad;
    // The interfaces are fetched once and kept through the clicks below: state() asks the button
    // whether it is lit on each call, so they must show changes without being fetched again.
    QAccessibleInterface* play = accessibleOf(pad.form(), u"Image10"_s);
    QAccessibleInterface* stop = accessibleOf(pad.form(), u"Image11"_s);
    QAccessibleInterface* minus = accessibleOf(pad.form(), u"Image12"_s);
    QVERIFY(play && stop && minus);
    QVERIFY(play->state().checkable && stop->state().checkable);
    // A button whose lit() holds no value is left as not checkable; only play and stop report one.
    QVERIFY(!minus->state().checkable);
    // Auto-scroll is off in a new window, so stop is the lit one. Both flags are checked because
    // screen readers differ in which they speak.
    QVERIFY(!play->state().checked && !play->state().pressed);
    QVERIFY(stop->state().checked && stop->state().pressed);

    pad.click(pad.controls().Image10);
    QCOMPARE(pad.state().AutoScroll, 1);
    QVERIFY(play->state().checked && play->state().pressed);
    QVERIFY(!stop->state().checked && !stop->state().pressed);
    pad.click(pad.controls().Image11);
    QCOMPARE(pad.state().AutoScroll, 0);
    QVERIFY(!play->state().checked);
    QVERIFY(stop->state().checked);
}

// Once auto-scroll has run, the keys go to the hidden field: a screen reader following the
// focus hears what it is and how to type into the notes again, in the user's language.
void tst_WindowAccessibility::focusFieldSaysTypingIsPaused()
{
    const QString english = u"typing paused: press Tab to type into the notes"_s;
    const QString russian = u"ввод приостановлен: нажмите Tab, чтобы писать в заметки"_s;
    // A new window is built for each language inside the loop, since the names are fixed once
    // given.
    for (const auto& [locale, name] : {std::pair{u"en_GB"_s, english}, {u"ru_RU"_s, russian}}) {
        QLocale::setDefault(QLocale(locale));
        WindowFixture pad;
        pad.click(pad.controls().Image10);
        // A tick with auto-scroll running is what hands the focus to Edit1.
        pad.effectiveTick();
        QCOMPARE(QApplication::focusWidget(), pad.controls().Edit1);
        QAccessibleInterface* field = accessibleOf(pad.form(), u"Edit1"_s);
        QVERIFY(field);
        // A hidden control reports only a name that was set on purpose, so this also proves that
        // Edit1 was given one.
        QCOMPARE(field->text(QAccessible::Name), name);
        QVERIFY(field->state().invisible); // passed over when reading the window
    }
}

MERNOT_WINDOW_TEST_MAIN(tst_WindowAccessibility)
#include "tst_window_accessibility.moc"
