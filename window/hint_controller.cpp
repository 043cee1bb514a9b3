/*
 * Turns pointer, button and key events into showing and hiding one shared label. Enter and move
 * events over a picture button record the pointer and restart showTimer_; when it runs out,
 * showHint places the label and starts hideTimer_, which hides it again. hovered_ and
 * doneForHovered_ carry the state between events, so that one stay over a button gives at most one
 * hint.
 */
#include "window/hint_controller.h"

#include "window/picture_button.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace {

// Below the pointer, clear of an arrow cursor's usual 16 to 20 pixels.
constexpr int BelowPointer = 20;
// Above it or to its left, with a small gap, when there is no room below or to the right.
constexpr int BesidePointer = 4;

// The available area of the screen the pointer is on, where a hint may go.
QRect availableAreaAt(QPoint pointer)
{
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

HintController::HintController(QObject* parent)
    : QObject(parent)
    , label_(new QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget))
{
    label_->setForegroundRole(QPalette::ToolTipText);
    label_->setBackgroundRole(QPalette::ToolTipBase);
    label_->setPalette(QToolTip::palette());
    label_->setFont(QToolTip::font());
    label_->setFrameStyle(QFrame::Box | QFrame::Plain);
    label_->setMargin(2);
    label_->setAutoFillBackground(true);
    label_->setObjectName(QStringLiteral("hint"));
    showTimer_.setSingleShot(true);
    showTimer_.setInterval(ShowDelayMs);
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(ShowTimeMs);
    connect(&showTimer_, &QTimer::timeout, this, &HintController::showHint);
    connect(&hideTimer_, &QTimer::timeout, label_, &QLabel::hide);
}

HintController::~HintController()
{
    // The label was created without a parent widget, so nothing else deletes it.
    delete label_;
}

QPoint HintController::placeHint(QPoint pointer, QSize hint, const QRect& area)
{
    QPoint place = pointer + QPoint(0, BelowPointer);
    // right() is the last pixel inside the area, hence the + 1. In an area 1000 wide from 0, a
    // hint 100 wide with the pointer at x 950 would end at 1050, so it starts at 950 - 4 - 100 =
    // 846 instead.
    if (place.x() + hint.width() > area.right() + 1)
        place.rx() = pointer.x() - BesidePointer - hint.width();
    if (place.y() + hint.height() > area.bottom() + 1)
        place.ry() = pointer.y() - BesidePointer - hint.height();
    // A hint larger than the area keeps its top-left corner inside.
    place.rx() = std::max(std::min(place.x(), area.right() + 1 - hint.width()), area.left());
    place.ry() = std::max(std::min(place.y(), area.bottom() + 1 - hint.height()), area.top());
    return place;
}

bool HintController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        if (auto* button = qobject_cast<PictureButton*>(watched))
            pointerRestsOn(button, static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::MouseMove:
        if (auto* button = qobject_cast<PictureButton*>(watched))
            pointerRestsOn(button, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::Leave:
        if (auto* button = qobject_cast<PictureButton*>(watched))
            pointerLeaves(button);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        dismiss();
        break;
    default:
        break;
    }
    // Never consumes the event, so the press or key that hides a hint still does its own work.
    return false;
}

void HintController::pointerRestsOn(PictureButton* button, QPoint globalPosition)
{
    pointer_ = globalPosition;
    if (button != hovered_) {
        label_->hide();
        hovered_ = button;
        doneForHovered_ = false;
    }
    if (!doneForHovered_)
        showTimer_.start(); // every move restarts the wait: the pointer is not at rest yet
}

void HintController::pointerLeaves(PictureButton* button)
{
    // A leave that arrives after another button was entered must not cancel that button's hint.
    if (button != hovered_)
        return;
    hovered_ = nullptr;
    showTimer_.stop();
    hideTimer_.stop();
    label_->hide();
}

void HintController::showHint()
{
    // hovered_ turns null by itself when the button is destroyed, which may happen while the timer
    // runs.
    if (!hovered_)
        return;
    doneForHovered_ = true;
    label_->setText(hovered_->hint());
    // Sized before it is moved, since placeHint works from the label's size for the new text.
    label_->adjustSize();
    label_->move(placeHint(pointer_, label_->size(), availableAreaAt(pointer_)));
    label_->show();
    hideTimer_.start();
}

void HintController::dismiss()
{
    // Marks this stay as done, so that further moves over the button do not start the wait again.
    if (hovered_)
        doneForHovered_ = true;
    showTimer_.stop();
    hideTimer_.stop();
    label_->hide();
}
