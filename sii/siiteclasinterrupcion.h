#pragma once
#include <QObject>

#include <functional>

// Catches the interrupt keys anywhere in the application while a submission or a query
// runs. The road disables every window meanwhile, and a disabled window takes no keys: only
// a filter on the application sees them. Installed for the life of the object; it claims the
// interrupt keys only while Activo answers true, and lets every other key pass.
class TSiiTeclasInterrupcion : public QObject {
    Q_OBJECT
public:
    TSiiTeclasInterrupcion(std::function<bool()> activo, std::function<void()> alInterrumpir,
                           QObject *parent = nullptr);
    ~TSiiTeclasInterrupcion() override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    std::function<bool()> activo_;
    std::function<void()> alInterrumpir_;
};
