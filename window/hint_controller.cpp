#include "window/hint_controller.h"

#include "window/picture_button.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QToolTip>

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
    showTimer_.setSingleShot(true);
    showTimer_.setInterval(ShowDelayMs);
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(ShowTimeMs);
    connect(&showTimer_, &QTimer::timeout, this, &HintController::showHint);
    connect(&hideTimer_, &QTimer::timeout, label_, &QLabel::hide);
}

HintController::~HintController()
{
    delete label_;
}

QString HintController::shownHint() const
{
    return label_->isVisible() ? label_->text() : QString();
}

bool HintController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
        if (auto* button = qobject_cast<PictureButton*>(watched))
            pointerRestsOn(button);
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
    return false;
}

void HintController::pointerRestsOn(PictureButton* button)
{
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
    if (button != hovered_)
        return;
    hovered_ = nullptr;
    showTimer_.stop();
    hideTimer_.stop();
    label_->hide();
}

void HintController::showHint()
{
    if (!hovered_)
        return;
    doneForHovered_ = true;
    label_->setText(hovered_->hint());
    label_->adjustSize();
    label_->move(QCursor::pos() + QPoint(0, 20)); // below the pointer, as tooltips go
    label_->show();
    hideTimer_.start();
}

void HintController::dismiss()
{
    if (hovered_)
        doneForHovered_ = true;
    showTimer_.stop();
    hideTimer_.stop();
    label_->hide();
}
