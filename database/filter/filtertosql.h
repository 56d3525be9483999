#pragma once
#include <string>

class TDataSet;
class TField;

// One field's filter text as a condition: the SQL form for a dataset of the component set
// ("juan,pedro" on A.NOMBRE gives A.NOMBRE LIKE 'juan%' or A.NOMBRE LIKE 'pedro%'), the
// bracket form ([NOMBRE] LIKE 'juan%') for any other dataset. Column is the field's SQL
// expression as the program writes it; the user's text only ever lands inside a literal
// with its quotes doubled, or as a number checked as a number (a value of a number field
// that is no number compares with NULL, so it matches nothing). Insensitive compares
// without case and accents. Never raises; an empty filter, and one whose @variables are
// malformed ("@@"), give the empty text.
std::string FilterToSQL(TDataSet *dataSet, const std::string &fieldName, const std::string &column,
                        const std::string &value, bool insensitive);

// Column wrapped for a comparison without case and accents, when Field is a string or memo
// field of a dataset of the component set; else Column unchanged. The column is cast to
// UTF8 with the UNICODE_CI_AI collation, which holds every character the database may
// store ("€" included).
std::string AccentInsensitiveExpr(const TField *field, const std::string &column);
