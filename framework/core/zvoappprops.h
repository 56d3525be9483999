#pragma once
#include <QObject>

#include <functional>

// The application-properties component: OnIdle runs once each time the event queue empties
// after something happened (input, or Despertar), never again while nothing happens, so an
// idle program does not spin.
class TZvoAppProps : public QObject {
    Q_OBJECT
public:
    TZvoAppProps();
    ~TZvoAppProps() override;

    std::function<void()> OnIdle;
    // Arms the idle step as input does.
    void Despertar() { armado_ = true; }
    int IdleCount() const { return idleCount_; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void AboutToBlock();

    bool armado_ = true;
    bool enIdle_ = false;
    int idleCount_ = 0;
};
