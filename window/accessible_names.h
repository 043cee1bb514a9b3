#pragma once

#include <QString>

class QLocale;
class QWidget;

// What assistive tools call the window's controls, in the user's language: Russian under a
// Russian locale, English under any other. The names are the program's own words, not the
// design's: its Russian hints stay each picture button's description, as they are its tooltip.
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
AccessibleNames accessibleNamesFor(const QLocale& locale);

// Gives the form's controls, found by their design names, their accessible names and the
// sheet its description, in the language of the default locale.
void nameForAssistiveTools(QWidget& form);
