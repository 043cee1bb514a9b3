#pragma once

#include "window/note_window_state.h"

#include <QWidget>

class CodePage;
class FormHost;
class PictureButton;
class QLineEdit;
class QTimer;
class SheetLoadGate;
class TickClock;
class TImage;
class TMemo;

// Geometry, in pixels of the window's client area.
inline constexpr int SheetHome = 12;        // the sheet's top at its home position
inline constexpr int SheetFloor = -1223;    // lowest top the Down key reaches
inline constexpr int SheetParked = -1224;   // where auto-scroll leaves the sheet at the bottom
inline constexpr int LineStep = 13;         // one line of the sheet
inline constexpr int MarqueeParkLeft = 125; // beyond the window's right edge
inline constexpr int MarqueeWrapLeft = -495;

// Auto-scroll's speed, in pixels per effective tick: the keypad keys keep it between these.
inline constexpr int MinScrollSpeed = 0;
inline constexpr int MaxScrollSpeed = 11;

// Which holder's picture each of the three round buttons shows.
enum class Look { LookStopped, LookRunning, LookClosing };

// The note window: a fixed 120 x 104 arrangement of pictures over a tall note sheet that
// slides behind a viewport. Controls and handlers keep the names of the window's design.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 120;
    static constexpr int ClientHeight = 104;

    // Builds every control and starts the ticker; FormCreate is left to the caller, which
    // reports what it raises.
    TForm1(NoteWindowState& state, FormHost& host, const TickClock& clock,
           const CodePage& codePage);
    ~TForm1() override;

    // Shows the window at the centre of the primary screen with the sheet focused.
    void showCentred();

    // The window's creation handler: sets the speed to 1, then loads the notes into memo1.
    void FormCreate();
    // The sheet's text as the bytes of the notes file.
    std::string sheetBytes();
    // Whether the sheet's text may differ from what the notes file was last known to hold:
    // false while nothing was edited since the load or markSheetSaved(), or every edit since
    // was undone again.
    bool sheetEdited() const;
    // The notes file now holds the sheet's text.
    void markSheetSaved();

protected:
    // Hands key presses in memo1 and Edit1 to FormKeyDown and memo1KeyDown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Picture buttons act on release; a press only pushes the picture 2 pixels right and down.
    void Image10MouseDown();    // pushes the play button
    void Image10MouseUp();      // play: lights it, unlights stop, starts auto-scroll
    void Image11MouseDown();    // pushes the stop button
    void Image11MouseUp();      // stop: lights it, unlights play, stops auto-scroll
    void Image12MouseDown();    // pushes the minus (close) button
    void Image12MouseUp();      // minus: the closing look, then the host saves and ends
    void Image13MouseDown();    // pushes the name label
    void Image13MouseUp();      // name label: shows or hides the marquee strip
    void Image14MouseDown();    // pushes the reset glyph
    void Image14MouseUp();      // reset glyph: clears the sheet on the second release in a row
    void Image15MouseDown();    // pushes the up glyph
    void Image15MouseUp();      // up glyph: stops auto-scroll and returns the sheet to its top
    void FormKeyDown(int key);  // sees every key first: keypad plus and minus set the speed
    void memo1KeyDown(int key); // the sheet's keys: Up, Down and Enter move it by a line
    void taTimer(); // every tick of ta: moves the auto-scrolling sheet and the credit line
    // Copies the look's holder pictures into Image10 to Image12.
    void ApplyLook(Look look);

    // The controls, in creation order, which is their stacking order: later ones lie on top.
    TImage* Image1;         // the background of the whole window, beneath everything
    TImage* Image4;         // holder, parked outside the window: play unlit
    TImage* Image5;         // holder: play lit
    TImage* Image6;         // holder: stop unlit
    TImage* Image7;         // holder: stop lit
    TImage* Image8;         // holder: minus unlit
    TImage* Image9;         // holder: minus lit; the looks copy the holders into the buttons
    PictureButton* Image14; // reset glyph right of the sheet: clears it on a second click
    PictureButton* Image15; // up glyph right of the sheet: back to the top, auto-scroll off
    TMemo* memo1;           // the sheet: the notes' text, 1301 pixels tall, moved up and down
    QWidget* Panel1;        // title strip over the sheet's top
    TImage* Image2;         // the title strip's picture
    QWidget* Panel2;        // bottom bar over the sheet's bottom; holds the round buttons
    TImage* Image3;         // the bottom bar's picture
    PictureButton* Image10; // play: starts auto-scroll
    PictureButton* Image11; // stop: stops auto-scroll
    PictureButton* Image12; // minus: saves the notes and ends the program
    PictureButton* Image13; // the program's name: shows or hides the marquee strip
    QWidget* Panel3;        // marquee strip, black; parked right of the window while hidden
    TImage* Image16;        // the credit line that moves left across the marquee strip
    QLineEdit* Edit1;       // invisible field outside the window: takes the keys while the
                            // sheet auto-scrolls, so typing cannot disturb it
    QTimer* ta;             // the 100 ms ticker that calls taTimer

    NoteWindowState& state_; // speed, auto-scroll and marquee flags, reset clicks, last tick

    void createControls(const CodePage& codePage); // every control, in stacking order
    void nameControls();              // gives each control its design name as its object name
    void describeForAssistiveTools(); // names the sheet, hides what is not meant to be read
    void bindButtons();               // connects each picture button to its two handlers
    int sheetTop() const;             // memo1's top, in the window's pixels
    void setSheetTop(int top);        // moves memo1, repainting only what the strips leave visible

    FormHost& host_;          // the notes file and the way out
    const TickClock& clock_;  // the time of day the ticker compares between ticks
    SheetLoadGate* loadGate_; // puts the notes a large load left waiting into memo1
};
