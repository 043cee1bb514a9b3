// The references of the suite, placed as the note window is.
//
//   reference_window              a frameless 120 x 104 window with one line of text in a
//                                 QLabel: the least a Qt program does to show a window
//   reference_window --sheet FILE the same window as a plain text editor holding FILE's
//                                 lines, set in one go: the toolkit's own floor for a window
//                                 that holds that much text
//   reference_window --ticker     the QLabel window with a 100 ms timer that reads the time
//                                 of day: the toolkit's floor for ten ticks a second

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<QWidget> createSheet(const char* fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "reference_window: cannot read %s\n", fileName);
        return nullptr;
    }
    QString text = QString::fromLatin1(file.readAll());
    text.remove(u'\r');
    auto sheet = std::make_unique<QPlainTextEdit>();
    sheet->setPlainText(text);
    return sheet;
}

void showCentred(QWidget& window)
{
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(120, 104);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move(screen.x() + std::max(0, (screen.width() - window.width()) / 2),
                screen.y() + std::max(0, (screen.height() - window.height()) / 2));
    window.show();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const bool sheet = argc == 3 && std::strcmp(argv[1], "--sheet") == 0;
    std::unique_ptr<QWidget> window =
        sheet ? createSheet(argv[2]) : std::make_unique<QLabel>("Mernot reference");
    if (!window)
        return 1;
    QTimer ticker;
    if (argc == 2 && std::strcmp(argv[1], "--ticker") == 0) {
        // What every tick of the note window does at the least: wake up and read the clock.
        QObject::connect(&ticker, &QTimer::timeout,
                         [] { static_cast<void>(QTime::currentTime()); });
        ticker.start(100);
    }
    showCentred(*window);
    return application.exec();
}
