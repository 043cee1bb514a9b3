#pragma once

class PictureButton;
class QLineEdit;
class QTimer;
class QWidget;
class TForm1;
class TImage;
class TMemo;

// The window's controls, found by the design names they carry as object names: the tests'
// way to them, since the form keeps its controls to itself.
struct FormControls {
    explicit FormControls(const TForm1& form);

    TImage* Image1;
    TImage* Image2;
    TImage* Image3;
    TImage* Image4;
    TImage* Image5;
    TImage* Image6;
    TImage* Image7;
    TImage* Image8;
    TImage* Image9;
    PictureButton* Image10;
    PictureButton* Image11;
    PictureButton* Image12;
    PictureButton* Image13;
    PictureButton* Image14;
    PictureButton* Image15;
    TImage* Image16;
    TMemo* memo1;
    QWidget* Panel1;
    QWidget* Panel2;
    QWidget* Panel3;
    QLineEdit* Edit1;
    QTimer* ta;
};
