#pragma once

#include <QCoroTask>
#include <QObject>
#include <memory>

class Velkor;

// The start-up sequence of the program, in its order: the store opened and
// loaded, the registration step, the window, crash reporting, the platform
// kind and the launch notice.
class Startup : public QObject {
    Q_OBJECT
public:
    Startup();
    ~Startup() override;

    QCoro::Task<void> run();
    Velkor *window() const { return m_window.get(); }

signals:
    void windowShown();

private:
    std::unique_ptr<Velkor> m_window;
};
