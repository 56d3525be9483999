#pragma once
#include <string>
#include <vector>

// How a grid column edits its cell. Auto: the string editor (the date editor for dates);
// Ellipsis: text with a "..." lookup button; PickList: a fixed list of values; CheckBox: a
// yes/no field ticked in place; Button: only the "..." button.
enum class TZvoColumnStyle { Auto, Ellipsis, PickList, CheckBox, Button };

// What the grid keeps for one of its columns (a visible field of the dataset).
struct TZvoGridColumn {
    TZvoColumnStyle Style = TZvoColumnStyle::Auto;
    std::vector<std::string> PickList;
    std::string ValueChecked = "S";
    std::string ValueUnchecked = "N";
    std::string TitleHint;
    bool ReadOnly = false;
    int Width = -1;  // pixels; -1 until the grid sized it from the field, 0 hides the column
};
