#include "elevator.h"

int main() {
    Elevator elevator;
    while (elevator.running()) {
        elevator.draw();
        elevator.pollEvents();
    }
    return 0;
}
