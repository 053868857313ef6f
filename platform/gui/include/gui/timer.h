// TTimer: a block run every nInterval milliseconds while active.
//
// Tests switch timers to manual mode: Activate then only marks a timer active
// and fireTimers() runs every active timer's block once, so animations and
// polling are stepped deterministically.
#pragma once

#include <QObject>
#include <functional>

class QTimer;

namespace kit {

class TTimer : public QObject {
  Q_OBJECT
 public:
  TTimer(int nInterval, std::function<void()> bAction, QObject* parent = nullptr);
  ~TTimer() override;

  void Activate();
  void DeActivate();
  void End();  // stops it for good
  void SetTime(int nInterval);
  bool lActive() const { return active_; }
  int nInterval() const { return interval_; }
  void fire();  // runs the block once, as a tick would

  static void setManualMode(bool manual);
  static bool manualMode();
  // Runs one tick of every active timer; returns how many ran.
  static int fireTimers();

 private:
  int interval_;
  std::function<void()> action_;
  QTimer* timer_ = nullptr;
  bool active_ = false;
  bool ended_ = false;
};

}  // namespace kit
