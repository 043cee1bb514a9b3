#pragma once

class QProcess;

// Makes the process, once started, receive SIGKILL when the test process dies, whatever
// kills it, so that no X server or note pad outlives a test run.
void killWithParent(QProcess& process);

// Stops a process politely, then for good; bounded in time.
void stopProcess(QProcess& process);
