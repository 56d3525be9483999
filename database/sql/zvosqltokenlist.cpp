/*
 * Builds the SQL lexer: an operator type with space, tab and line breaks as whitespace, then the
 * delimited and pattern token types, with parentheses as the level pair.
 */
#include "database/sql/zvosqltokenlist.h"

#include "database/sql/zvosqltokentype.h"

const char *const ZvoSqlOperators =
    "%,&,(,),*,+,\",\",-,.,:,;,<,=,>,?,[,],^,{,},||,<>,!=,~=,^=,>=,<=,!>,~>,^>,!<,~<,^<,/";

std::unique_ptr<TZvoTokenList> NewSqlTokenList()
{
    auto list = std::make_unique<TZvoTokenList>("OP", ZvoSqlOperators, " \t\n\r", ccNone);
    TZvoTokenList *l = list.get();
    // Types are tried in this order and the first match wins, so HNUMBER must stay before NUMBER,
    // or NUMBER would take the "0" of "0x1F" and leave the rest.
    list->TokenTypes.push_back(
        std::make_unique<TZvoTokenType>(l, "COMMENT", "/*", "*/", "", "(?-g)--.*\\n", ccNone));
    list->TokenTypes.push_back(std::make_unique<TZvoSQLTokenType>(l, "IDENT", "\"", "\"", "\"\"\"\"\"=\"\"\"",
                                                                  "[a-zA-Z][a-zA-Z0-9_$]*", ccUpper));
    list->TokenTypes.push_back(std::make_unique<TZvoTokenType>(l, "HNUMBER", "", "", "", "0[xX][0-9a-fA-F]+", ccUpper));
    list->TokenTypes.push_back(
        std::make_unique<TZvoTokenType>(l, "NUMBER", "", "", "", "[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)", ccNone));
    list->TokenTypes.push_back(std::make_unique<TZvoTokenType>(l, "STRING", "'", "'", "''='", "", ccNone));
    list->TokenTypes.push_back(std::make_unique<TZvoTokenType>(l, "HSTRING", "", "", "", "[xX]'[0-9a-fA-F]+'", ccUpper));
    // An opener=closer entry: "(" opens and ")" closes, and LevelAdjust gives each token its depth
    // and pairs the two.
    list->LevelTokens.Add("(=)");
    return list;
}
