/*
 * Connects a TXMLAnswerDocument's progress and message events to an import callback for as long as
 * a wrapper object lives. The constructor saves the document's current handlers and installs
 * lambdas that capture this, so the wrapper must outlive the reading. The destructor puts the
 * saved handlers back. Each event goes first to the callback, then to the saved handler, and a
 * warning or failure may then unwind the reader as an EZvoError.
 */
#include "database/xml/xmlprogresswrapper.h"

#include "base/core/zvoexception.h"

TXMLProgressWrapper::TXMLProgressWrapper(TXMLImportEvent callback, int32_t interval, TXMLAnswerDocument *document,
                                         bool raiseOnError)
    : callback_(std::move(callback)), interval_(interval), raiseOnError_(raiseOnError), document_(document)
{
    if (document_) {
        savedProgress_ = document_->OnProgress;
        savedMessage_ = document_->OnMessage;
        document_->OnProgress = [this](const char *sender, int64_t position) { Progress(sender, position); };
        document_->OnMessage = [this](const char *sender, TXMLSeverity severity, const std::string &message) {
            Message(sender, severity, message);
        };
    }
}

TXMLProgressWrapper::~TXMLProgressWrapper()
{
    if (document_) {
        document_->OnProgress = savedProgress_;
        document_->OnMessage = savedMessage_;
    }
}

void TXMLProgressWrapper::Progress(const char *sender, int64_t position)
{
    ++counter_;
    // An interval below 1 would divide by zero; it reports every event instead.
    if (callback_ && (interval_ <= 1 || counter_ % interval_ == 0))
        callback_(0, "PROGRESS:" + std::to_string(position), std::string());
    if (savedProgress_)
        savedProgress_(sender, position);
}

void TXMLProgressWrapper::Message(const char *sender, TXMLSeverity severity, const std::string &message)
{
    const std::string text =
        std::string("[") + XMLSeverityName(severity) + "] " + (sender ? sender : "") + ": " + message;
    // Info and Hint are passed on but never raise; the callback gets kind 1 for a warning, 2 for a
    // failure and 0 for the rest.
    const bool isError = severity == TXMLSeverity::Warn || severity == TXMLSeverity::Fail;
    if (callback_)
        callback_(severity == TXMLSeverity::Warn ? 1 : severity == TXMLSeverity::Fail ? 2 : 0, text, std::string());
    if (savedMessage_)
        savedMessage_(sender, severity, message);
    // The throw comes after both handlers have seen the message, so a replaced handler still
    // receives it.
    if (raiseOnError_ && isError)
        throw EZvoError("XML error: " + text);
}
