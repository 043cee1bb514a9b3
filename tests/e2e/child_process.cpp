/*
 * Ends child processes along with the test, by a parent-death signal or by asking first and then
 * killing.
 */
#include "tests/e2e/child_process.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

void killWithParent(QProcess& process)
{
    // Runs in the child between fork and exec.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Two waits of 3000 ms bound the stop at about six seconds.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}
