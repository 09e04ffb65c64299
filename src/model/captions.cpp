// The two captions that follow the state: the load and the riders.

#include <string>

#include "model.h"

std::string masstring(int load) {
    return "Obciazenie windy wynosi: " + std::to_string(load) + " kg";
}

std::string elevatorppl(const std::vector<human>& riders) {
    std::string caption = "Pasazerowie windy: ";
    for (const human& rider : riders) {
        caption += std::to_string(rider.destination) + ", ";
    }
    return caption;
}
