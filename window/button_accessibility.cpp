#include "window/button_accessibility.h"

#include "window/handler_guard.h"
#include "window/picture_button.h"

#include <QAccessibleWidget>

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

QAccessibleInterface* createInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("PictureButton"))
        return new PictureButtonAccessible(static_cast<PictureButton*>(object));
    // The note window: a frame named by its title, as a window's own interface would be; the
    // toolkit's for a plain top-level widget is a nameless client area.
    if (className == QLatin1String("TForm1"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void installPictureButtonAccessibility()
{
    QAccessible::installFactory(createInterface);
}
