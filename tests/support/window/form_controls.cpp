/*
 * Looks up the form's controls by object name and type, once, when a FormControls is built. A
 * control that is missing or of another type ends the test program there, so tests can use the
 * pointers without checking them for null. The form keeps ownership: the pointers are good only as
 * long as its controls live.
 */
#include "tests/support/window/form_controls.h"

#include "window/picture_button.h"
#include "window/tform1.h"
#include "window/timage.h"
#include "window/tmemo.h"

#include <QLineEdit>
#include <QTimer>

namespace {

// findChild searches the whole tree below the form, so a control nested in a panel is found as
// well. A class derived from Control also matches.
template <typename Control> Control* controlOf(const TForm1& form, const char* name)
{
    auto* control = form.findChild<Control*>(QLatin1String(name));
    if (!control)
        qFatal("The note window has no control %s", name);
    return control;
}

} // namespace

// Image10 to Image15 are PictureButtons and the other images TImages; a name moved to another
// class must change both here and in the struct. The panels are asked for as plain QWidget, so
// their exact class does not matter.
FormControls::FormControls(const TForm1& form)
    : Image1(controlOf<TImage>(form, "Image1"))
    , Image2(controlOf<TImage>(form, "Image2"))
    , Image3(controlOf<TImage>(form, "Image3"))
    , Image4(controlOf<TImage>(form, "Image4"))
    , Image5(controlOf<TImage>(form, "Image5"))
    , Image6(controlOf<TImage>(form, "Image6"))
    , Image7(controlOf<TImage>(form, "Image7"))
    , Image8(controlOf<TImage>(form, "Image8"))
    , Image9(controlOf<TImage>(form, "Image9"))
    , Image10(controlOf<PictureButton>(form, "Image10"))
    , Image11(controlOf<PictureButton>(form, "Image11"))
    , Image12(controlOf<PictureButton>(form, "Image12"))
    , Image13(controlOf<PictureButton>(form, "Image13"))
    , Image14(controlOf<PictureButton>(form, "Image14"))
    , Image15(controlOf<PictureButton>(form, "Image15"))
    , Image16(controlOf<TImage>(form, "Image16"))
    , memo1(controlOf<TMemo>(form, "memo1"))
    , Panel1(controlOf<QWidget>(form, "Panel1"))
    , Panel2(controlOf<QWidget>(form, "Panel2"))
    , Panel3(controlOf<QWidget>(form, "Panel3"))
    , Edit1(controlOf<QLineEdit>(form, "Edit1"))
    , ta(controlOf<QTimer>(form, "ta"))
{
}
