/*
 * Runs a real NotePad inside a folder of the fixture's own and lets tests drive it with a set
 * clock and synthetic keys and mouse buttons. What the pad reports and the statuses it ends with
 * are collected in lists for the tests to check. Button helpers turn a button into a point in its
 * window and send the events there. All of it needs the TApplication that runWindowTestObject
 * creates.
 */
#include "tests/note_pad_fixture.h"

#include "app/tapplication.h"
#include "window/button_accessibility.h"
#include "window/picture_button.h"
#include "window/timage.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

TApplication& application()
{
    // The cast is valid only while the running application is a TApplication; with none, this
    // would dereference null.
    return *static_cast<TApplication*>(QCoreApplication::instance());
}

} // namespace

NotePadFixture::NotePadFixture(std::optional<QByteArray> notes, int codePage, bool waitForWindow)
    : previousFolder_(QDir::currentPath())
    , codePage_(codePage)
{
    QDir::setCurrent(dir_.path());
    // No value means no file at all, while an empty array makes an empty file.
    if (notes) {
        QFile file(notesPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(*notes);
    }
    application().SetReporter([this](const QString& text, const QString& caption) {
        Reports.append(caption + ": " + text);
    });
    pad_ = std::make_unique<NotePad>(application(), Clock, codePage_,
                                     [this](int status) { EndStatuses.append(status); });
    pad_->Start();
    // Tests that depend on the keyboard focus then fail on their own assertions.
    if (waitForWindow && !QTest::qWaitForWindowActive(window()))
        qWarning("The note window did not become active");
}

NotePadFixture::~NotePadFixture()
{
    // The pad goes first, while its folder is still the current one.
    pad_.reset();
    QDir::setCurrent(previousFolder_);
}

QByteArray NotePadFixture::notesBytes() const
{
    QFile file(notesPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void NotePadFixture::effectiveTick()
{
    // Always differs from the last tick's millisecond, wrapping at the end of a second: 250 gives
    // 251, 999 gives 0.
    Clock.Millisecond = (state().LastTickMsec + 1) % 1000;
    form().taTimer();
}

void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond 16 bits comes in one key event, as both of its units.
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), {});
        // For "a", U+1F600, "b" the index goes 0, 1, 3: the pair's second unit is skipped.
        i += length - 1;
    }
}

bool showsPictureOf(const TImage* image, const TImage* holder)
{
    // Compares the identity of the shared image data, not pixels: equal pictures loaded separately
    // do not match.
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
    // Must come before the application, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    installPictureButtonAccessibility();
    // Made by a function so that widgets in the test object find the application running; declared
    // after it, the test is also destroyed first.
    std::unique_ptr<QObject> test(makeTest());
    return QTest::qExec(test.get(), argc, argv);
}
