/*
 * Drives a form that a derived fixture has made and handed over through formMade(), which must
 * come before other calls that reach the form or its controls. Mouse actions all end in pressAt()
 * and releaseAt(), which send events to the native window, and ticks fire the timer's own signal.
 * The free functions at the end help tests type, capture standard error and compare pictures.
 */
#include "tests/support/window/form_fixture.h"

#include "window/picture_button.h"
#include "window/tform1.h"
#include "window/timage.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// The hint the window shows, if it shows one: a window of its own.
const QLabel* shownHintLabel()
{
    // A hint label that exists but is hidden does not count as shown.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        const auto* label = qobject_cast<const QLabel*>(window);
        if (label && label->objectName() == QLatin1String("hint") && label->isVisible())
            return label;
    }
    return nullptr;
}

} // namespace

FormFixture::FormFixture(int codePage)
    : codePage_(codePage)
{
}

FormFixture::~FormFixture() = default;

void FormFixture::formMade(TForm1& form)
{
    // Only the address is kept, so the derived fixture owns the form.
    form_ = &form;
    controls_ = std::make_unique<FormControls>(form);
}

void FormFixture::awaitActiveWindow()
{
    if (!QTest::qWaitForWindowActive(window()))
        qWarning("The note window did not become active");
}

QWindow* FormFixture::window()
{
    // The handle is null until the form has a native window, which showing it creates.
    return form().windowHandle();
}

QString FormFixture::shownHint() const
{
    const QLabel* hint = shownHintLabel();
    return hint ? hint->text() : QString();
}

QRect FormFixture::shownHintGeometry() const
{
    const QLabel* hint = shownHintLabel();
    return hint ? hint->geometry() : QRect();
}

void FormFixture::effectiveTick()
{
    // One past the last tick's millisecond, wrapped to stay in 0 to 999: after 41 the clock shows
    // 42, after 999 it shows 0. The new value thus differs from the last one.
    clock_.setMillisecond((state().LastTickMsec + 1) % 1000);
    tick();
}

void FormFixture::tick()
{
    // Fired as the timer fires it, so the tick takes the window's own way to its handler.
    QMetaObject::invokeMethod(controls_->ta, "timeout", Qt::DirectConnection);
}

void FormFixture::press(PictureButton* button, Qt::MouseButton mouseButton)
{
    pressAt(centreOf(button), mouseButton);
}

void FormFixture::release(PictureButton* button, Qt::MouseButton mouseButton)
{
    releaseAt(centreOf(button), mouseButton);
}

void FormFixture::click(PictureButton* button, Qt::MouseButton mouseButton)
{
    press(button, mouseButton);
    release(button, mouseButton);
}

void FormFixture::pressAt(QPoint windowPoint, Qt::MouseButton mouseButton)
{
    QTest::mousePress(window(), mouseButton, {}, windowPoint);
}

void FormFixture::releaseAt(QPoint windowPoint, Qt::MouseButton mouseButton)
{
    QTest::mouseRelease(window(), mouseButton, {}, windowPoint);
}

QImage FormFixture::grab()
{
    // One fixed pixel format lets two grabs be compared directly, since images of different
    // formats do not compare equal.
    return form().grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void typeText(QWidget* widget, const QString& text)
{
    // For "a" followed by U+1F600 the size is 3: the first pass sends one unit, the second sends
    // units 1 and 2 together and moves i past both.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond 16 bits comes in one key event, as both of its units.
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), {});
        i += length - 1;
    }
}

// Redirects the file descriptor rather than the stderr stream, so output that bypasses stdio is
// caught too.
QByteArray standardErrorOf(const std::function<void()>& action)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "<no capture>";
    // Text buffered earlier goes to the old target and stays out of the capture.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    action();
    // Flushed while the descriptor still leads to the capture file, or buffered output of action
    // would be lost to it.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its file offset with capture, so the writes have left it at
    // the end.
    capture.seek(0);
    return capture.readAll();
}

bool showsPictureOf(const TImage* image, const TImage* holder)
{
    // Cache keys match for copies that share the same data; a picture loaded separately differs
    // even with equal pixels.
    return image->picture().cacheKey() == holder->picture().cacheKey();
}

QPoint centreOf(const PictureButton* button)
{
    return button->mapTo(button->window(), button->rect().center());
}
