#pragma once

#include "app/note_window_state.h"

#include <QWidget>

class Clock;
class FormHost;
class PictureButton;
class QLineEdit;
class QTimer;
class SheetLoadGate;
class TImage;
class TMemo;

namespace store {
class CodePage;
}

// Geometry, in pixels of the window's client area.
inline constexpr int SheetHome = 12;        // the sheet's top at its home position
inline constexpr int SheetFloor = -1223;    // lowest top the Down key reaches
inline constexpr int SheetParked = -1224;   // where auto-scroll leaves the sheet at the bottom
inline constexpr int LineStep = 13;         // one line of the sheet
inline constexpr int MarqueeParkLeft = 125; // beyond the window's right edge
inline constexpr int MarqueeWrapLeft = -495;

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
    TForm1(NoteWindowState& state, FormHost& host, const Clock& clock,
           const store::CodePage& codePage);

    // Shows the window at the centre of the primary screen with the sheet focused.
    void ShowCentred();

    void FormCreate();
    void ApplyLook(Look look);
    // The sheet's text as the bytes of the notes file.
    std::string SheetBytes();

    void Image10MouseDown();
    void Image10MouseUp();
    void Image11MouseDown();
    void Image11MouseUp();
    void Image12MouseDown();
    void Image12MouseUp();
    void Image13MouseDown();
    void Image13MouseUp();
    void Image14MouseDown();
    void Image14MouseUp();
    void Image15MouseDown();
    void Image15MouseUp();
    void FormKeyDown(int key);
    void memo1KeyDown(int key);
    void taTimer();

    NoteWindowState& State;

    TImage* Image1;
    TImage* Image4;
    TImage* Image5;
    TImage* Image6;
    TImage* Image7;
    TImage* Image8;
    TImage* Image9;
    PictureButton* Image14;
    PictureButton* Image15;
    TMemo* memo1;
    QWidget* Panel1;
    TImage* Image2;
    QWidget* Panel2;
    TImage* Image3;
    PictureButton* Image10;
    PictureButton* Image11;
    PictureButton* Image12;
    PictureButton* Image13;
    QWidget* Panel3;
    TImage* Image16;
    QLineEdit* Edit1;
    QTimer* ta;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls(const store::CodePage& codePage);
    void nameControls();
    void bindButtons();
    int sheetTop() const;
    void setSheetTop(int top);

    FormHost& host_;
    const Clock& clock_;
    SheetLoadGate* loadGate_;
};
