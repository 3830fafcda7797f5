// Memory figures of the machine and the formatting of byte counts.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "outside/services.h"

namespace base {

enum MemoryType { kPhysical = 0, kPageFile = 1, kVirtual = 2 };

// "1,000 bytes", "1.50 KB", "10.0 KB", "123 MB"; with long_display and at
// least 1024 bytes, " (1,536 bytes)" follows.
QString FormatBytes(double bytes, bool long_display);

class CMemoryStatus {
  public:
    CMemoryStatus();  // reads the figures once

    bool Refresh();
    int Load() const { return current_.load_percent; }
    std::optional<std::uint64_t> Total(int type) const;
    std::optional<std::uint64_t> Available(int type) const;
    // Available now minus available at the previous refresh; no value before
    // a second refresh.
    std::optional<std::int64_t> Change(int type) const;

    // For tests: replaces the figures read from the system.
    void setFigures(const outside::MemoryStatus& now);

  private:
    static std::optional<std::uint64_t> pick(const outside::MemoryStatus& m, int type, bool total);
    outside::MemoryStatus current_;
    outside::MemoryStatus previous_;
    bool has_previous_ = false;
};

}  // namespace base
