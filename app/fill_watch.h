#pragma once

#include <QObject>

#include <functional>

class QCoreApplication;

// Tells when the sheet holds the whole of the notes, at the first event after it does. Until
// then no event can have reached the sheet, since its load gate puts the rest of a large load
// in before any event that could: nothing can have been typed.
class FillWatch : public QObject {
public:
    // Watches every event of the application, but acts only once armed. Make it before the
    // form's load gate is armed: the application's event filters run in the reverse order of
    // their installation, so this one sees each event after the gate has let it through,
    // having finished the fill for it if it had to.
    FillWatch(QCoreApplication& application, std::function<bool()> filled,
              std::function<void()> onFilled);

    // Calls onFilled now when filled() holds, else before the first event after it does.
    void arm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishIfFilled();

    std::function<bool()> filled_;
    std::function<void()> onFilled_;
    bool armed_ = false;
};
