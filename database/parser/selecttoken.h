#pragma once

// Token codes of the SELECT scanner: a single character is its own code (1..255), a keyword
// is stKeywordBase plus its place in the keyword table, "||" is the keyword CONCATENATE.
enum TSelectToken : int {
    stEnd = 0,
    stKeywordBase = 257,
    stConcatenate = 291,
    stEql = 442,     // =
    stNeq = 443,     // <>
    stGtr = 444,     // >
    stLss = 445,     // <
    stGeq = 446,     // >=
    stLeq = 447,     // <=
    stNotGtr = 448,  // !>
    stNotLss = 449,  // !<
    stSymbol = 450,
    stNumber = 451,
    stFloatNumber = 452,
    stIntroducer = 453,
    stString = 454,
    stVariable = 455,
};
