#pragma once

#include "tests/e2e/x_server.h"

#include <QObject>
#include <QString>

#include <memory>

// The real program in a real X server, driven by the pointer and the keyboard and judged by
// what the screen shows and by the bytes of its notes file. MERNOT_E2E_DESKTOP chooses a bare
// server or one managed by openbox, since a window manager decides how windows are placed,
// focused and closed.
class tst_E2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void firstStartReportsMissingFileBeforeWindow();
    void typedCyrillicIsSavedInWindowsCodePage();
    void rightPressActsWhereReleased_data();
    void rightPressActsWhereReleased();
    void resetGlyphClearsOnSecondClick_data();
    void resetGlyphClearsOnSecondClick();
    void sheetKeysMoveByLines_data();
    void sheetKeysMoveByLines();
    void pastedTextIsSavedAsShown_data();
    void pastedTextIsSavedAsShown();
    void autoScrollMovesAtChosenSpeed();
    void marqueeRunsLeftOverBlackStrip();
    void sessionEndSavesOnlyChanges_data();
    void sessionEndSavesOnlyChanges();
    void terminationBeforeWindowEndsAtOnce_data();
    void terminationBeforeWindowEndsAtOnce();
    void terminationAfterFailedSaveEndsWithError();
    void sessionCheckpointSavesAndGoesOn_data();
    void sessionCheckpointSavesAndGoesOn();
    void sessionEndDuringStartupMessageEnds();
    void heldButtonActsWhenInputIsTaken_data();
    void heldButtonActsWhenInputIsTaken();
    void releaseOverLabelActsWherePressBegan_data();
    void releaseOverLabelActsWherePressBegan();
    void displayLostSavesWhatChanged_data();
    void displayLostSavesWhatChanged();
    void terminationDuringFillEndsAtOnce();
    void sessionManagerLostSavesAndGoesOn();
    void sessionManagerLearnsRestart_data();
    void sessionManagerLearnsRestart();
    void firstViewStaysAtFirstKey_data();
    void firstViewStaysAtFirstKey();
    void sheetScrollsTextOnlyPastItsEdges_data();
    void sheetScrollsTextOnlyPastItsEdges();
    void longLineTakesKeys_data();
    void longLineTakesKeys();
    void longLinesLoadWhole();
    void fillKeepsTheFirstPicture();
    void endingDuringFillSavesWholeText_data();
    void endingDuringFillSavesWholeText();
    void killedWindowsTypingComesBack();
    void windowManagersCloseDropsTheJournal();
    void twoWindowsEndedTogetherKeepBothTexts_data();
    void twoWindowsEndedTogetherKeepBothTexts();
    void terminationDuringLongPasteKeepsTextBefore();
    void windowManagerCannotMoveWindow();
    void waylandThatFailsFallsBackToX11_data();
    void waylandThatFailsFallsBackToX11();
    void talksToTheServerOverOneConnection();

private:
    std::unique_ptr<XServer> server_;
    QString executable_;
};
