// Text templates from any bytes (parameter lines, then the template after a NUL byte): a
// result or EZvoError, never a crash, a stack overflow or a runaway time; a result never
// exceeds the engine's limit. Small templates resolve their blocks exactly as the
// word-for-word reading does.
#include "base/text/texttemplate.h"

#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "tests/support/ifdefreference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A fixed record with one field for each listed template type, including a null string and a
// 64-bit value past 32 bits; every input is resolved against it.
class TFuzzRecord : public ITemplateRecord {
public:
    TFuzzRecord()
    {
        fields_ = {
            {"NOMBRE", {TZvoVariant("Maria Cristina de la Sierra"), tftString}},
            {"IMPORTE", {TZvoVariant(1234.5), tftFloat}},
            {"NUM", {TZvoVariant(42), tftInteger}},
            {"FECHA", {TZvoVariant::FromDate(46095.39), tftDateTime}},
            {"MEMO", {TZvoVariant("uno\r\ndos tres\r\n\r\ncuatro cinco seis"), tftMemo}},
            {"NULO", {TZvoVariant::Null(), tftString}},
            {"BIG", {TZvoVariant(int64_t(1) << 60), tftLargeint}},
        };
    }
    std::string Name() const override { return "Cab"; }
    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    std::string FieldName(int i) const override { return fields_[i].first; }
    std::string DisplayLabel(int i) const override { return fields_[i].first; }
    TTemplateValue FieldValue(int i) const override { return fields_[i].second; }
    // Only the exact names LIN and lin find a sibling, and it is this same record, so sibling
    // references read the same fields.
    const ITemplateRecord *FindSibling(const std::string &name) const override
    {
        return name == "LIN" || name == "lin" ? this : nullptr;
    }

private:
    std::vector<std::pair<std::string, TTemplateValue>> fields_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so the record is built once for the whole run.
    static const TFuzzRecord record;
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t nul = input.find('\0');
    TStringList params;
    std::string text = input;
    // Without a NUL byte the whole input is the template and the parameter list stays empty.
    if (nul != std::string::npos) {
        text = input.substr(nul + 1);
        size_t start = 0;
        const std::string lines = input.substr(0, nul);
        // Lines are split at each line feed, and the <= lets a trailing line feed add one empty
        // last line; e.g. "A=1\n" gives "A=1" and "".
        while (start <= lines.size()) {
            const size_t end = lines.find('\n', start);
            params.Add(lines.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    // Only templates of at most 2048 bytes are compared with the reference reading.
    if (text.size() <= 2048) {
        // choose asks the engine about one condition on its own, by running a minimal IFDEF block
        // and checking that the T branch was kept; the reference decides the block structure from
        // these answers.
        auto choose = [&params](const std::string &condition) {
            return ProcessIfdefBlocks("{IFDEF " + condition + "}T{ELSE}F{ENDIF}", &record, &params) == "T";
        };
        std::string expected, actual;
        // Both sides turn an error into its message text, so the same refusal on both sides
        // compares equal.
        try {
            expected = ReferenceIfdefBlocks(text, choose);
        } catch (const EZvoError &e) {
            expected = std::string("error: ") + e.what();
        }
        try {
            actual = ProcessIfdefBlocks(text, &record, &params);
        } catch (const EZvoError &e) {
            actual = std::string("error: ") + e.what();
        }
        // Only the engine refuses too many joined Else parts; the reference has no such limit.
        if (actual != expected && actual.find("con más de un {ELSE}") == std::string::npos)
            abort();
    }
    // Each template runs once with the record and once with no data set, and both outputs must
    // stay within kMaxTemplateOutput.
    for (const ITemplateRecord *dataSet : {static_cast<const ITemplateRecord *>(&record), static_cast<const ITemplateRecord *>(nullptr)}) {
        try {
            std::string result;
            ProcessTemplate(text, dataSet, &params, result);
            if (result.size() > kMaxTemplateOutput)
                abort();
        } catch (const EZvoError &) {
        }
    }
    return 0;
}
