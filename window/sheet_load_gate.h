#pragma once

#include <QObject>

class QWidget;
class TMemo;

// Keeps a sheet that holds only the last lines of a load (see TMemo::setLoadedLines) from
// being read or changed before it holds the whole text. The rest goes in right after the
// window's first paint, inside the handling of its exposure, so that no event comes
// between; and before any event that could reach the sheet's text, should one come first.
class SheetLoadGate : public QObject {
    Q_OBJECT

public:
    // ticker: a timer whose ticks leave the sheet alone until the user has acted.
    SheetLoadGate(TMemo& sheet, QWidget& window, const QObject& ticker);

    // Watches every event of the application while the sheet's load is pending.
    void arm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool canWait(const QObject* receiver, const QEvent& event) const;
    void finish();

    TMemo& sheet_;
    QWidget& window_;
    const QObject& ticker_;
};
