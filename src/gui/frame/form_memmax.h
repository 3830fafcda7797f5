// "Maximum Memory": the machine's memory figures once a second, and a test
// of how much memory the program can take, in blocks of 25 MB. The test
// stops at a bound below the physical memory, so it never drives the
// system into its out-of-memory killer.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory_status.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace frame {

class Form_MemMax : public QDialog {
    Q_OBJECT
  public:
    explicit Form_MemMax(QWidget* parent = nullptr);
    ~Form_MemMax() override;

    QGroupBox* Frame_memory[3];
    QLabel* lblTotal[3];
    QLabel* lblAvail[3];
    QLabel* lblChange[3];
    QLabel* lblLoad;
    QLabel* lblElements;
    QCheckBox* Check_single;
    QRadioButton* optType[4];
    QPushButton* cmdAction;
    QPushButton* Command_done;
    QTimer* Timer1;

    void cmdAction_Click();
    void Timer1_Timer();
    void Command_done_Click();
    void refresh_display();

    // The test's state.
    static constexpr int kSlots = 1024;
    std::int64_t block_size = 26214400;  // 25 MB
    std::uint64_t allocation_bound = 0;  // bytes the test may hold at most
    int step_count = 0;
    bool running = false;
    bool stopped = false;
    bool use_array = true;
    std::uint64_t held_bytes() const;

  private:
    bool allocate_block(std::int64_t bytes, bool keep);
    std::unique_ptr<base::CMemoryStatus> status_;
    std::vector<std::vector<char>> slots_;
    bool in_tick_ = false;
};

}  // namespace frame
