#pragma once

class QWidget;

// Hides a widget from screen readers and other assistive tools: its accessible interface says
// it is neither visible nor on screen, which is what the tools go by to pass over an object,
// and it has no name to announce unless given one (setAccessibleName), which a screen reader
// speaks when the widget takes the focus. The widget itself works as before (a hidden focus field
// still takes the keyboard focus). Call before the widget's interface is first asked for.
void hideFromAssistiveTools(QWidget* widget);
