#pragma once
#include "database/xml/xmlanswerdocument.h"

#include <cstdint>
#include <functional>
#include <string>

// The caller's view of an XML import: kind 0 information, 1 warning, 2 failure; the text is
// "PROGRESS:<position>", "NODE:<name>" or a reader message, the value the node's first 20 bytes.
using TXMLImportEvent = std::function<void(int kind, const std::string &text, const std::string &value)>;

// While it lives, hooks a document's progress and message events: passes every Interval-th
// progress report and every message to the callback, then to the handlers it replaced, and
// turns warnings and failures into an EZvoError "XML error: ..." that stops the reading.
class TXMLProgressWrapper {
public:
    TXMLProgressWrapper(TXMLImportEvent callback, int32_t interval, TXMLAnswerDocument *document, bool raiseOnError);
    ~TXMLProgressWrapper();
    TXMLProgressWrapper(const TXMLProgressWrapper &) = delete;
    TXMLProgressWrapper &operator=(const TXMLProgressWrapper &) = delete;

private:
    void Progress(const char *sender, int64_t position);
    void Message(const char *sender, TXMLSeverity severity, const std::string &message);

    TXMLImportEvent callback_;
    int32_t interval_;
    int64_t counter_ = 0;
    bool raiseOnError_;
    TXMLAnswerDocument *document_;
    TXMLAnswerDocument::TProgressEvent savedProgress_;
    TXMLAnswerDocument::TMessageEvent savedMessage_;
};
