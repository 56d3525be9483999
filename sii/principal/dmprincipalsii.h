#pragma once
#include "framework/core/dmprincipal.h"

class TInitAppBase;
class QTranslator;

// The main data module of ZovraSii: companies of class TDMSii, options of class TZvoAppOptSii.
class TDMPrincipalSii : public TDMPrincipal {
    Q_OBJECT
public:
    TDMPrincipalSii();
    ~TDMPrincipalSii() override;

    // The module's creation in one step, once the main window exists: the Spanish texts of
    // Qt's own dialogs, the program's identity, the companies of the options (the start-up's
    // login stands for the first), the program variables, then the main window's
    // SetDMPrincipal, which answers with its ready message. Raises when the start-up object's
    // options are not TZvoAppOptSii.
    void DataModuleCreate(TInitAppBase &initApp);
    TInitAppBase *InitApp() const { return initApp_; }

private:
    TInitAppBase *initApp_ = nullptr;
    std::unique_ptr<QTranslator> traductor_;
};
