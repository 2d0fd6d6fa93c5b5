#pragma once

// Shows the wait cursor over the whole application for its lifetime. Guards
// nest: the normal cursor returns when the last one goes.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
