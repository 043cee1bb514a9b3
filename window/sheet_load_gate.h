#pragma once

#include <QObject>
#include <QTimer>

class QWidget;
class TMemo;

// Fills a sheet that holds only the last lines of a load (see TMemo::setLoadedLines): once
// the window has shown its first picture, the rest goes in a piece at a time between events,
// so that every key and click is answered at once; an event that could reach lines still
// waiting has them put in first.
class SheetLoadGate : public QObject {
    Q_OBJECT

public:
    SheetLoadGate(TMemo& sheet, QWidget& window);

    // Watches every event of the application while the sheet's load is pending.
    void arm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillPiece();
    void disarmOnceLoaded();

    TMemo& sheet_;
    QWidget& window_;
    QTimer fill_;
};
