// Writes the golden table to the file named, for a change that means to
// change the behaviour: tools/with-xvfb.sh build/tests/golden_write tests/golden.txt

#include <fstream>
#include <iostream>

#include "golden_table.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: golden_write FILE\n";
        return 2;
    }
    std::ofstream out(argv[1]);
    out << golden::table();
    out.close();
    if (!out) {
        std::cerr << "golden_write: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
