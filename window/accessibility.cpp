#include "window/accessibility.h"

#include "window/handler_guard.h"
#include "window/picture_button.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>

#include <utility>

namespace {

class PictureButtonAccessible : public QAccessibleWidget {
public:
    explicit PictureButtonAccessible(PictureButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    // Named in the user's language, described by the design's hint, which is also its tooltip.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && !button()->accessibleName().isEmpty())
            return button()->accessibleName();
        if (kind == QAccessible::Name || kind == QAccessible::Description)
            return button()->hint();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Both: screen readers speak a push button's "pressed" state, a toggle's "checked".
        if (const std::optional<bool> lit = button()->lit()) {
            state.checkable = true;
            state.checked = *lit;
            state.pressed = *lit;
        }
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            runHandler([this] { button()->release(); });
    }

private:
    PictureButton* button() const { return static_cast<PictureButton*>(widget()); }
};

QAccessibleInterface* createButtonInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("PictureButton"))
        return new PictureButtonAccessible(static_cast<PictureButton*>(object));
    // The note window: a frame named by its title, as a window's own interface would be; the
    // toolkit's for a plain top-level widget is a nameless client area.
    if (className == QLatin1String("TForm1"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// Set on every widget to hide; a property rather than a list of pointers, so that it goes
// away with the widget.
constexpr char HiddenProperty[] = "mernotHiddenFromAssistiveTools";

class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget)
        : QAccessibleWidget(widget, qobject_cast<QLineEdit*>(widget) ? QAccessible::EditableText
                                                                     : QAccessible::Graphic)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.offscreen = true;
        return state;
    }

    // Only a name given on purpose: a hidden focus field is announced when it takes the focus.
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? widget()->accessibleName() : QString();
    }
};

// Asked for every class of an object's ancestry, most derived first; answering the first ask
// keeps the toolkit's own interface for that class out.
QAccessibleInterface* createHiddenInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && widget->property(HiddenProperty).toBool())
        return new HiddenAccessible(widget);
    return nullptr;
}

// What assistive tools call the window's controls.
struct AccessibleNames {
    QString play;         // Image10
    QString stop;         // Image11
    QString saveAndQuit;  // Image12
    QString credit;       // Image13
    QString clear;        // Image14
    QString backToTop;    // Image15
    QString notes;        // memo1
    QString notesHelp;    // memo1's description
    QString typingPaused; // Edit1, which takes the keys while auto-scroll runs
};

// The names for locale's first user interface language.
AccessibleNames accessibleNamesFor(const QLocale& locale)
{
    const QStringList languages = locale.uiLanguages();
    const QString first = languages.isEmpty() ? locale.name() : languages.first();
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

} // namespace

void installPictureButtonAccessibility()
{
    QAccessible::installFactory(createButtonInterface);
}

void hideFromAssistiveTools(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(createHiddenInterface);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(HiddenProperty, true);
}

void nameForAssistiveTools(QWidget& form)
{
    const AccessibleNames names = accessibleNamesFor(QLocale());
    const std::pair<const char*, const QString*> controls[] = {
        {"Image10", &names.play},   {"Image11", &names.stop},      {"Image12", &names.saveAndQuit},
        {"Image13", &names.credit}, {"Image14", &names.clear},     {"Image15", &names.backToTop},
        {"memo1", &names.notes},    {"Edit1", &names.typingPaused}};
    for (const auto& [control, name] : controls) {
        if (auto* widget = form.findChild<QWidget*>(QLatin1String(control)))
            widget->setAccessibleName(*name);
    }
    if (auto* sheet = form.findChild<QWidget*>(QStringLiteral("memo1")))
        sheet->setAccessibleDescription(names.notesHelp);
}
