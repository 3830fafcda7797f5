// Failures that a file system reports only at one step of a write: a
// network or quota file system, or delayed allocation, may take every
// write() and tell the error only at the flush or at the close; a rename
// may be refused. While a FailingWriteStep lives, the nth such step on a
// temporary file of the replacing writer (".pelorin_*.part") fails once
// with `error`; every other call goes to the system as usual.
//
// A test program that uses it lists write_faults.cpp among its sources:
// that file stands in for the system's fsync, close and rename in the
// whole program.
#pragma once

#include <cerrno>

namespace testenv {

enum class WriteStep { sync, close, rename };

class FailingWriteStep {
  public:
    explicit FailingWriteStep(WriteStep step, int nth = 1, int error = EIO);
    ~FailingWriteStep();
    FailingWriteStep(const FailingWriteStep&) = delete;
    FailingWriteStep& operator=(const FailingWriteStep&) = delete;

    // True once the step has failed.
    bool met() const;
};

}  // namespace testenv
