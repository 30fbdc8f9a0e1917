// The exact model's answer of "cross --scale DENOMINATOR --vertex-numbers" to one
// record of a line on standard input (its numbers separated by blanks), with
// each number's value as the dialogue's reading gives it, for the tests that
// run the program on lines too long to be written into a test's source.
//   naroze_sheets_model DENOMINATOR DECIMALS <record

#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "exact_model.h"
#include "sheets_model.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: naroze_sheets_model DENOMINATOR DECIMALS <record\n";
        return 2;
    }
    const int denominator = std::stoi(argv[1]), decimals = std::stoi(argv[2]);
    const std::string record(std::istreambuf_iterator<char>(std::cin), {});
    std::istringstream numbers(record);
    std::vector<double> vertices;
    for (std::string token; numbers >> token;) vertices.push_back(naroze::reference::numberValue(token).value);
    if (vertices.size() < 4 || vertices.size() % 2 != 0) {
        std::cerr << "naroze_sheets_model: a line of two vertices or more expected\n";
        return 2;
    }
    std::cout << naroze::reference::crossingOfLine(vertices, denominator, decimals, true) << '\n';
    return 0;
}
