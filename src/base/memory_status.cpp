/*
 * Formats byte counts as short text and compares memory readings over time. The object holds two
 * snapshots: the constructor takes the first, and Refresh or setFigures moves the current one to
 * previous before storing the next. Total, Available and Change all select their figure through
 * pick, which passes on an empty result for a figure that is absent.
 */
#include "base/memory_status.h"

#include <cmath>

#include "base/number_format.h"

namespace base {

namespace {

// Whole number with "," between thousands.
QString grouped(double v) { return format_number(v, QStringLiteral("#,##0")); }

}  // namespace

QString FormatBytes(double bytes, bool long_display) {
    // For example, -1 becomes 4294967295 and is shown as "4.00 GB".
    if (bytes < 0) bytes += 4294967296.0;  // a negative 32-bit count read unsigned
    if (bytes < 1024) {
        const QString n = grouped(bytes);
        // The singular is tested on the rounded count, so that it agrees with the whole number
        // displayed.
        return n + QStringLiteral(" byte") +
               (std::llround(bytes) == 1 ? QString() : QStringLiteral("s"));
    }
    const double tb = 1099511627776.0, gb = 1073741824.0, mb = 1048576.0;
    QString unit;
    double divisor;
    if (bytes >= tb) {
        unit = QStringLiteral(" TB");
        divisor = tb;
    } else if (bytes >= gb) {
        unit = QStringLiteral(" GB");
        divisor = gb;
    } else if (bytes >= mb) {
        unit = QStringLiteral(" MB");
        divisor = mb;
    } else {
        unit = QStringLiteral(" KB");
        divisor = 1024;
    }
    const double q = std::round(bytes / divisor * 10000.0) / 10000.0;
    QString text;
    // Fewer decimals are shown as the number grows: 1536 bytes give "1.50 KB". Cutting to four
    // characters matters just below ten, where 9.996 is formatted as "10.00" and shortened to
    // "10.0".
    if (q >= 100)
        text = QString::number(std::llround(q));
    else if (q < 10)
        text = QString::number(q, 'f', 2).left(4);
    else
        text = QString::number(q, 'f', 1);
    text += unit;
    if (long_display) text += QStringLiteral(" (") + grouped(bytes) + QStringLiteral(" bytes)");
    return text;
}

CMemoryStatus::CMemoryStatus() { outside::memory_status(current_); }

bool CMemoryStatus::Refresh() {
    previous_ = current_;
    has_previous_ = true;
    // Cleared first, so that no figure from the older reading survives in a field the call does
    // not fill.
    current_ = outside::MemoryStatus{};
    return outside::memory_status(current_);
}

// Does the same shift as Refresh but with figures from the caller, so Change then measures against
// the reading held before.
void CMemoryStatus::setFigures(const outside::MemoryStatus& now) {
    previous_ = current_;
    has_previous_ = true;
    current_ = now;
}

std::optional<std::uint64_t> CMemoryStatus::pick(const outside::MemoryStatus& m, int type,
                                                 bool total) {
    switch (type) {
        case kPhysical:
            return total ? m.total_physical : m.available_physical;
        case kPageFile:
            return total ? m.total_swap : m.free_swap;
        case kVirtual:
            return total ? m.total_virtual : m.available_virtual;
        default:
            return std::nullopt;
    }
}

std::optional<std::uint64_t> CMemoryStatus::Total(int type) const {
    return pick(current_, type, true);
}
std::optional<std::uint64_t> CMemoryStatus::Available(int type) const {
    return pick(current_, type, false);
}

std::optional<std::int64_t> CMemoryStatus::Change(int type) const {
    // A change needs two readings; after construction alone there is only one.
    if (!has_previous_) return std::nullopt;
    const auto before = pick(previous_, type, false);
    const auto now = pick(current_, type, false);
    // An earlier figure of zero also counts as no basis for comparison.
    if (!before || !now || *before == 0) return std::nullopt;
    // Both sides are made signed before subtracting, so a fall from 100 to 40 gives -60 rather
    // than a huge unsigned number.
    return static_cast<std::int64_t>(*now) - static_cast<std::int64_t>(*before);
}

}  // namespace base
