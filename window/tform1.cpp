#include "window/tform1.h"

#include "window/accessibility.h"
#include "window/form_host.h"
#include "window/handler_guard.h"
#include "window/picture_button.h"
#include "window/pictures.h"
#include "window/sheet_load_gate.h"
#include "window/tick_clock.h"
#include "window/timage.h"
#include "window/tmemo.h"

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The key codes the window's key handlers test. They keep the numbers of the design's key
// rules (the virtual-key codes of Windows), so a handler reads exactly as its rule does.
namespace VirtualKey {
constexpr int Enter = 13;
constexpr int Up = 38;
constexpr int Down = 40;
constexpr int KeypadPlus = 107;
constexpr int KeypadMinus = 109;
} // namespace VirtualKey

// The code of a pressed key, or 0 for keys the window does not look at. Shift, Ctrl and
// Alt do not matter; the plus and minus keys count only on the numeric keypad.
int virtualKeyOf(const QKeyEvent& event)
{
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VirtualKey::Enter;
    case Qt::Key_Up:
        return VirtualKey::Up;
    case Qt::Key_Down:
        return VirtualKey::Down;
    case Qt::Key_Plus:
        return keypad ? VirtualKey::KeypadPlus : 0;
    case Qt::Key_Minus:
        return keypad ? VirtualKey::KeypadMinus : 0;
    default:
        return 0;
    }
}

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr uint32_t HintsFunctions = 1u << 0;
constexpr uint32_t HintsDecorations = 1u << 1;
constexpr uint32_t FunctionMinimize = 1u << 3;
constexpr uint32_t FunctionClose = 1u << 5;

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Asks an X11 window manager to offer no way to move or resize the top-level window: the
// Motif hints name the functions it may offer, closing and minimising alone, so that
// Alt+drag, a move or resize key and the window menu leave it where and as it is (and the
// manager lists no _NET_WM_ACTION_MOVE or _NET_WM_ACTION_RESIZE among its allowed actions).
// The decorations stay off, as the frameless window asks. Creates the native window; call
// before it is shown. Does nothing on other platforms, which have no such hint.
void askForNoMoveOrResize(QWidget& window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t hints = atomNamed(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    // The toolkit writes the window's hints as it creates the native window, which winId()
    // does; these replace them.
    const auto id = xcb_window_t(window.winId());
    const std::array<uint32_t, 5> value = {HintsFunctions | HintsDecorations,
                                           FunctionMinimize | FunctionClose, 0, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hints, hints, 32,
                        uint32_t(value.size()), value.data());
    xcb_flush(connection);
}

// The window's controls are made by these, each a child of parent at geometry in parent's
// pixels, its picture loaded by name at parent's device pixel ratio.
template <typename Picture, typename... Extra>
Picture* createPicture(QWidget* parent, const QString& name, const QRect& geometry,
                       Extra&&... extra)
{
    auto* picture = new Picture(parent, loadPicture(name, parent->devicePixelRatioF()),
                                std::forward<Extra>(extra)...);
    picture->setGeometry(geometry);
    return picture;
}

// A plain panel filled with colour, on which pictures and buttons lie.
QWidget* createPanel(QWidget* parent, const QRect& geometry, const QColor& colour)
{
    auto* panel = new QWidget(parent);
    panel->setGeometry(geometry);
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, colour);
    panel->setPalette(colours);
    panel->setAutoFillBackground(true);
    return panel;
}

// A picture that only shows.
TImage* createImage(QWidget* parent, const QString& name, const QRect& geometry)
{
    return createPicture<TImage>(parent, name, geometry);
}

// A picture button with its hint; a transparent one leaves out the colour of its picture's
// bottom-left pixel, as a transparent TImage does.
PictureButton* createButton(QWidget* parent, const QString& name, const QRect& geometry,
                            bool transparent, const QString& hint)
{
    return createPicture<PictureButton>(parent, name, geometry, transparent, hint);
}

} // namespace

TForm1::TForm1(NoteWindowState& state, FormHost& host, const TickClock& clock,
               const CodePage& codePage)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , state_(state)
    , host_(host)
    , clock_(clock)
{
    setFixedSize(ClientWidth, ClientHeight);
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setWindowIcon(QIcon(loadWindowIcon()));
    QFont font("DejaVu Sans");
    font.setPixelSize(11); // 13-pixel lines, the step of the sheet keys
    setFont(font);
    createControls(codePage);
    bindButtons();
    memo1->installEventFilter(this);
    Edit1->installEventFilter(this);
    connect(memo1, &TMemo::edited, this,
            [this](const store::TextEdit& edit) { host_.NotesEdited(edit); });
    connect(ta, &QTimer::timeout, this, [this] { runHandler([this] { taTimer(); }); });
    ta->start();
}

TForm1::~TForm1()
{
    // A load still going in leaves the gate watching every event, and memo1's own parts send
    // events as they go: the gate goes first, so that it never hands one to a sheet half gone.
    delete loadGate_;
}

// Creation order is stacking order: later controls lie on top of earlier ones, so the
// pictures placed on the window stay beneath the sheet and the strips cover the sheet.
void TForm1::createControls(const CodePage& codePage)
{
    Image1 = createImage(this, "background", QRect(0, 0, 121, 104));
    // The holders, 21 x 21, each one look of a round button for the buttons to copy.
    Image4 = createImage(this, "play_unlit", QRect(136, 8, 21, 21));
    Image5 = createImage(this, "play_lit", QRect(136, 32, 21, 21));
    Image6 = createImage(this, "stop_unlit", QRect(160, 8, 21, 21));
    Image7 = createImage(this, "stop_lit", QRect(160, 32, 21, 21));
    Image8 = createImage(this, "minus_unlit", QRect(184, 8, 21, 21));
    Image9 = createImage(this, "minus_lit", QRect(184, 32, 21, 21));
    Image14 = createButton(this, "reset", QRect(105, 38, 13, 12), false,
                           "Двойной щелчок = обнуление базы.");
    Image15 = createButton(this, "up", QRect(105, 12, 13, 12), false, "Вернуться в начало текста.");

    memo1 = new TMemo(this, codePage);
    memo1->setGeometry(5, SheetHome, 97, 1301);

    const QColor buttonFace = palette().color(QPalette::Button);
    Panel1 = createPanel(this, QRect(0, 0, 121, 12), buttonFace);
    Image2 = createImage(Panel1, "title", QRect(0, 0, 121, 12));
    Panel2 = createPanel(this, QRect(0, 76, 121, 28), buttonFace);
    Image3 = createImage(Panel2, "bottombar", QRect(0, 0, 121, 28));
    Image10 = createButton(Panel2, "play_unlit", QRect(6, 2, 20, 22), true,
                           "Включить автоматичекую прокрутку.");
    Image11 = createButton(Panel2, "stop_lit", QRect(30, 2, 20, 22), true,
                           "Выключить автоматическую прокрутку.");
    Image12 = createButton(Panel2, "minus_unlit", QRect(54, 2, 20, 22), true,
                           "Закрытие программы с сохранением данных.");
    Image13 = createButton(Panel2, "name", QRect(74, 7, 45, 14), true,
                           "Бегущая строка с именем автора программы.");

    Panel3 = createPanel(this, QRect(MarqueeParkLeft, 57, 493, 19), Qt::black);
    Image16 = createImage(Panel3, "credit", QRect(0, 0, 493, 19));

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(232, 16, 33, 21);
    setTabOrder(memo1, Edit1);

    ta = new QTimer(this);
    ta->setInterval(100);
    loadGate_ = new SheetLoadGate(*memo1, *this);
    nameControls();
    describeForAssistiveTools();
    ApplyLook(Look::LookStopped); // the pictures the buttons start with, now also their state
}

// The design's names, so that tests and accessibility tools can find each control.
void TForm1::nameControls()
{
    const std::pair<QObject*, const char*> controls[] = {{Image1, "Image1"},   {Image2, "Image2"},
                                                         {Image3, "Image3"},   {Image4, "Image4"},
                                                         {Image5, "Image5"},   {Image6, "Image6"},
                                                         {Image7, "Image7"},   {Image8, "Image8"},
                                                         {Image9, "Image9"},   {Image10, "Image10"},
                                                         {Image11, "Image11"}, {Image12, "Image12"},
                                                         {Image13, "Image13"}, {Image14, "Image14"},
                                                         {Image15, "Image15"}, {Image16, "Image16"},
                                                         {memo1, "memo1"},     {Panel1, "Panel1"},
                                                         {Panel2, "Panel2"},   {Panel3, "Panel3"},
                                                         {Edit1, "Edit1"},     {ta, "ta"}};
    for (const auto& [control, name] : controls)
        control->setObjectName(QLatin1String(name));
    setObjectName("Form1");
}

// Screen readers find the named sheet and the six buttons (described by their hints) and
// nothing else: the focus field and the pictures are decoration or lie outside the window. The
// focus field is named all the same, for when auto-scroll gives it the focus.
void TForm1::describeForAssistiveTools()
{
    QWidget* const hidden[] = {Image1, Image2, Image3, Image4,  Image5, Image6,
                               Image7, Image8, Image9, Image16, Edit1};
    for (QWidget* widget : hidden)
        hideFromAssistiveTools(widget);
    nameForAssistiveTools(*this); // after: naming makes the toolkit ask for the interfaces
}

void TForm1::bindButtons()
{
    Image10->setHandlers([this] { Image10MouseDown(); }, [this] { Image10MouseUp(); });
    Image11->setHandlers([this] { Image11MouseDown(); }, [this] { Image11MouseUp(); });
    Image12->setHandlers([this] { Image12MouseDown(); }, [this] { Image12MouseUp(); });
    Image13->setHandlers([this] { Image13MouseDown(); }, [this] { Image13MouseUp(); });
    Image14->setHandlers([this] { Image14MouseDown(); }, [this] { Image14MouseUp(); });
    Image15->setHandlers([this] { Image15MouseDown(); }, [this] { Image15MouseUp(); });
}

void TForm1::showCentred()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + std::max(0, (screen.width() - ClientWidth) / 2),
         screen.y() + std::max(0, (screen.height() - ClientHeight) / 2));
    askForNoMoveOrResize(*this); // the design's window stays where it opened
    show();
    // Without a window manager nothing activates a new window; the sheet must take keys.
    activateWindow();
    memo1->setFocus();
}

void TForm1::FormCreate()
{
    state_.ScrollSpeed = 1; // first, so that the speed is right even when loading fails
    std::string lines;
    try {
        host_.LoadNotes(lines);
    } catch (...) {
        // The lines read before the error stay, and go in as after any load: the error is
        // reported before the window shows, and nothing reaches the sheet meanwhile.
        memo1->setLoadedLines(std::move(lines));
        loadGate_->arm();
        throw;
    }
    memo1->setLoadedLines(std::move(lines));
    loadGate_->arm();
}

void TForm1::ApplyLook(Look look)
{
    switch (look) {
    case Look::LookStopped:
        Image10->copyPictureFrom(*Image4);
        Image11->copyPictureFrom(*Image7);
        break;
    case Look::LookRunning:
        Image10->copyPictureFrom(*Image5);
        Image11->copyPictureFrom(*Image6);
        break;
    case Look::LookClosing:
        Image10->copyPictureFrom(*Image4);
        Image11->copyPictureFrom(*Image6);
        Image12->copyPictureFrom(*Image9);
        break;
    }
    // What the lit pictures show, for screen readers: play pressed while auto-scroll runs.
    Image10->setLit(look == Look::LookRunning);
    Image11->setLit(look == Look::LookStopped);
}

std::string TForm1::sheetBytes()
{
    return memo1->bytes();
}

bool TForm1::sheetEdited() const
{
    return memo1->document()->isModified();
}

void TForm1::markSheetSaved()
{
    memo1->document()->setModified(false);
}

int TForm1::sheetTop() const
{
    return memo1->y();
}

void TForm1::setSheetTop(int top)
{
    // Moved with updates off, the sheet is repainted like any update, which leaves out what
    // the opaque strips cover; a plain move repaints the whole column, strips and buttons
    // included, at every tick of auto-scroll.
    memo1->setUpdatesEnabled(false);
    memo1->move(memo1->x(), top);
    memo1->setUpdatesEnabled(true);
}

// Picture buttons: a press pushes the picture 2 pixels right and down, a release puts it
// back and acts.

void TForm1::Image10MouseDown()
{
    Image10->move(8, 4);
}

void TForm1::Image10MouseUp()
{
    state_.ResetClicks = 0;
    Image10->move(6, 2);
    ApplyLook(Look::LookRunning);
    state_.AutoScroll = 1;
}

void TForm1::Image11MouseDown()
{
    Image11->move(32, 4);
}

void TForm1::Image11MouseUp()
{
    state_.ResetClicks = 0;
    Image11->move(30, 2);
    ApplyLook(Look::LookStopped);
    state_.AutoScroll = 0;
}

void TForm1::Image12MouseDown()
{
    Image12->move(56, 4);
}

void TForm1::Image12MouseUp()
{
    state_.ResetClicks = 0;
    Image12->move(54, 2);
    // Seen only when the save fails: a save that succeeds ends the program at once.
    ApplyLook(Look::LookClosing);
    host_.CloseWithSave(sheetBytes());
}

void TForm1::Image13MouseDown()
{
    Image13->move(76, 9);
}

void TForm1::Image13MouseUp()
{
    state_.ResetClicks = 0;
    Image13->move(74, 7);
    if (state_.MarqueeOn == 0) {
        state_.MarqueeOn = 1;
        Panel3->move(0, Panel3->y());
        Image16->move(MarqueeParkLeft, Image16->y());
    } else {
        state_.MarqueeOn = 0;
        Panel3->move(MarqueeParkLeft, Panel3->y());
    }
}

void TForm1::Image14MouseDown()
{
    Image14->move(107, 40);
}

void TForm1::Image14MouseUp()
{
    Image14->move(105, 38);
    state_.ResetClicks = state_.ResetClicks + 1;
    if (state_.ResetClicks == 2) {
        setSheetTop(SheetHome);
        memo1->clearText();
        state_.ResetClicks = 0;
    }
}

void TForm1::Image15MouseDown()
{
    Image15->move(107, 14);
}

void TForm1::Image15MouseUp()
{
    state_.ResetClicks = 0;
    Image15->move(105, 12);
    ApplyLook(Look::LookStopped);
    state_.AutoScroll = 0;
    setSheetTop(SheetHome);
}

// Keys: the window sees every key first, then the sheet's own handler, then the focused
// control handles the key as usual. Neither handler consumes a key.

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = virtualKeyOf(*static_cast<QKeyEvent*>(event));
        if (key != 0) {
            runHandler([&] {
                FormKeyDown(key);
                if (watched == memo1)
                    memo1KeyDown(key);
            });
        }
    }
    return false;
}

void TForm1::FormKeyDown(int key)
{
    if (key == VirtualKey::KeypadPlus && state_.ScrollSpeed < MaxScrollSpeed)
        state_.ScrollSpeed = state_.ScrollSpeed + 1;
    if (key == VirtualKey::KeypadMinus && state_.ScrollSpeed > MinScrollSpeed)
        state_.ScrollSpeed = state_.ScrollSpeed - 1;
}

// The limits are tested before the step, so a step may pass a limit and the next press
// of the same key snaps back onto it.
void TForm1::memo1KeyDown(int key)
{
    const int top = sheetTop();
    if (key == VirtualKey::Down)
        setSheetTop(top <= SheetFloor ? SheetFloor : top - LineStep);
    else if (key == VirtualKey::Up)
        setSheetTop(top >= SheetHome ? SheetHome : top + LineStep);
    else if (key == VirtualKey::Enter)
        setSheetTop(top - LineStep);
}

void TForm1::taTimer()
{
    const int millisecond = clock_.millisecondOfSecond();
    if (millisecond == state_.LastTickMsec)
        return;
    state_.LastTickMsec = millisecond;

    if (state_.AutoScroll == 1) {
        Edit1->setFocus();
        if (sheetTop() > SheetFloor)
            setSheetTop(sheetTop() - state_.ScrollSpeed);
        if (sheetTop() <= SheetFloor) {
            state_.AutoScroll = 0;
            setSheetTop(SheetParked);
            ApplyLook(Look::LookStopped);
        }
    }
    if (state_.MarqueeOn == 1) {
        if (Image16->x() <= MarqueeWrapLeft)
            Image16->move(MarqueeParkLeft, Image16->y());
        Image16->move(Image16->x() - 1, Image16->y());
    }
}
