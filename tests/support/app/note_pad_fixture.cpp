#include "tests/support/app/note_pad_fixture.h"

#include "app/tapplication.h"
#include "window/button_accessibility.h"
#include "window/picture_button.h"
#include "window/timage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

TApplication& application()
{
    return *static_cast<TApplication*>(QCoreApplication::instance());
}

// The hint the application shows, if it shows one: a window of its own.
const QLabel* shownHintLabel()
{
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        const auto* label = qobject_cast<const QLabel*>(window);
        if (label && label->objectName() == QLatin1String("hint") && label->isVisible())
            return label;
    }
    return nullptr;
}

} // namespace

NotePadFixture::NotePadFixture(std::optional<QByteArray> notes, int codePage, bool waitForWindow,
                               const std::function<void()>& beforeStart)
    : previousFolder_(QDir::currentPath())
    , codePage_(codePage)
{
    QDir::setCurrent(dir_.path());
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateDir_.path()));
    if (notes) {
        QFile file(notesPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(*notes);
    }
    if (beforeStart)
        beforeStart();
    application().setReporter([this](const QString& text, const QString& caption) {
        reports_.append(caption + ": " + text);
    });
    pad_ = std::make_unique<NotePad>(application(), state_, clock_, codePage_,
                                     [this](int status) { endStatuses_.append(status); });
    controls_ = std::make_unique<FormControls>(pad_->form());
    pad_->start();
    // Tests that depend on the keyboard focus then fail on their own assertions.
    if (waitForWindow && !QTest::qWaitForWindowActive(window()))
        qWarning("The note window did not become active");
}

NotePadFixture::~NotePadFixture()
{
    pad_.reset();
    QDir::setCurrent(previousFolder_);
}

QByteArray NotePadFixture::notesBytes() const
{
    QFile file(notesPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

QString NotePadFixture::shownHint() const
{
    const QLabel* hint = shownHintLabel();
    return hint ? hint->text() : QString();
}

QRect NotePadFixture::shownHintGeometry() const
{
    const QLabel* hint = shownHintLabel();
    return hint ? hint->geometry() : QRect();
}

void NotePadFixture::effectiveTick()
{
    clock_.setMillisecond((state().LastTickMsec + 1) % 1000);
    tick();
}

void NotePadFixture::tick()
{
    // Fired as the timer fires it, so the tick takes the window's own way to its handler.
    QMetaObject::invokeMethod(controls_->ta, "timeout", Qt::DirectConnection);
}

void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond 16 bits comes in one key event, as both of its units.
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), {});
        i += length - 1;
    }
}

QByteArray standardErrorOf(const std::function<void()>& action)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "<no capture>";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    action();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

bool showsPictureOf(const TImage* image, const TImage* holder)
{
    return image->picture().cacheKey() == holder->picture().cacheKey();
}

QPoint centreOf(const PictureButton* button)
{
    return button->mapTo(button->window(), button->rect().center());
}

void NotePadFixture::press(PictureButton* button, Qt::MouseButton mouseButton)
{
    pressAt(centreOf(button), mouseButton);
}

void NotePadFixture::release(PictureButton* button, Qt::MouseButton mouseButton)
{
    releaseAt(centreOf(button), mouseButton);
}

void NotePadFixture::click(PictureButton* button, Qt::MouseButton mouseButton)
{
    press(button, mouseButton);
    release(button, mouseButton);
}

void NotePadFixture::pressAt(QPoint windowPoint, Qt::MouseButton mouseButton)
{
    QTest::mousePress(window(), mouseButton, {}, windowPoint);
}

void NotePadFixture::releaseAt(QPoint windowPoint, Qt::MouseButton mouseButton)
{
    QTest::mouseRelease(window(), mouseButton, {}, windowPoint);
}

QImage NotePadFixture::grab()
{
    return form().grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int runWindowTestObject(int argc, char** argv, const std::function<QObject*()>& makeTest)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    installPictureButtonAccessibility();
    std::unique_ptr<QObject> test(makeTest());
    return QTest::qExec(test.get(), argc, argv);
}
