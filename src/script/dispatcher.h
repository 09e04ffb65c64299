#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/user_operator.h"

namespace script {

class TraceSink;

// An operator that decides outside the rules, as a batch's run holds it: a
// Lua script (Operator), or one of a host's own (a Python function). Each
// run makes its own, and each says why it failed in the same words.
class Dispatcher : public UserOperator {
  public:
    // "NAME:LINE: reason (run seed S, at 00:41:07)" for the first failure,
    // or empty.
    virtual const std::string& error() const = 0;
    // Which run of a batch it is in, from 1.
    virtual void setRun(int number) = 0;
    // Every call from now on written to `sink`, or none for null.
    virtual void traceTo(TraceSink* sink) = 0;
    // The lines it printed since the last time.
    virtual std::vector<std::string> takePrinted() { return {}; }
};

// Makes a run's own dispatcher, for the run's seed.
using DispatcherMaker = std::function<std::unique_ptr<Dispatcher>(std::uint32_t seed)>;

}  // namespace script
