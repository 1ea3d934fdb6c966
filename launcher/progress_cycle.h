// The splash's progress: a tenth more every step, back to empty once full.
#pragma once

namespace duvo3::launcher {

class ProgressCycle {
 public:
  static constexpr int kLow = 0;
  static constexpr int kHigh = 100;

  // Advances by a tenth of the range and gives the new position; reaching the top starts
  // again from empty, so the positions run 10, 20, ... 90, 0, 10, ...
  int Advance() {
    position_ += (kHigh - kLow) / 10;
    if (position_ == kHigh) position_ = kLow;
    return position_;
  }
  int position() const { return position_; }

 private:
  int position_ = kLow;
};

}  // namespace duvo3::launcher
