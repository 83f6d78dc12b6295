#pragma once
// Record states and workflow states. Scripts see both enumerations with these member names and
// values (the value of a member is its position).

enum PCEntityStatus : int {
    esUnKnow = 0,
    esUsing = 1,
    esExecuted = 2,
    esStoped = 3,
    esUsingLock = 4,
    esStopedLock = 5,
    esExeStoped = 6,
    esAudit = 7,
};

enum QVWorkflowStatus : int {
    wfsNone = 0,
    wfsRun = 1,
    wfsStop = 2,
    wfsTerminate = 3,
    wfsFinish = 4,
};
