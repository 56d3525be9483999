#pragma once
#include "framework/forms/formcablindet.h"

#include <string>

class QAction;
class QFileDialog;
class QTabWidget;
class TZvoDBMemo;

// The submission-results viewer: the rows of SII_ENVIO_RESULTADO, newest first, with the
// request and the answer of each row, which it can save to files. The register-sheet window
// opens it with "NRO_HOJA=" + a sheet, which filters it to that sheet's rows.
class TFormSiiEnvioResultado : public TFormCabLinDet {
    Q_OBJECT
public:
    explicit TFormSiiEnvioResultado(QWidget *owner = nullptr);
    ~TFormSiiEnvioResultado() override;

    QWidget *TSXMLOut = nullptr, *TSXMLIn = nullptr;
    TZvoDBMemo *ZvoDBMemoXMLOut = nullptr, *ZvoDBMemoXMLIn = nullptr, *ZvoDBMemoDescEstado = nullptr;
    QAction *CopiarXMLOut = nullptr, *CopiarXMLIn = nullptr;
    QFileDialog *SaveXMLDialog = nullptr;

    void PCCabChange();
    void TSXMLOutHide();
    void TSXMLInHide();
    void CopiarXMLOutClick();
    void CopiarXMLInClick();

private:
    void CrearPaginas();
    void GuardarBlob(const char *campo, const char *vacio);
    int paginaAnterior_ = 0;
};
