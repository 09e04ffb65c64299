#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The stop list: the floors the car is sent to, oldest request first, each
// once. Its edits are counted as they are made, so that whoever acts on it
// (the built-in operator) can tell it changed without comparing it.
class StopList {
  public:
    using const_iterator = std::vector<int>::const_iterator;

    // `floor` at the end, unless it is listed already; whether it was added.
    bool add(int floor) {
        if (std::find(list.begin(), list.end(), floor) != list.end()) {
            return false;
        }
        list.push_back(floor);
        ++changes;
        return true;
    }
    // `floor` off the list; whether it was listed.
    bool remove(int floor) {
        const auto entry = std::find(list.begin(), list.end(), floor);
        if (entry == list.end()) {
            return false;
        }
        list.erase(entry);
        ++changes;
        return true;
    }
    // The whole list at once, as a test sets it up: one edit.
    void assign(std::vector<int> wanted) {
        list = std::move(wanted);
        ++changes;
    }

    const std::vector<int>& floors() const { return list; }
    bool empty() const { return list.empty(); }
    std::size_t size() const { return list.size(); }
    int front() const { return list.front(); }
    const_iterator begin() const { return list.begin(); }
    const_iterator end() const { return list.end(); }
    // Floors added and taken off so far.
    std::int64_t edits() const { return changes; }

  private:
    std::vector<int> list;
    std::int64_t changes = 0;
};
