/*
 * Builds a frame for showing a result in large type. The top and side panels are hidden, and the
 * centre panel holds a picture and a 49-pixel plain-text label in the same grid cell. The label is
 * raised above the picture.
 */
#include "framework/dialogs/dlgoutput.h"

#include <QFrame>
#include <QLabel>
#include <QGridLayout>

TDlgOutput::TDlgOutput(QWidget *owner) : TDlgBase(owner)
{
    setObjectName(QStringLiteral("DlgOutput"));
    setWindowTitle(QStringLiteral("DlgOutput"));
    for (QFrame *p : {PanelTop, PanelLeft, PanelRight})
        p->hide();
    // The picture under the text, both over the whole centre inside its border of 10.
    auto *pila = new QGridLayout(PanelCenter);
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
    pila->addWidget(Imagen, 0, 0);
    pila->addWidget(LblMsg, 0, 0);
    // The label was added last as well, and raising it keeps the text above the picture.
    LblMsg->raise();
}
