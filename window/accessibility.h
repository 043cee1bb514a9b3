#pragma once

class QWidget;

// What screen readers and other assistive tools find of the note window: the picture buttons
// as buttons, the window as a frame, the controls' names in the user's language, and nothing
// of the pictures that only decorate or lie outside the window.

// Makes screen readers announce each picture button as a button, named by its accessible
// name (the hint when it has none) and described by its hint, whose "press" action performs
// the button's release action, and which a lit button shows as pressed (checked); and the
// note window as a frame named by its title. Call once, after the application object exists.
void installPictureButtonAccessibility();

// Hides a widget from screen readers and other assistive tools: its accessible interface says
// it is neither visible nor on screen, which is what the tools go by to pass over an object,
// and it has no name to announce unless given one (setAccessibleName), which a screen reader
// speaks when the widget takes the focus. The widget itself works as before (a hidden focus field
// still takes the keyboard focus). Call before the widget's interface is first asked for.
void hideFromAssistiveTools(QWidget* widget);

// Gives the form's controls, found by their design names, their accessible names and the
// sheet its description, in the language of the default locale: Russian under a Russian
// locale, English under any other. The names are the program's own words, not the design's:
// its Russian hints stay each picture button's description, as they are its tooltip.
void nameForAssistiveTools(QWidget& form);
