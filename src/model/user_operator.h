#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Model;

// A user's operator, in place of the built-in rule while the operator is on.
// It acts where the built-in one does, at the start of each tick after the
// traffic: it leaves in `presses` the floors to press, in order, and the
// model presses them through the same call a click makes. It returns false
// when it failed: the operator then goes off and it says why itself.
class UserOperator {
  public:
    UserOperator() = default;
    UserOperator(const UserOperator&) = delete;
    UserOperator& operator=(const UserOperator&) = delete;
    virtual ~UserOperator() = default;

    virtual bool tick(const Model& model, std::vector<int>& presses) = 0;
    // The name the status line gives it after the word for the operator.
    virtual std::string label() const = 0;
    // The times it was called to decide: the window's step to the next
    // decision stops when this grows.
    virtual std::int64_t calls() const = 0;
};
