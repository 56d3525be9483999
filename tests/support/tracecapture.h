#pragma once
// Sends the trace log to a temporary file for the life of the object, so that a test can
// read what a routine traced; the log is switched off again at the end.
#include "base/core/trace.h"

#include <QTemporaryDir>

#include <string>

class TTraceCapture {
public:
    explicit TTraceCapture(TTraceLevel level = tlAll);
    ~TTraceCapture();
    TTraceCapture(const TTraceCapture &) = delete;
    TTraceCapture &operator=(const TTraceCapture &) = delete;

    std::string Text() const;  // everything written so far
    bool Contains(const std::string &part) const { return Text().find(part) != std::string::npos; }

private:
    QTemporaryDir dir_;
    std::string file_;
};
