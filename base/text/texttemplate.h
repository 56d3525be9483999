#pragma once
#include "base/text/templaterecord.h"

#include <string>
#include <vector>

class TStringList;

// Text templates filled from the current record of a dataset and from name=value parameters:
// conditional blocks {IFDEF cond}...{ELSE}...{ENDIF} are resolved first, then variables
// ({[PREFIX.]NAME[|[A]LEN[|FORMAT]]}, {$HEX}, #NAME[|[K]LEN]) are replaced, with values cut,
// aligned, formatted and wrapped onto continuation lines. Faulty templates raise EZvoError.
// DataSet and Params may be null.

// Blocks nest to any depth: their markers are found in one pass and the blocks resolved with
// a stack of our own, so a hostile template can neither exhaust the stack nor take long. Only
// a chosen Else made of several pieces (a block with more than one {ELSE}) is joined into a
// new text, and such joins may nest this deep; a deeper template is refused with an error.
constexpr int kMaxTemplateJoins = 100;
// A template may not produce more text than this (wrapping long values can multiply it).
constexpr size_t kMaxTemplateOutput = size_t(16) << 20;

void ProcessTemplate(const std::string &Template, const ITemplateRecord *DataSet, const TStringList *Params,
                     std::string &Result);

// Resolves every conditional block. A block without "{ENDIF}" runs to the end of the text.
std::string ProcessIfdefBlocks(const std::string &Text, const ITemplateRecord *DataSet, const TStringList *Params);

// Replaces the variables of Text. With ContinuationValues the n-th variable written takes
// entry Index + n of that list (Index rises by one per variable written).
std::string ExpandTemplateVariables(const std::string &Text, const ITemplateRecord *DataSet, const TStringList *Params,
                                    int &Index, const TStringList *ContinuationValues);

// Text as a value of FieldType; raises "No se puede convertir el tipo ..." for types that
// have no text form here.
TZvoVariant TextToVariantOfType(const std::string &Text, TTemplateFieldType FieldType);

// The value of parameter Name: Null with no type when there is none; a quoted text as a
// string, an empty text as a string, a text without "," or "." as an integer, else a float.
TTemplateValue GetTemplateParamValue(const std::string &Name, const TStringList *Params);

// A value as a template writes it: cut, wrapped (what does not fit is added to Pending and
// Overflow set), formatted and aligned in Width columns (-1: no width).
std::string FormatTemplateValue(const TTemplateValue &Value, const std::string &Format, char Alignment, int Width,
                                std::vector<std::string> &Pending, bool &Overflow);
