/*
 * Points the trace log at a file in a private temporary folder and reads that file back whole.
 */
#include "support/tracecapture.h"

#include <fstream>
#include <sstream>

TTraceCapture::TTraceCapture(TTraceLevel level) : file_(dir_.filePath("capture.log").toStdString())
{
    TraceInit(level, file_, ".old%", 10, false, false);
}

TTraceCapture::~TTraceCapture()
{
    // This runs before dir_ is destroyed, so tracing stops before its file is deleted.
    TraceInit(tlNone, "", "", -1, false, false);
}

std::string TTraceCapture::Text() const
{
    std::ifstream f(file_, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
