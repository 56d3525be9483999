#include "framework/dialogs/dlgoutput.h"

#include <QFrame>
#include <QLabel>
#include <QStackedLayout>

TDlgOutput::TDlgOutput(QWidget *owner) : TDlgBase(owner)
{
    setObjectName(QStringLiteral("DlgOutput"));
    setWindowTitle(QStringLiteral("DlgOutput"));
    for (QFrame *p : {PanelTop, PanelLeft, PanelRight})
        p->hide();
    auto *pila = new QStackedLayout(PanelCenter);
    pila->setStackingMode(QStackedLayout::StackAll);
    pila->setContentsMargins(10, 10, 10, 10);
    LblMsg = new QLabel(PanelCenter);
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    LblMsg->setTextFormat(Qt::PlainText);
    LblMsg->setAlignment(Qt::AlignCenter);
    LblMsg->setWordWrap(true);
    QFont f = LblMsg->font();
    f.setPixelSize(49);
    LblMsg->setFont(f);
    Imagen = new QLabel(PanelCenter);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setAlignment(Qt::AlignCenter);
    pila->addWidget(LblMsg);
    pila->addWidget(Imagen);
    pila->setCurrentWidget(LblMsg);
}
