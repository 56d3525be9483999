#pragma once
#include <map>
#include <string>
#include <vector>

// What the tax agency's SII service does with a request, for the tests: it answers each
// record of a submission ("Correcto", or "AceptadoConErrores" when the invoice number holds
// "AVISO", or "Incorrecto" when it holds "ERR" or was registered already), keeps what it
// accepted, and answers queries of the records presented, page by page.
class SiiLedger {
public:
    struct Record {
        std::string nif, numero, fecha, importe, estado;
    };

    // The SOAP answer to a request; a request it cannot read gets a SOAP Fault.
    std::string Answer(const std::string &request);

    void SetPageSize(int n) { pageSize_ = n; }
    // Records accepted so far for a kind ("FE" issued, "FR" received), in arrival order.
    const std::vector<Record> &Accepted(const std::string &kind) { return accepted_[kind]; }
    int Requests() const { return requests_; }

    static std::string Fault(const std::string &code, const std::string &text);

private:
    std::map<std::string, std::vector<Record>> accepted_;
    int pageSize_ = 10000;
    int requests_ = 0;
};
