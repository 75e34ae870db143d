#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// A millisecond timer: a QTimer in the program, and a timer on the VirtualClock when a test has
// installed one (then it fires only as the test advances the clock). GUI thread only.
namespace platform::desktop {

class Timer : public QObject {
    Q_OBJECT
  public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void setInterval(int ms);
    int interval() const { return interval_; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

  signals:
    void timeout();

  private:
    int interval_ = 0;
    bool enabled_ = false;
    QTimer* real_ = nullptr;
    int ticker_ = 0;
    long long nextDue_ = 0;
};

}  // namespace platform::desktop
