#pragma once
#include <QApplication>

// The program's application object: an exception that escapes any event handler ends in
// one place, TZvoFormBase::ManejarExcepcion (traced, then shown with the message routine),
// instead of unwinding through Qt.
class TZvoApplication : public QApplication {
    Q_OBJECT
public:
    TZvoApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};
