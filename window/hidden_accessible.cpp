#include "window/hidden_accessible.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QWidget>

namespace {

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
QAccessibleInterface* createInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && widget->property(HiddenProperty).toBool())
        return new HiddenAccessible(widget);
    return nullptr;
}

} // namespace

void hideFromAssistiveTools(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(HiddenProperty, true);
}
