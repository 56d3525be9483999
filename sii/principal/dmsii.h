#pragma once
#include "framework/core/zvodm.h"

// The company data module of ZovraSii.
class TDMSii : public TDM {
    Q_OBJECT
public:
    using TDM::TDM;
    // A status text for the main window, headed by the title; none while there is no main
    // window, nor for a command whose first ":" is its third character.
    void MostrarEstado(QObject *sender, const std::string &titulo, const std::string &texto) override;
};
