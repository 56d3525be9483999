#pragma once
#include <QChar>

class TField;

// Whether a field takes a typed character, as the class library's fields decided: numbers
// take digits and signs, floats and decimals also the decimal comma users type and an
// exponent; every other kind takes anything.
bool CampoAceptaCaracter(const TField *field, QChar c);

// The character a number field gets when the user types C: the decimal comma for a '.'
// the field would not take, else C itself.
QChar CaracterParaCampo(const TField *field, QChar c);
